/*
 * Queues typed jobs from the calling thread and turns them into appended file records on the
 * writer's own thread. The public calls wrap their arguments in a job and go through push(); run()
 * takes the jobs in order and handle() encodes each into the buffer of the log or the checkpoint.
 * flush() moves a buffer into its file, sync() makes the log durable, and fail() ends writing
 * until a Restart job. Since failed_ starts out true, restart() has to come before any record.
 * mutex_ guards the queue and its flags, while the counters the caller polls are atomics.
 */
#include "recovery/JournalWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "textfiles/FileErrors.h"
#include "textfiles/FileSystem.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSyncInterval = std::chrono::seconds(1);
// The encoded records wait in memory until a commit or this many bytes.
constexpr std::size_t kFlushBytes = std::size_t(1) << 20;

// Writes the whole block or returns false with errno set. A short write is normal: if 100 bytes
// are asked for and 60 go out, the loop goes on with the remaining 40.
bool writeAll(int fd, const char* data, std::size_t size) {
    FileSystem& fs = ActiveFileSystem();
    while (size > 0) {
        const ssize_t written = fs.write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Without this case a write that takes nothing would loop forever; it is reported as a
        // full disk.
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

}  // namespace

JournalWriter::JournalWriter(std::string path, JournalOwner owner)
    : path_(std::move(path)), owner_(std::move(owner)), thread_([this] { run(); }) {}

JournalWriter::~JournalWriter() {
    {
        // The thread looks at stop_ only once the queue is empty, so jobs handed over before this
        // are still written.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

// Bytes are counted here even while the job is held back, so a caller that checks pendingBytes()
// during a slice sees what that slice has already added.
void JournalWriter::push(Stream stream, Item item, std::size_t bytes) {
    pending_ += bytes;
    if (holding_) {
        held_.push_back({stream, std::move(item), bytes});
        return;
    }
    bool wasEmpty;
    {
        std::lock_guard lock(mutex_);
        wasEmpty = jobs_.empty();
        jobs_.push_back({stream, std::move(item), bytes});
    }
    // The thread only ever waits with nothing to do: one wake-up for a run of jobs.
    if (wasEmpty) wake_.notify_all();
}

void JournalWriter::hold() {
    holding_ = true;
}

void JournalWriter::release() {
    holding_ = false;
    if (held_.empty()) return;
    bool wasEmpty;
    {
        std::lock_guard lock(mutex_);
        wasEmpty = jobs_.empty();
        // Moved in the order they were pushed, behind what is queued already, so a commit still
        // follows its tiles.
        for (Job& job : held_) jobs_.push_back(std::move(job));
    }
    held_.clear();
    if (wasEmpty) wake_.notify_all();
}

std::vector<int32_t> JournalWriter::valueBuffer() {
    std::lock_guard lock(buffersMutex_);
    if (buffers_.empty()) return {};
    std::vector<int32_t> buffer = std::move(buffers_.back());
    buffers_.pop_back();
    return buffer;
}

void JournalWriter::restart() {
    push(Stream::Log, Restart{}, 0);
}
void JournalWriter::size(Stream stream, int nodes) {
    push(stream, Size{nodes}, 16);
}
void JournalWriter::fixed(Stream stream, std::vector<QString> texts) {
    // An estimate of the memory held, used for pendingBytes(); it is not the encoded size. QString
    // keeps two bytes per UTF-16 unit, so a text of 5 letters adds 10.
    std::size_t bytes = texts.size() * sizeof(QString);
    for (const QString& text : texts) bytes += std::size_t(text.size()) * 2;
    push(stream, Fixed{std::move(texts)}, bytes);
}
void JournalWriter::tile(Stream stream, TileCells tile) {
    std::size_t bytes = tile.values.size() * sizeof(int32_t);
    for (const auto& [index, text] : tile.texts)
        bytes += sizeof(index) + std::size_t(text.size()) * 2;
    push(stream, std::move(tile), bytes);
}
void JournalWriter::mode(Stream stream, bool undirected) {
    push(stream, Mode{undirected}, 8);
}
void JournalWriter::commit(Stream stream, uint64_t batch, int64_t msecs) {
    push(stream, Commit{batch, msecs}, 16);
}
void JournalWriter::beginCheckpoint() {
    // Set by the caller and not by the thread, so that checkpointRunning() is true at once, before
    // the job's turn comes.
    checkpointRunning_ = true;
    push(Stream::Checkpoint, BeginCheckpoint{}, 0);
}
void JournalWriter::removeWhenDurable(std::string path) {
    push(Stream::Log, RemoveWhenDurable{std::move(path)}, 0);
}

void JournalWriter::drain() {
    std::unique_lock lock(mutex_);
    // Reset under the same lock that queues the job, so an earlier drain's result cannot end this
    // wait.
    drainDone_ = false;
    jobs_.push_back({Stream::Log, Drain{}, 0});
    wake_.notify_all();
    drained_.wait(lock, [this] { return drainDone_; });
}

void JournalWriter::finishAndRemove() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        // Queued records are dropped because the file is about to go; the thread ends after the
        // job it is working on.
        jobs_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    // After the join the thread's own fields may be used from here.
    closeAll();
    FileSystem& fs = ActiveFileSystem();
    fs.unlink(path_.c_str());
    fs.unlink((path_ + kCheckpointSuffix).c_str());
    for (const std::string& path : toRemove_) fs.unlink(path.c_str());
    toRemove_.clear();
}

void JournalWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (jobs_.empty()) {
            if (stop_) break;
            // The test of failed_ matters: after a failure sync() returns at once, and with
            // logUnsynced_ still set this branch would spin instead of waiting.
            if (logUnsynced_ && !failed_) {
                const auto due = lastSync_ + kSyncInterval;
                if (Clock::now() >= due) {
                    lock.unlock();
                    sync();
                    lock.lock();
                } else {
                    // With the last sync at 10.0 s and a commit at 10.3 s, this sleeps until 11.0
                    // s unless a job arrives, so the last commit before a pause becomes durable
                    // too.
                    wake_.wait_until(lock, due);
                }
                continue;
            }
            wake_.wait(lock);
            continue;
        }
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // The lock is not held during disk work, so push() does not wait for a write or an fsync.
        lock.unlock();
        handle(job);
        pending_ -= job.bytes;
        if (auto* tile = std::get_if<TileCells>(&job.item)) {
            // A few hundred tiles' worth, for the next copies.
            std::lock_guard buffersLock(buffersMutex_);
            if (buffers_.size() < 256) {
                // clear() keeps the capacity, which is what makes the buffer worth handing back.
                tile->values.clear();
                buffers_.push_back(std::move(tile->values));
            }
        }
        lock.lock();
        if (std::holds_alternative<Drain>(job.item)) {
            drainDone_ = true;
            drained_.notify_all();
        }
    }
    lock.unlock();
    // A regular stop: what was committed becomes durable.
    if (!failed_ && logUnsynced_) sync();
}

