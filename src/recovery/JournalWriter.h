#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "recovery/JournalFolder.h"
#include "recovery/JournalFormat.h"

// Writes the journal on a thread of its own. The work is waiting on the disk
// (write, fsync, rename), not computing, so it has no place on the worker pool,
// whose threads are for the CPU-bound parts of whole-document work and would sit
// blocked in fsync; and it must never wait behind such work either, or a second of
// typing could be lost. One thread also keeps the records in the order they came.
//
// The GUI thread hands over copies of what changed; this thread encodes them, adds
// the checksums and appends them to the journal. Two streams: the log, the journal
// itself, and while a checkpoint is written, the new journal beside it, which
// replaces the old one by a rename once its whole state is committed and durable.
// Durable means fsync, at most once a second while commits come.
//
// Every failure of the file system stops the writing and is counted; everything
// handed over later is dropped until restart() begins the journal afresh.
class JournalWriter {
public:
    enum class Stream { Log, Checkpoint };

    JournalWriter(std::string path, JournalOwner owner);
    // Stops the thread; the journal stays.
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Begins the journal afresh, empty; the state must follow.
    void restart();
    void size(Stream stream, int nodes);
    void fixed(Stream stream, std::vector<QString> texts);
    void tile(Stream stream, TileCells tile);
    void mode(Stream stream, bool undirected);
    void commit(Stream stream, uint64_t batch, int64_t msecs);
    // A new journal beside the old one; its first commit makes it the journal.
    void beginCheckpoint();
    // Removes path once the state written so far is durable.
    void removeWhenDurable(std::string path);

    // Between hold() and release(), what is handed over waits and goes to the
    // thread at once: one lock and one wake-up for a slice of tiles.
    void hold();
    void release();
    // A buffer for a tile's values, from those the thread has finished with, so
    // that copies do not go back and forth between the threads' heaps.
    std::vector<int32_t> valueBuffer();

    // Stops the thread and removes the journal: the program ends regularly.
    void finishAndRemove();
    // Waits until everything handed over is written and durable; for tests.
    void drain();

    // Bytes handed over and not yet written.
    std::size_t pendingBytes() const { return pending_.load(); }
    uint64_t fileBytes() const { return fileBytes_.load(); }
    // The journal's size just after its last checkpoint or restart batch.
    uint64_t baseBytes() const { return baseBytes_.load(); }
    bool checkpointRunning() const { return checkpointRunning_.load(); }
    // Failures so far, the errno of the last, and commits that reached the file.
    unsigned failures() const { return failures_.load(); }
    int lastError() const { return lastError_.load(); }
    uint64_t commits() const { return commits_.load(); }

private:
    struct Restart {};
    struct Size {
        int nodes;
    };
    struct Fixed {
        std::vector<QString> texts;
    };
    struct Mode {
        bool undirected;
    };
    struct Commit {
        uint64_t batch;
        int64_t msecs;
    };
    struct BeginCheckpoint {};
    struct RemoveWhenDurable {
        std::string path;
    };
    struct Drain {};
    using Item = std::variant<Restart, Size, Fixed, TileCells, Mode, Commit, BeginCheckpoint,
                              RemoveWhenDurable, Drain>;
    struct Job {
        Stream stream;
        Item item;
        std::size_t bytes;
    };
    struct Output {
        int fd = -1;
        std::string buffer;
        uint64_t bytes = 0;  // in the file
    };

    void push(Stream stream, Item item, std::size_t bytes);
    void run();
    void handle(Job& job);
    // Each returns false after a failure, which it has recorded.
    bool open(Output& out, const std::string& path);
    bool flush(Output& out);
    bool sync();
    bool syncFolder();
    void fail(int error);
    void closeAll();

    const std::string path_;
    const JournalOwner owner_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<Job> jobs_;
    std::vector<Job> held_;  // the GUI thread's own
    bool holding_ = false;
    std::mutex buffersMutex_;
    std::vector<std::vector<int32_t>> buffers_;
    bool stop_ = false;
    bool drainDone_ = false;

    // The thread's own.
    Output log_;
    Output checkpoint_;
    bool failed_ = true;  // nothing to write to until the first restart
    bool logUnsynced_ = false;
    bool renamePending_ = false;  // the log is still beside the journal
    std::vector<std::string> toRemove_;
    std::chrono::steady_clock::time_point lastSync_{};

    std::atomic<std::size_t> pending_{0};
    std::atomic<uint64_t> fileBytes_{0};
    std::atomic<uint64_t> baseBytes_{0};
    std::atomic<bool> checkpointRunning_{false};
    std::atomic<unsigned> failures_{0};
    std::atomic<int> lastError_{0};
    std::atomic<uint64_t> commits_{0};

    std::thread thread_;  // last: starts once everything above is ready
};
