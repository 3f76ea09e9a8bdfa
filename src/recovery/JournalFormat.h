#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The journal file: a header naming the program that writes it, then records, each
//
//     u32 length of type and payload | u8 type | payload | u32 CRC-32C of all before
//
// little-endian. A file starts with the whole state (Size, Fixed, Mode, every
// tile) and goes on with the tiles and texts that changed. A Commit closes a batch:
// the records up to it give the grid exactly as it was at one moment. Records after
// the last Commit belong to a batch that never ended and are not replayed; a torn
// or damaged record ends the readable part of the file.

// The matrix grid is journaled in tiles of 64 x 64 value cells.
constexpr int kJournalTile = 64;

enum class JournalRecord : uint8_t {
    Size = 1,    // u32 node count: every cell 0, every fixed text empty
    Fixed = 2,   // u32 count, then the fixed texts: the rows above, then the columns left
    Tile = 3,    // u32 tile column, u32 tile row, the values, u32 count, odd texts
    Mode = 4,    // u8 undirected editing
    Commit = 5,  // u64 batch number, i64 time (ms since 1970)
};

// Who writes the journal: boot, process id and its start time in clock ticks.
struct JournalOwner {
    std::string bootId;
    uint32_t pid = 0;
    uint64_t startTime = 0;
    bool operator==(const JournalOwner&) const = default;
};

// The cells of one tile as the grid held them: values row after row, and the texts
// that are not the plain decimal of their value, by index in the tile, ascending.
struct TileCells {
    int tileCol = 0;
    int tileRow = 0;
    int width = 0;
    int height = 0;
    std::vector<int32_t> values;
    std::vector<std::pair<uint32_t, QString>> texts;
};

// Records appended to a byte string.
void AppendHeader(std::string& out, const JournalOwner& owner);
void AppendSize(std::string& out, int nodes);
void AppendFixed(std::string& out, const std::vector<QString>& texts);
void AppendTile(std::string& out, const TileCells& tile);
void AppendMode(std::string& out, bool undirected);
void AppendCommit(std::string& out, uint64_t batch, int64_t msecs);

// The fixed texts a grid of that node count has: two rows above, two columns left.
std::size_t FixedTextCount(int nodes);
// The tiles along one side.
inline int TilesAlong(int nodes) {
    return (nodes + kJournalTile - 1) / kJournalTile;
}

// Where the bytes of a journal come from: read() gives up to size bytes, 0 at the
// end; throws EInOutError when it cannot read.
class JournalInput {
public:
    virtual ~JournalInput() = default;
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

// A journal in memory, for the fuzzer and the tests.
class JournalBytes : public JournalInput {
public:
    explicit JournalBytes(std::string_view bytes) : bytes_(bytes) {}
    std::size_t read(char* buffer, std::size_t size) override;

private:
    std::string_view bytes_;
};

// What the replay writes into.
class JournalSink {
public:
    virtual ~JournalSink() = default;
    virtual void size(int nodes) = 0;
    virtual void fixed(std::vector<QString> texts) = 0;
    virtual void tile(const TileCells& tile) = 0;
    virtual void mode(bool undirected) = 0;
};

struct JournalScan {
    bool headerValid = false;
    JournalOwner owner;
    uint64_t commits = 0;
    uint64_t committedBytes = 0;  // the file up to the end of the last Commit
    int64_t lastCommitTime = 0;
    // Bytes after the last whole record that are no record: a cut or a damage.
    bool damaged = false;
};

// Reads the journal; with a sink, replays every record up to stopAt bytes (the
// committedBytes of an earlier scan) into it. Throws EInOutError when input does.
JournalScan ScanJournal(JournalInput& input, JournalSink* sink = nullptr,
                        uint64_t stopAt = UINT64_MAX);