void JournalWriter::handle(Job& job) {
    if (std::holds_alternative<Restart>(job.item)) {
        closeAll();
        // This is the one place that ends the failed state.
        failed_ = false;
        logUnsynced_ = false;
        if (const int error = MakeJournalFolder(FolderOf(path_))) return fail(error);
        // The state goes into a file beside the journal first; the first commit
        // puts it in the old one's place, so a failure on the way leaves the old.
        if (!open(log_, path_ + kCheckpointSuffix)) return;
        renamePending_ = true;
        return;
    }
    if (std::holds_alternative<Drain>(job.item)) {
        if (!failed_ && logUnsynced_) sync();
        return;
    }
    if (failed_) return;
    if (std::holds_alternative<BeginCheckpoint>(job.item)) {
        // The restarted log uses the same file name until its first commit, so a checkpoint cannot
        // begin before that rename.
        if (renamePending_ || checkpoint_.fd >= 0 || !open(checkpoint_, path_ + kCheckpointSuffix))
            checkpointRunning_ = false;
        return;
    }
    if (auto* remove = std::get_if<RemoveWhenDurable>(&job.item)) {
        toRemove_.push_back(std::move(remove->path));
        // The path is already listed, so a successful sync removes it right away, unless the log's
        // own rename is still to come.
        sync();
        return;
    }
    const bool toCheckpoint = job.stream == Stream::Checkpoint;
    Output& out = toCheckpoint ? checkpoint_ : log_;
    // A checkpoint that could not begin has no file; its records are dropped here while the log
    // goes on.
    if (out.fd < 0) return;
    if (const auto* size = std::get_if<Size>(&job.item)) {
        AppendSize(out.buffer, size->nodes);
    } else if (const auto* fixed = std::get_if<Fixed>(&job.item)) {
        AppendFixed(out.buffer, fixed->texts);
    } else if (const auto* tile = std::get_if<TileCells>(&job.item)) {
        AppendTile(out.buffer, *tile);
    } else if (const auto* mode = std::get_if<Mode>(&job.item)) {
        AppendMode(out.buffer, mode->undirected);
    } else if (const auto* commit = std::get_if<Commit>(&job.item)) {
        AppendCommit(out.buffer, commit->batch, commit->msecs);
        if (!flush(out)) return;
        FileSystem& fs = ActiveFileSystem();
        if (toCheckpoint) {
            // Durable first, then in the journal's place; the old one goes with the
            // rename.
            if (fs.fsync(out.fd) != 0) return fail(errno);
            if (fs.rename((path_ + kCheckpointSuffix).c_str(), path_.c_str()) != 0)
                return fail(errno);
            if (!syncFolder()) return;
            fs.close(log_.fd);
            // The rename changed the file's name, not the open descriptor, so the log simply goes
            // on appending to it.
            log_ = std::move(checkpoint_);
            checkpoint_ = Output();
            checkpointRunning_ = false;
            lastSync_ = Clock::now();
            logUnsynced_ = false;
            baseBytes_ = log_.bytes;
            // flush() updates this for log_ only, and these bytes were written as checkpoint_.
            fileBytes_ = log_.bytes;
        } else if (renamePending_) {
            if (fs.fsync(out.fd) != 0) return fail(errno);
            if (fs.rename((path_ + kCheckpointSuffix).c_str(), path_.c_str()) != 0)
                return fail(errno);
            if (!syncFolder()) return;
            renamePending_ = false;
            lastSync_ = Clock::now();
            logUnsynced_ = false;
            baseBytes_ = out.bytes;
        } else {
            logUnsynced_ = true;
            // Under steady commits the queue may never run empty, so the interval is checked here
            // as well as in run().
            if (Clock::now() - lastSync_ >= kSyncInterval) sync();
        }
        ++commits_;
        return;
    }
    if (out.buffer.size() >= kFlushBytes) flush(out);
}

