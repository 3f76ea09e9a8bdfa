/*
 * Edits a small grid while a journal writes its changes to disk, then restores the written file
 * into a second grid and compares the two. The usual path is an edit through put, a flush that
 * brings the edit into the file, a copy of that file and a restore from the copy. Weights and node
 * names live in the program-wide Matrix and Knotennamen, so a second grid would overwrite the
 * first one's state unless it is saved around the restore. Tests of failures and of durability put
 * their own FileSystem in place for the process, and it has to outlive the journal that calls it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>

#include "JournalFiles.h"
#include "document/CodePage1252.h"
#include "document/GraphDocument.h"
#include "document/IntegerCells.h"
#include "document/MatrixProcedures.h"
#include "document/NodeEditing.h"
#include "recovery/JournalFolder.h"
#include "recovery/JournalRestore.h"
#include "recovery/RecoveryJournal.h"
#include "textfiles/FileErrors.h"
#include "textfiles/FileSystem.h"

namespace {

// A file system whose writes, fsyncs, renames or opens for writing fail with a
// chosen error while `failing` is set; the journal's thread calls it.
class FailingFileSystem : public FileSystem {
public:
    enum class Call { Write, Fsync, Rename, Open };
    // Installs itself for the whole process. Declare it before the journal under test, so that the
    // journal, destroyed first, still finds it in place at its last call.
    FailingFileSystem(Call call, int error) : call_(call), error_(error) { SetFileSystem(this); }
    ~FailingFileSystem() override { SetFileSystem(nullptr); }
    // Atomic because the test switches it while the journal's thread is reading it.
    std::atomic<bool> failing{true};

    ssize_t write(int fd, const void* buffer, std::size_t count) override {
        if (fails(Call::Write)) return -1;
        return FileSystem::write(fd, buffer, count);
    }
    int fsync(int fd) override {
        if (fails(Call::Fsync)) return -1;
        return FileSystem::fsync(fd);
    }
    int rename(const char* from, const char* to) override {
        if (fails(Call::Rename)) return -1;
        return FileSystem::rename(from, to);
    }
    int open(const char* path, int flags, mode_t mode) override {
        // Only opens that may create a file fail. Plain opens for reading still work, so the test
        // can read files while the journal cannot make one.
        if ((flags & O_CREAT) && fails(Call::Open)) return -1;
        return FileSystem::open(path, flags, mode);
    }

private:
    // Sets errno only together with a failure, as a failing system call would, because the caller
    // learns the reason from errno after the -1.
    bool fails(Call call) {
        if (call != call_ || !failing) return false;
        errno = error_;
        return true;
    }
    Call call_;
    int error_;
};

// Counts the fsyncs the journal's thread makes.
class CountingFileSystem : public FileSystem {
public:
    CountingFileSystem() { SetFileSystem(this); }
    ~CountingFileSystem() override { SetFileSystem(nullptr); }
    int fsync(int fd) override {
        ++fsyncs;
        return FileSystem::fsync(fd);
    }
    // Raised on the journal's thread and read by the test, hence atomic.
    std::atomic<int> fsyncs{0};
};

// Writes without delay and retries after 20 ms, so that the tests need only short waits. The other
// limits keep their defaults.
RecoveryJournal::Limits quickLimits() {
    RecoveryJournal::Limits limits;
    limits.delayMilliseconds = 0;
    limits.retryMilliseconds = 20;
    return limits;
}

// The matrix grid the procedures work on, with n nodes.
struct Grid {
    // The body runs after the members are set up, so the cells are already bound when
    // MatrixInitialisieren sets the number of nodes. The binding takes the cells by reference and
    // therefore has to be declared after them.
    explicit Grid(int n) { MatrixInitialisieren(n); }
    IntegerCells cells{2, 2};
    GridBinding binding{cells, nullptr};
};

// Takes node numbers counted from 0. The first two columns and rows of the grid hold no weights,
// so node column 4, row 3 is the cell (6, 5).
void put(IntegerCells& cells, int col, int row, const QString& text) {
    cells.setText(col + 2, row + 2, text);
}

// What the journal at path brings back into a fresh grid.
struct Restored {
    JournalRestore restore;
    QStringList texts;
    std::vector<std::string> names;
};
Restored restoreFrom(const std::string& path) {
    // The target grid below sets up Matrix and Knotennamen anew. The caller's weights and names
    // are taken aside here and put back at the end, so that its own grid can still be compared and
    // edited afterwards.
    WeightMatrix weights = std::move(Matrix);
    const std::vector<std::string> names = Knotennamen;
    Restored restored;
    {
        // Lives in a block of its own, so that it is gone before the caller's weights return to
        // Matrix. It starts with one node, so the size too has to come from the journal.
        Grid target(1);
        restored.restore = RestoreJournal(path);
        restored.texts = GridTexts(target.cells);
        restored.names = Knotennamen;
    }
    Matrix = std::move(weights);
    Knotennamen = names;
    return restored;
}

}  // namespace

class TestJournal : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::string path_;
    std::string copy_;

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // Neither state nor kantrel exists yet in the new folder: the journal has to make both on
        // its way to the file.
        path_ = dir_->filePath(QStringLiteral("state/kantrel/journal")).toStdString();
        // Tests restore from this copy, which may be cut or altered while the live journal keeps
        // its own file.
        copy_ = dir_->filePath(QStringLiteral("copy")).toStdString();
    }

    // The grid comes back as it was at the last commit, whatever the edits were.
    void restoresTheGrid_data() {
        QTest::addColumn<std::function<void(IntegerCells&)>>("edit");
        QTest::addColumn<bool>("checkpoints");
        using Edit = std::function<void(IntegerCells&)>;
        QTest::newRow("typed weights") << Edit([](IntegerCells& c) {
            put(c, 0, 0, QStringLiteral("5"));
            put(c, 4, 3, QStringLiteral("-7"));
            // Writes the cell of the line before a second time, with the largest 32-bit value: the
            // later write has to win, and the value must not lose any bits.
            put(c, 4, 3, QStringLiteral("2147483647"));
        }) << false;
        QTest::newRow("texts that are no plain decimal, and one given up again")
            << Edit([](IntegerCells& c) {
                   put(c, 1, 1, QStringLiteral(" 12"));
                   put(c, 2, 1, QStringLiteral("abc"));
                   put(c, 3, 1, QStringLiteral("$1F"));
                   // The same cell first gets a text and then a number. If the journal kept the
                   // text after the number replaced it, the restored grid would show x instead of
                   // 4.
                   put(c, 3, 2, QStringLiteral("x"));
                   put(c, 3, 2, QStringLiteral("4"));
               })
            << false;
        QTest::newRow("more nodes than one tile, weights at the far edges")
            << Edit([](IntegerCells& c) {
                   MatrixInitialisieren(130);
                   put(c, 129, 129, QStringLiteral("-100000"));
                   put(c, 0, 129, QStringLiteral("300"));
                   put(c, 64, 63, QStringLiteral("1"));
               })
            << false;
        QTest::newRow("a whole area written, then cleared in part") << Edit([](IntegerCells& c) {
            MatrixInitialisieren(100);
            // The rectangle covers all 100 x 100 weights, cells 2 to 101 each way. The
            // notification after this fill names no area, the one after the second fill names just
            // the cleared rectangle, so both forms are journaled.
            c.fill(QRect(2, 2, 100, 100), QStringLiteral("9"));
            c.notifyValuesChanged();
            c.fill(QRect(10, 10, 30, 80), QStringLiteral("0"));
            c.notifyValuesChanged(QRect(10, 10, 30, 80));
        }) << false;
        QTest::newRow("nodes inserted and removed, names applied") << Edit([](IntegerCells& c) {
            put(c, 1, 2, QStringLiteral("8"));
            InsertNodes(c, 1, 2);
            put(c, 6, 0, QStringLiteral("3"));
            RemoveNodes(c, 0, 1);
            // The name has a letter outside ASCII, so its bytes have to survive the journal as
            // well. Names are compared apart from the grid's texts.
            Knotennamen[2] = "Köln";
            NamenAnzeigen();
        }) << false;
        QTest::newRow("checkpoints on the way") << Edit([](IntegerCells& c) {
            MatrixInitialisieren(200);
            for (int round = 1; round <= 6; ++round) {
                // Each round overwrites all 40,000 weights, so a journal that only ever grew would
                // hold six full grids. The state to come back is 6000 everywhere but in one cell.
                c.fill(QRect(2, 2, 200, 200), QString::number(round * 1000));
                c.notifyValuesChanged();
            }
            put(c, 5, 5, QStringLiteral("last"));
        }) << true;
    }
    void restoresTheGrid() {
        QFETCH(std::function<void(IntegerCells&)>, edit);
        QFETCH(bool, checkpoints);
        Grid grid(7);
        RecoveryJournal::Limits limits = quickLimits();
        // With so low a limit the six large rounds outgrow it, which makes the journal write
        // checkpoints during the edit.
        if (checkpoints) limits.growthBytes = 1000;
        RecoveryJournal journal(grid.cells, path_, OwnJournalOwner(), limits);
        // Set before the edit and read back from the restored result below, since the mode is not
        // part of the grid's texts.
        journal.setUndirected(true);
        edit(grid.cells);
        journal.flush();
        // A checkpoint that began is finished too.
        while (journal.busy() || journal.writer().checkpointRunning()) journal.flush();
        QVERIFY(WriteContent(copy_, FileContent(path_)));
        const Restored restored = restoreFrom(copy_);
        QCOMPARE(restored.restore.result, JournalRestore::Result::Restored);
        QVERIFY(!restored.restore.damaged);
        QVERIFY(restored.restore.undirected);
        QCOMPARE(restored.texts, GridTexts(grid.cells));
        // Knotennamen holds the live grid's names again here, because restoreFrom has put them
        // back.
        QCOMPARE(restored.names, Knotennamen);
        // The bound is 3 * 200 * 200 * 2 = 240,000 bytes, six for each of the 40,000 weights. Six
        // rounds kept at only two bytes a weight would already take 480,000.
        if (checkpoints) {
            // The journal did not keep every round: it holds the last state and little more.
            QVERIFY2(FileContent(path_).size() < 3 * 200 * 200 * 2,
                     QByteArray::number(FileContent(path_).size()));
        }
    }

    // Cut at any byte, a journal gives the last commit before the cut, and says
    // that the rest was damaged; a flipped byte anywhere gives a commit before it.
    void everyCutAndEveryFlippedByte() {
        Grid grid(5);
        RecoveryJournal journal(grid.cells, path_, OwnJournalOwner(), quickLimits());
        std::vector<QStringList> commits;
        // ends[i] is the file's size right after commits[i] was written; the two lists have to
        // grow together.
        std::vector<qsizetype> ends;
        const auto commit = [&] {
            // Flushes before anything is recorded, so that the size measured belongs to the state
            // stored beside it.
            journal.flush();
            commits.push_back(GridTexts(grid.cells));
            ends.push_back(FileContent(path_).size());
        };
        put(grid.cells, 0, 0, QStringLiteral("1"));
        commit();
        put(grid.cells, 1, 0, QStringLiteral("abc"));
        put(grid.cells, 4, 4, QStringLiteral("-3"));
        commit();
        Knotennamen[1] = "B2";
        NamenAnzeigen();
        put(grid.cells, 2, 2, QStringLiteral(" 7"));
        commit();
        const QByteArray whole = FileContent(path_);
        // The loops below use the recorded sizes as offsets into this final content, which is
        // right only if each commit was appended to the ones before it.
        QCOMPARE(whole.size(), ends.back());

        // Runs from the empty file up to and including the full size, so the uncut journal is
        // tried too.
        for (qsizetype cut = 0; cut <= whole.size(); ++cut) {
            QVERIFY(WriteContent(copy_, whole.left(cut)));
            const Restored restored = restoreFrom(copy_);
            // Looks for the newest commit that lies wholly before the cut. With ends of 100, 160
            // and 230, a cut at 170 gives index 1, and a cut at 99 gives -1: no commit is
            // complete, so nothing may be restored.
            qsizetype last = -1;
            for (std::size_t i = 0; i < ends.size(); ++i)
                if (ends[i] <= cut) last = qsizetype(i);
            if (last < 0) {
                QVERIFY2(restored.restore.result != JournalRestore::Result::Restored,
                         qPrintable(QString::number(cut)));
                continue;
            }
            QCOMPARE(restored.restore.result, JournalRestore::Result::Restored);
            QCOMPARE(restored.texts, commits[std::size_t(last)]);
            // Only a cut at a commit's end leaves nothing damaged behind it.
            if (cut == ends[std::size_t(last)]) QVERIFY(!restored.restore.damaged);
            if (cut == ends[std::size_t(last)] + 1) QVERIFY(restored.restore.damaged);
        }
        for (qsizetype at = 0; at < whole.size(); ++at) {
            QByteArray flipped = whole;
            // Changes a single bit of the byte, and the length stays the same, so the damage can
            // only be noticed from the content.
            flipped[at] = char(flipped[at] ^ 0x20);
            QVERIFY(WriteContent(copy_, flipped));
            const Restored restored = restoreFrom(copy_);
            // A commit that ends at 100 fills the bytes 0 to 99. Byte 100 is then the first of the
            // next commit, so flipping it leaves the earlier one whole and flipping byte 99 does
            // not.
            qsizetype last = -1;
            for (std::size_t i = 0; i < ends.size(); ++i)
                if (ends[i] <= at) last = qsizetype(i);
            if (last < 0) {
                QVERIFY(restored.restore.result != JournalRestore::Result::Restored);
                continue;
            }
            QCOMPARE(restored.restore.result, JournalRestore::Result::Restored);
            QCOMPARE(restored.texts, commits[std::size_t(last)]);
            QVERIFY(restored.restore.damaged);
        }
    }

    // A failing disk never stops editing: it is said once, and the journal is
    // written again once the disk works, with the whole grid.
    void failuresAreSaidOnceAndRetried_data() {
        QTest::addColumn<FailingFileSystem::Call>("call");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("reason");
        // Each row names the call that fails, its errno and the text the user is to see. EACCES
        // gives the same text from rename and from open, and the number in the EIO text is the
        // errno itself.
        QTest::newRow("full disk")
            << FailingFileSystem::Call::Write << ENOSPC << QStringLiteral("Zu wenig Speicherplatz");
        QTest::newRow("fsync") << FailingFileSystem::Call::Fsync << EIO
                               << QStringLiteral("E/A-Fehler 5");
        QTest::newRow("rename") << FailingFileSystem::Call::Rename << EACCES
                                << QStringLiteral("Dateizugriff verweigert");
        QTest::newRow("folder not writable")
            << FailingFileSystem::Call::Open << EACCES << QStringLiteral("Dateizugriff verweigert");
    }
    void failuresAreSaidOnceAndRetried() {
        QFETCH(FailingFileSystem::Call, call);
        QFETCH(int, error);
        QFETCH(QString, reason);
        Grid grid(5);
        FailingFileSystem fs(call, error);
        QStringList said;
        {
            RecoveryJournal journal(grid.cells, path_, OwnJournalOwner(), quickLimits());
            journal.onUnprotected = [&](const QString& text) { said << text; };
            put(grid.cells, 0, 0, QStringLiteral("1"));
            // Runs the event loop until the first failure has been reported with exactly this
            // text.
            QTRY_COMPARE(said, QStringList{reason});
            // Editing goes on; the retries fail without saying it again.
            for (int i = 1; i < 5; ++i) {
                put(grid.cells, i, i, QString::number(i));
                // Longer than the 20 ms between retries, so each of the four rounds leaves time
                // for at least one more failed attempt.
                QTest::qWait(30);
            }
            QCOMPARE(said, QStringList{reason});
            fs.failing = false;
            put(grid.cells, 4, 0, QStringLiteral("9"));
            // A commit counted here shows that the journal recovered. The comparison after it
            // includes the edits made while the disk was failing.
            QTRY_VERIFY(journal.writer().commits() > 0 && !journal.busy());
            journal.flush();
            QVERIFY(WriteContent(copy_, FileContent(path_)));
            QCOMPARE(restoreFrom(copy_).texts, GridTexts(grid.cells));
            // A later failure is said again.
            fs.failing = true;
            put(grid.cells, 3, 0, QStringLiteral("8"));
            // With the journal in place by now, a small edit is written without a new file or a
            // rename. So only failing writes and fsyncs are expected to be reported a second time.
            if (call != FailingFileSystem::Call::Open && call != FailingFileSystem::Call::Rename)
                QTRY_COMPARE(said.size(), 2);
        }
        // The journal ended while its calls were still failing. Removing a file is not one of
        // those calls, so the file has to be gone all the same.
        fs.failing = false;
        // A regular end removes the journal.
        QVERIFY(!QFile::exists(QString::fromStdString(path_)));
    }

    // While changes come, the journal is made durable at most once a second, and
    // the last change is durable a second after it.
    void durableAtMostOnceASecond() {
        CountingFileSystem fs;
        Grid grid(5);
        // Uses the default limits, as it is their timing that is measured here.
        RecoveryJournal journal(grid.cells, path_, OwnJournalOwner());
        QElapsedTimer clock;
        clock.start();
        int value = 0;
        while (clock.elapsed() < 2500) {
            ++value;
            put(grid.cells, value % 5, 0, QString::number(value));
            QTest::qWait(20);
        }
        QTRY_VERIFY(!journal.busy());
        const uint64_t commits = journal.writer().commits();
        // Shows that the changes kept reaching the file during the 2.5 seconds, so that the few
        // fsyncs counted next do not come from a journal that wrote little.
        QVERIFY(commits > 20);
        // The first commit puts the journal in place (the file and its folder), then
        // one a second.
        QVERIFY2(fs.fsyncs <= 2 + 3 + 1, qPrintable(QString::number(fs.fsyncs)));
        // The last edits are written by now but need not be durable yet. One more fsync has to
        // follow without any new edit; the timeout allows the second and half of another.
        const int before = fs.fsyncs;
        QTRY_VERIFY_WITH_TIMEOUT(fs.fsyncs > before, 1500);
    }

    // The folder is the user's alone, the journal too; a regular end removes it,
    // and nothing is made before the first change.
    void folderAndFileAreTheUsersAlone() {
        Grid grid(3);
        {
            RecoveryJournal journal(grid.cells, path_, OwnJournalOwner(), quickLimits());
            journal.flush();
            QVERIFY(!QFile::exists(QString::fromStdString(path_)));
            put(grid.cells, 0, 0, QStringLiteral("1"));
            journal.flush();
            struct stat info;
            QCOMPARE(::stat(path_.c_str(), &info), 0);
            // The mask drops the file type from st_mode and leaves the permission bits.
            QCOMPARE(info.st_mode & 0777, mode_t(0600));
            QCOMPARE(::stat(FolderOf(path_).c_str(), &info), 0);
            QCOMPARE(info.st_mode & 0777, mode_t(0700));
        }
        QVERIFY(!QFile::exists(QString::fromStdString(path_)));
    }

    void folderFollowsXdgStateHome_data() {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QString>("folder");
        QTest::newRow("set") << QByteArray("/var/tmp/s") << QStringLiteral("/var/tmp/s/kantrel");
        // A null QByteArray stands for a variable that is not set; the test tells it apart with
        // isNull.
        QTest::newRow("unset") << QByteArray() << QStringLiteral("/home/u/.local/state/kantrel");
        QTest::newRow("relative, so ignored")
            << QByteArray("rel") << QStringLiteral("/home/u/.local/state/kantrel");
    }
    void folderFollowsXdgStateHome() {
        QFETCH(QByteArray, state);
        QFETCH(QString, folder);
        const QByteArray home = qgetenv("HOME");
        const QByteArray before = qgetenv("XDG_STATE_HOME");
        const bool had = qEnvironmentVariableIsSet("XDG_STATE_HOME");
        qputenv("HOME", "/home/u");
        if (state.isNull())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", state);
        const std::string found = JournalFolder();
        // The environment is put back before the comparison, because a failing QCOMPARE leaves the
        // function at once and the later tests would run with the changed HOME.
        qputenv("HOME", home);
        if (had)
            qputenv("XDG_STATE_HOME", before);
        else
            qunsetenv("XDG_STATE_HOME");
        QCOMPARE(QString::fromStdString(found), folder);
    }

    // Only journals of programs that no longer run are offered; a running one's,
    // this program's included, is never touched.
    void onlyJournalsOfEndedProgramsAreOffered() {
        const std::string folder = dir_->path().toStdString();
        const JournalOwner own = OwnJournalOwner();
        QVERIFY(IsRunning(own));
        // A process id no process has now.
        uint32_t free = 4000000;
        while (QFile::exists(QStringLiteral("/proc/%1").arg(free))) --free;
        // The three owners differ from this program in one part each: process id, start time or
        // boot. Any one of them has to be enough for the journal to count as left behind.
        JournalOwner gone = own;
        gone.pid = free;
        JournalOwner reused = own;  // a live process id with another start time
        reused.startTime += 1;
        JournalOwner otherBoot = own;
        otherBoot.bootId = "000000000000";
        // All the files get the same content, so only their names can decide what becomes of them.
        // It stops with qFatal because QVERIFY cannot leave a lambda that returns a value.
        const auto make = [&](const JournalOwner& owner, const char* suffix) {
            const std::string path = folder + "/" + JournalFileName(owner) + suffix;
            if (!WriteContent(path, "x")) qFatal("cannot write %s", path.c_str());
            return path;
        };
        make(own, "");
        make(own, kCheckpointSuffix);
        const std::string goneJournal = folder + "/" + JournalFileName(gone);
        make(gone, "");
        const std::string goneCheckpoint = goneJournal + kCheckpointSuffix;
        make(gone, kCheckpointSuffix);
        // A journal with this suffix is not among the expected ones, although its program has
        // ended, while the taken one of the next line is.
        make(gone, kKeptSuffix);
        make(reused, kTakenSuffix);
        make(otherBoot, "");
        QVERIFY(WriteContent(folder + "/notes.txt", "x"));
        const std::vector<std::string> orphans = OrphanedJournals(folder);
        std::vector<std::string> expected{goneJournal,
                                          folder + "/" + JournalFileName(reused) + kTakenSuffix,
                                          folder + "/" + JournalFileName(otherBoot)};
        // Both lists are sorted because the order in which the journals are found is not what is
        // tested.
        std::sort(expected.begin(), expected.end());
        std::vector<std::string> sorted = orphans;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(sorted, expected);
        // The ended program's unfinished checkpoint went; the running one's stays.
        QVERIFY(!QFile::exists(QString::fromStdString(goneCheckpoint)));
        QVERIFY(QFile::exists(
            QString::fromStdString(folder + "/" + JournalFileName(own) + kCheckpointSuffix)));
        // Reading a name gives back the owner it was made from, even with a suffix after it.
        QCOMPARE(OwnerOfJournal(JournalFileName(gone) + kTakenSuffix), std::optional(gone));
    }
};

// The tests need an event loop for their waits but no windows, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
