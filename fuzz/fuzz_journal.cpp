// The journal's reader on any bytes: it never reads past a record, replays only
// records whose checksum and contents hold (fixed texts for the node count, tiles
// inside the grid, texts in order), and the journal cut at its last commit reads
// as the same journal with nothing damaged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "recovery/JournalFormat.h"

namespace {

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

class CheckingSink : public JournalSink {
public:
    void size(int n) override {
        require(n >= 1 && n <= 9999, "node count within 1 to 9999");
        nodes = n;
    }
    void fixed(std::vector<QString> texts) override {
        require(texts.size() == FixedTextCount(nodes), "fixed texts for the node count");
    }
    void tile(const TileCells& tile) override {
        require(nodes > 0, "a tile after a size");
        require(tile.tileCol * kJournalTile < nodes && tile.tileRow * kJournalTile < nodes,
                "tile inside the grid");
        require(tile.values.size() == std::size_t(tile.width) * std::size_t(tile.height),
                "a value for every cell");
        for (std::size_t i = 0; i < tile.texts.size(); ++i) {
            require(tile.texts[i].first < tile.values.size(), "text inside the tile");
            require(i == 0 || tile.texts[i - 1].first < tile.texts[i].first, "texts ascending");
        }
    }
    void mode(bool) override {}
    int nodes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    JournalBytes input(bytes);
    const JournalScan scan = ScanJournal(input);
    require(scan.committedBytes <= size, "commits inside the input");
    require(scan.commits == 0 || scan.headerValid, "commits only after a header");

    JournalBytes again(bytes);
    CheckingSink sink;
    const JournalScan replayed = ScanJournal(again, &sink, scan.committedBytes);
    require(replayed.commits == scan.commits, "the replay sees every commit");

    if (scan.commits > 0) {
        JournalBytes cut(bytes.substr(0, scan.committedBytes));
        const JournalScan atCommit = ScanJournal(cut);
        require(atCommit.commits == scan.commits && !atCommit.damaged &&
                    atCommit.committedBytes == scan.committedBytes,
                "the journal cut at its last commit is whole");
    }
    return 0;
}