bool JournalWriter::open(Output& out, const std::string& path) {
    FileSystem& fs = ActiveFileSystem();
    const int fd = fs.open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        fail(errno);
        return false;
    }
    // The mode whatever the umask, and whatever an earlier file of that name had.
    if (fs.fchmod(fd, 0600) != 0) {
        // Kept before close(), which may change errno.
        const int error = errno;
        fs.close(fd);
        fail(error);
        return false;
    }
    // Set only after fchmod succeeded; otherwise closeAll() would close the descriptor a second
    // time.
    out.fd = fd;
    out.bytes = 0;
    out.buffer.clear();
    AppendHeader(out.buffer, owner_);
    return true;
}

bool JournalWriter::flush(Output& out) {
    if (out.buffer.empty()) return true;
    if (!writeAll(out.fd, out.buffer.data(), out.buffer.size())) {
        fail(errno);
        return false;
    }
    out.bytes += out.buffer.size();
    if (&out == &log_) fileBytes_ = out.bytes;
    out.buffer.clear();
    // Big buffers of a checkpoint go back to the system.
    if (out.buffer.capacity() > 4 * kFlushBytes) out.buffer.shrink_to_fit();
    return true;
}

bool JournalWriter::sync() {
    if (failed_ || log_.fd < 0) return false;
    if (!flush(log_)) return false;
    if (ActiveFileSystem().fsync(log_.fd) != 0) {
        fail(errno);
        return false;
    }
    lastSync_ = Clock::now();
    logUnsynced_ = false;
    // While the log still waits for its rename, the files to remove may be the only complete
    // state, so they stay.
    if (!renamePending_) {
        for (const std::string& path : toRemove_) ActiveFileSystem().unlink(path.c_str());
        toRemove_.clear();
    }
    return true;
}

// The rename itself lasts through a crash only once the folder holding the name is synced.
bool JournalWriter::syncFolder() {
    FileSystem& fs = ActiveFileSystem();
    const int fd = fs.open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) {
        fail(errno);
        return false;
    }
    const bool synced = fs.fsync(fd) == 0;
    const int error = errno;
    fs.close(fd);
    if (!synced) fail(error);
    return synced;
}

void JournalWriter::fail(int error) {
    failed_ = true;
    // Stored before the count goes up, so a reader that sees the new count also finds its errno.
    lastError_ = error;
    ++failures_;
    closeAll();
}

void JournalWriter::closeAll() {
    FileSystem& fs = ActiveFileSystem();
    // Removes the unfinished file beside the journal; the journal itself is left as it is.
    if (checkpoint_.fd >= 0 || renamePending_) fs.unlink((path_ + kCheckpointSuffix).c_str());
    for (Output* out : {&log_, &checkpoint_}) {
        if (out->fd >= 0) fs.close(out->fd);
        *out = Output();
    }
    renamePending_ = false;
    checkpointRunning_ = false;
}
