// The recovery journal against real kills: a child process runs the program and
// edits through the real keys, logging the grid's state at each change; it is
// killed with SIGKILL; a second child starts the program, whose start-up question
// the box seam answers in that process as a test answers every box, and reports
// the grid it brought back. That grid must be the state of the last change older
// than a second, or a later one.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstring>

#include "BuildKind.h"
#include "GuiHelpers.h"
#include "JournalFiles.h"
#include "RunningProgram.h"
#include "TestShards.h"
#include "document/GraphDocument.h"
#include "document/IntegerCells.h"
#include "recovery/RecoveryJournal.h"
#include "toolkit/SpinField.h"
#include "toolkit/StringGrid.h"

namespace {

// The program's bound is a second; a sanitizer build runs several times slower.
constexpr int kSlowdown = kSanitized ? 4 : 1;
// Comes to 1000 ms in a plain build and 4000 ms with sanitizers. It sets both how long a test
// waits before the kill and which logged state must have survived, so the two stay in step.
constexpr int kBoundMs = 1000 * kSlowdown;

// Compared with the whole text of the program's box, so a changed wording there has to be repeated
// here, or a recovery counts as not asked for.
const QString kQuestion = QStringLiteral(
    "Kantrel wurde nicht ordnungsgemäß beendet. Sollen die nicht exportierten Änderungen "
    "wiederhergestellt werden?");

// A digest of everything the journal keeps: size, values, odd texts, fixed texts,
// the undirected mode.
QString gridDigest(TKantrel* window) {
    const auto& cells = static_cast<const IntegerCells&>(window->SGMatrix->cells());
    uint64_t hash = 1469598103934665603ull;
    // Folds in one byte at a time, so the order of the calls counts too. The editing and the
    // recovering child run this same code, which is what makes their digests comparable.
    const auto mix = [&hash](const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    };
    const auto mixText = [&](const QString& text) {
        mix(text.utf16(), std::size_t(text.size()) * 2);
        // Marks the end of each text; without it the neighbours ab and c would give the same
        // digest as a and bc.
        mix("|", 1);
    };
    const int n = cells.valueCols();
    mix(&n, sizeof n);
    // The values in 64-bit words: a 9999-node grid in a fraction of a second.
    const int32_t* values = cells.values();
    // Takes a whole value at each step and adds its index. The cast to uint32_t keeps a negative
    // value from spreading its sign over the upper half of the word.
    uint64_t words = 0;
    for (std::size_t i = 0; i < cells.valueCount(); ++i)
        words = (words ^ uint32_t(values[i])) * 1099511628211ull + i;
    mix(&words, sizeof words);
    auto odd = cells.oddTextsOf(cells.valueArea());
    // Sorted so that equal grids give equal digests whatever order the texts come in.
    std::sort(odd.begin(), odd.end());
    for (const auto& [index, text] : odd) {
        mix(&index, sizeof index);
        mixText(text);
    }
    // Reads the first row and the first column in one loop over the column count, which relies on
    // the grid having as many rows as columns.
    for (int k = 0; k < cells.colCount(); ++k) {
        mixText(cells.text(k, 0));
        mixText(cells.text(0, k));
    }
    const bool undirected = window->SGMatrix->isUndirected();
    mix(&undirected, 1);
    return QString::number(hash, 16);
}

// Lines appended with one write each, so that a kill leaves whole lines.
class ChildLog {
public:
    // Opened for appending, so a line goes after what is there, and the parent can read the file
    // while the child is still writing.
    explicit ChildLog(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600)) {}
    void line(const QString& text) {
        // The time is taken once the digest has been computed, so a state is logged later than the
        // change that led to it, not earlier. Parent and child both use the wall clock, which lets
        // the parent set these times against that of the kill.
        const QByteArray bytes =
            (QString::number(QDateTime::currentMSecsSinceEpoch()) + u' ' + text + u'\n').toUtf8();
        (void)!::write(fd_, bytes.constData(), std::size_t(bytes.size()));
    }

private:
    int fd_;
};

QString matrixText(int n, int seed) {
    QString text;
    text.reserve(n * n * 4);
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            if (c > 0) text += u'\t';
            // Gives values from -100 to 100. Row 2, column 3 with seed 5 is 62 + 51 + 5 = 118,
            // less 100 makes 18. The next seed moves each value by one step within the 201, so
            // pasting again changes every cell.
            text += QString::number((r * 31 + c * 17 + seed) % 201 - 100);
        }
        text += u'\n';
    }
    return text;
}

void pasteAt(StringGrid* grid, const QString& text) {
    // Goes through the clipboard and Ctrl+V, so the paste takes the same path as a user's.
    QGuiApplication::clipboard()->setText(text);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
}

// The editing child: runs until it is killed.
int runEditor(const QString& scenario, quint32 seed, const QString& logPath) {
    RunningProgram program;
    if (!program.start()) return 3;
    TKantrel* w = program.window();
    StringGrid* grid = w->SGMatrix;
    ChildLog log(logPath);
    // Small grids also in full, so that a failure can show what differs.
    ChildLog full(logPath + QStringLiteral(".texts"));
    // "S" after a step of the scenario, "s" for a state the grid passed through.
    const auto logState = [&](const QString& kind) {
        const QString digest = gridDigest(w);
        log.line(kind + u' ' + digest);
        // Writes the digest and then the texts, joined by U+001F because a text may itself contain
        // blanks. nearestDifference takes these lines apart again.
        if (NodeCount() <= 16)
            full.line(digest + u' ' +
                      GridTexts(static_cast<const IntegerCells&>(grid->cells())).join(u'\x1f'));
    };
    const auto state = [&] { logState(QStringLiteral("S")); };
    // Every state the grid passes through, logged as the journal sees it change: Qt
    // commits a cell's editor on Enter from its event loop, where the journal may
    // copy the new state before the step that typed it returns.
    struct Watch : GridCellsObserver {
        std::function<void()> changed;
        void cellsChanged(const CellsChange&) override { changed(); }
    } watch;
    // Has to be set before the observer is added: cellsChanged calls it without a check, and an
    // empty std::function would throw.
    watch.changed = [&] { logState(QStringLiteral("s")); };
    grid->cells().addObserver(&watch);
    // Declared after watch and so run before watch is destroyed; the grid is not left with a
    // pointer to a dead observer.
    const auto unwatch = qScopeGuard([&] { grid->cells().removeObserver(&watch); });
    // Switching the mode changes the digest but comes as a signal of its own, so it is logged
    // separately from the cells' changes.
    QObject::connect(grid, &StringGrid::undirectedChanged, [&] { logState(QStringLiteral("s")); });
    const auto watchCheckpoint = [&](int ms) {
        // Looks every 5 ms whether a checkpoint is being written and logs a C each time it is. The
        // parent waits for such a line when the kill is to fall into a checkpoint.
        for (int t = 0; t < ms; t += 5) {
            if (w->journal()->writer().checkpointRunning()) log.line(QStringLiteral("C"));
            QTest::qWait(5);
        }
    };
    program.boxes.onBox = [&](const BoxRecorder::Box& box) {
        // A line break in the box's text becomes a blank, since the log holds one entry a line.
        log.line(QStringLiteral("B ") + QString(box.text).replace(u'\n', u' '));
    };
    // The seed comes from the test's row, so a row draws the same numbers each time. What differs
    // between runs is the timing.
    QRandomGenerator random(seed);
    // The grid before any edit is the first step in the log; answeredNo compares the program's
    // fresh start with it.
    state();
    if (scenario == u"slow") {
        for (int i = 1;; ++i) {
            (void)TypeIntoCell(grid, 2 + i % 5, 3, QString::number(i));
            state();
            QTest::qWait(300);
        }
    }
    if (scenario == u"typing") {
        for (;;) {
            // Read anew in each round, because the keys below insert and remove nodes and the cell
            // chosen has to exist.
            const int n = NodeCount();
            // Of the twelve kinds, seven type a number and one a text. Ctrl+Plus is pressed only
            // below 12 nodes and Ctrl+Minus only above 2; a 10 drawn at 12 nodes or more goes on
            // to the last branch, so the grid shrinks instead.
            const int kind = random.bounded(12);
            const int col = 2 + random.bounded(n), row = 2 + random.bounded(n);
            if (kind < 7) {
                (void)TypeIntoCell(grid, col, row, QString::number(random.bounded(-999, 1000)));
            } else if (kind == 7) {
                (void)TypeIntoCell(grid, col, row, QStringLiteral("x%1").arg(random.bounded(9)));
            } else if (kind == 8) {
                QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
            } else if (kind == 9) {
                QTest::keyClick(grid, Qt::Key_U, Qt::ControlModifier);
            } else if (kind == 10 && n < 12) {
                grid->setCurrentCell(col, row);
                QTest::keyClick(grid, Qt::Key_Plus, Qt::ControlModifier);
            } else if (n > 2) {
                grid->setCurrentCell(col, row);
                QTest::keyClick(grid, Qt::Key_Minus, Qt::ControlModifier);
            }
            state();
            QTest::qWait(random.bounded(40));
        }
    }
    if (scenario == u"paste") {
        (void)program.newMatrix(1000);
        state();
        for (int round = 0;; ++round) {
            grid->setCurrentCell(2, 2);
            // Replaces a million weights at once and then changes a single one, so the journal
            // gets large and small changes in turn.
            pasteAt(grid, matrixText(1000, round));
            state();
            // Up to 299 ms go by while checkpoints are watched for, so a kill can fall at many
            // points between two pastes.
            watchCheckpoint(random.bounded(300));
            (void)TypeIntoCell(grid, 2 + random.bounded(1000), 2 + random.bounded(1000),
                               QString::number(round));
            state();
        }
    }
    if (scenario == u"import") {
        (void)program.newMatrix(40);
        for (int round = 0;; ++round) {
            for (int i = 0; i < 3; ++i) {
                (void)TypeIntoCell(grid, 2 + random.bounded(40), 2 + random.bounded(40),
                                   QString::number(random.bounded(1, 99)));
                state();
            }
            (void)TypeInto(w->EDatei, QStringLiteral("g%1").arg(round % 2));
            // The rounds use the names g0 and g1 in turn: round 1 writes g1 and then reads g0,
            // which round 0 wrote. One weight is changed in between, so the import meets a grid
            // with unexported changes. In round 0 no round has written g1 yet.
            Click(w->BExMatrix);
            (void)TypeIntoCell(grid, 2, 2, QString::number(round + 100));
            state();
            Click(w->RBIm);
            (void)TypeInto(w->EDatei, QStringLiteral("g%1").arg((round + 1) % 2));
            Click(w->BImport);
            state();
            Click(w->RBEx);
            QTest::qWait(random.bounded(100));
        }
    }
    if (scenario == u"delete") {
        (void)program.newMatrix(9999);
        // With the start this is the second step; the filled grid is the third and the cleared one
        // the fourth. The row in killedAndRecovered_data waits for four, so its kill comes after
        // the clearing.
        state();
        grid->selectArea(static_cast<IntegerCells&>(grid->cells()).valueArea());
        pasteAt(grid, QStringLiteral("7"));
        state();
        // Every cell written, then cleared: the kill comes while the clearing is
        // journaled.
        QTest::qWait(1500 + kBoundMs);
        grid->setFocus();
        grid->selectArea(static_cast<IntegerCells&>(grid->cells()).valueArea());
        QTest::keyClick(grid, Qt::Key_Delete);
        state();
        // Makes no further change, so that whatever the journal still writes belongs to the
        // clearing.
        for (;;) QTest::qWait(100);
    }
    // Reached only with a scenario name that none of the branches knows, as each of them runs
    // without end.
    return 2;
}

// The recovering child: starts the program, answers the question, reports.
int runRecovery(bool answer, const QString& outPath) {
    QString report;
    {
        // Has to exist before the windows are created, since the program asks its question during
        // that call.
        BoxRecorder boxes;
        boxes.answer = answer;
        KantrelWindows windows = CreateKantrelWindows();
        // The question must be the first box and match in text and kind. Another box at the start,
        // such as one about an unreadable journal, does not count as asked.
        const bool asked = !boxes.boxes.empty() && boxes.boxes[0].text == kQuestion &&
                           boxes.boxes[0].kind == BoxKind::QuestionYes;
        report = QStringLiteral("%1\n%2\n%3\n")
                     .arg(asked ? 1 : 0)
                     .arg(gridDigest(windows.main.get()))
                     .arg(windows.main->hasUnexportedChanges() ? 1 : 0);
        for (const auto& box : boxes.boxes) report += box.text + u'\n';
        QFile texts(outPath + QStringLiteral(".texts"));
        if (texts.open(QIODevice::WriteOnly))
            texts.write(GridTexts(static_cast<const IntegerCells&>(windows.main->SGMatrix->cells()))
                            .join(u'\x1f')
                            .toUtf8());
        if (windows.main->journal()) windows.main->journal()->flush();
        // A regular close: the journal goes.
    }
    // Written only after the block has closed the windows. A program that crashes while closing
    // leaves no report, and recover then returns an empty list.
    QFile out(outPath);
    if (!out.open(QIODevice::WriteOnly)) return 3;
    out.write(report.toUtf8());
    return 0;
}

struct Entry {
    qint64 time;
    QString digest;     // empty for a checkpoint mark or a box
    bool step = false;  // logged after a step of the scenario
    QString box;
};

std::vector<Entry> readLog(const QString& path) {
    std::vector<Entry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return entries;
    // The parent calls this again and again while the child writes. The empty piece after the last
    // line break has no second part and is dropped below.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() < 2) continue;
        Entry entry{parts[0].toLongLong(), {}, false, {}};
        // Other lines keep an empty digest. A C line leaves the box empty as well, and that is how
        // a checkpoint mark is told from a box.
        if ((parts[1] == "S" || parts[1] == "s") && parts.size() == 3) {
            entry.digest = QString::fromUtf8(parts[2]);
            entry.step = parts[1] == "S";
        }
        // Skips the time and three more characters, the blank, the B and the next blank, so that
        // the blanks inside the text are kept.
        if (parts[1] == "B") entry.box = QString::fromUtf8(line.mid(parts[0].size() + 3));
        entries.push_back(entry);
    }
    return entries;
}

// The logged state nearest to the recovered grid, and where the two differ.
QString nearestDifference(const QString& logPath, const QString& reportPath) {
    QFile recoveredFile(reportPath + QStringLiteral(".texts"));
    QFile logged(logPath + QStringLiteral(".texts"));
    if (!recoveredFile.open(QIODevice::ReadOnly) || !logged.open(QIODevice::ReadOnly))
        return QStringLiteral("(no texts)");
    const QStringList recovered = QString::fromUtf8(recoveredFile.readAll()).split(u'\x1f');
    QString best = QStringLiteral("(no logged grid of the same size)");
    qsizetype fewest = -1;
    // Counts the logged grids from 0, including those skipped below for their size, so the number
    // in the message is the place in the log.
    int number = -1;
    for (const QByteArray& line : logged.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() < 3) continue;
        ++number;
        const QStringList texts =
            QString::fromUtf8(line.mid(parts[0].size() + parts[1].size() + 2)).split(u'\x1f');
        if (texts.size() != recovered.size()) continue;
        QStringList differences;
        // The first text is the column count, and the cells begin at index 2, row by row. With 7
        // columns, index 20 is (20 - 2) % 7 = 4 and (20 - 2) / 7 = 2, the cell (4,2).
        const int cols = texts[0].toInt();
        for (qsizetype i = 2; i < texts.size(); ++i)
            if (texts[i] != recovered[i])
                differences << QStringLiteral("(%1,%2) logged '%3' recovered '%4'")
                                   .arg((i - 2) % cols)
                                   .arg((i - 2) / cols)
                                   .arg(texts[i], recovered[i]);
        // The comparison is strict, so of several equally near grids the earliest logged is kept.
        // Only the first 12 differences are shown.
        if (fewest < 0 || differences.size() < fewest) {
            fewest = differences.size();
            best = QStringLiteral("nearest: logged state %1 of %2 nodes: %3")
                       .arg(number)
                       .arg(cols - 2)
                       .arg(differences.mid(0, 12).join(QStringLiteral("; ")));
        }
    }
    return best;
}

}  // namespace

class TestJournalKill : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;

    // Keeps the children within the test's own folder: the journal goes there and not to the
    // user's state folder, and no display is needed. The variable removed might otherwise be
    // inherited from the shell that runs the tests.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("KANTREL_NO_JOURNAL"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), dir_->filePath(QStringLiteral("state")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_->path());
        return env;
    }
    // The folder the program itself derives from the XDG_STATE_HOME set above; the two have to
    // agree.
    QString journalFolder() const { return dir_->filePath(QStringLiteral("state/kantrel")); }
    QStringList journals() const {
        return QDir(journalFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }

    // Starts the editing child; it runs until killed.
    void startEditor(QProcess& child, const QString& scenario, quint32 seed) {
        child.setProcessEnvironment(environment());
        child.setWorkingDirectory(dir_->path());
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Starts this same executable; main sees --edit and becomes the editing child. The order
        // of the arguments is the one main reads.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--edit"), scenario, QString::number(seed), logPath()});
        QVERIFY(child.waitForStarted());
    }
    QString logPath() const { return dir_->filePath(QStringLiteral("log")); }

    // Starts the program again and answers its question; the report's lines.
    QStringList recover(bool answer) {
        QProcess child;
        child.setProcessEnvironment(environment());
        child.setWorkingDirectory(dir_->path());
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        const QString out = dir_->filePath(QStringLiteral("report"));
        // An old report must not be taken for the new one if the child ends without writing its
        // own.
        QFile::remove(out);
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--recover"), answer ? QStringLiteral("1") : QStringLiteral("0"), out});
        // A child that hangs, crashes or returns an error gives an empty list, so callers check
        // the size before they read a line.
        if (!child.waitForFinished(120000) || child.exitCode() != 0) return {};
        QFile file(out);
        if (!file.open(QIODevice::ReadOnly)) return {};
        // The text ends with a line break, so the list has an empty last item: a report without
        // boxes has four items, not three.
        return QString::fromUtf8(file.readAll()).split(u'\n');
    }

    static bool waitFor(const std::function<bool()>& condition, int ms) {
        return QTest::qWaitFor(condition, ms);
    }

private slots:
    void init() {
        // A skip in init leaves out the test function that was to follow, not the whole program.
        if (!InThisShard()) QSKIP("another shard of this test runs it");
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // The children run with dir_ as their working directory and so find this folder beside
        // them.
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("Data")));
    }

    void killedAndRecovered_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("minStates");  // before the kill may come
        QTest::addColumn<bool>("atCheckpoint");
        QTest::addColumn<int>("upToMs");  // the kill's random delay after that
        // Eight different sequences of keys, the first killed within 250 ms after the wait, the
        // last within 2000 ms.
        for (quint32 seed = 1; seed <= 8; ++seed)
            QTest::addRow("typing %u", seed)
                << QStringLiteral("typing") << seed << 3 << false << int(seed * 250);
        QTest::newRow("paste of 1000 x 1000")
            << QStringLiteral("paste") << 7u << 3 << false << 1500;
        // Needs only the start and the empty matrix of 1000 nodes. The test then waits for a
        // checkpoint mark, which can come only with or after the first paste.
        QTest::newRow("during a checkpoint") << QStringLiteral("paste") << 8u << 2 << true << 150;
        QTest::newRow("import") << QStringLiteral("import") << 9u << 4 << false << 1200;
        QTest::newRow("delete of 10^8 cells")
            << QStringLiteral("delete") << 10u << 4 << false << 1500;
    }
    void killedAndRecovered() {
        QFETCH(QString, scenario);
        QFETCH(quint32, seed);
        QFETCH(int, minStates);
        QFETCH(bool, atCheckpoint);
        QFETCH(int, upToMs);
        // 10^8 cells written and cleared, each journaled: a minute under the
        // sanitizers, whose paths the paste of 10^6 cells takes as well.
        if (kSanitized && scenario == u"delete") QSKIP("the full size runs in the plain build");
        QProcess child;
        startEditor(child, scenario, seed);
        // Counts only the steps of the scenario, not the states logged in passing; minStates is
        // meant in these steps.
        const auto states = [&] {
            int count = 0;
            for (const Entry& e : readLog(logPath())) count += e.step;
            return count;
        };
        QVERIFY2(waitFor([&] { return states() >= minStates; }, 120000),
                 "the child made no changes");
        if (atCheckpoint) {
            QVERIFY(waitFor(
                [&] {
                    // An entry with neither digest nor box is a checkpoint mark.
                    for (const Entry& e : readLog(logPath()))
                        if (e.digest.isEmpty() && e.box.isEmpty()) return true;
                    return false;
                },
                120000));
        }
        // Past the first second, so that some change must have been kept, unless the
        // kill is to come during a checkpoint.
        const int delay = int(QRandomGenerator::global()->bounded(upToMs));
        qInfo("killed %d ms after the first changes", delay);
        // Without a checkpoint the kill comes kBoundMs to kBoundMs + upToMs - 1 after the steps
        // were seen. At a checkpoint the bound is left out, or the checkpoint would be over before
        // the kill.
        QTest::qWait((atCheckpoint ? 0 : kBoundMs) + delay);
        // Taken just before the kill. A change logged in between still counts, because the states
        // allowed run to the end of the log.
        const qint64 killedAt = QDateTime::currentMSecsSinceEpoch();
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());

        std::vector<Entry> log = readLog(logPath());
        // Only states can be compared with the recovered grid; checkpoint marks and boxes would
        // put empty digests among those allowed.
        std::erase_if(log, [](const Entry& e) { return e.digest.isEmpty(); });
        QVERIFY(!log.empty());
        // The last change older than a second, and every state since.
        std::size_t oldest = 0;
        // Keeps the last state that is old enough. With a bound of 1000 and a kill at 2000, states
        // at 0, 400, 900 and 1500 give index 2, so the last two are allowed. If none is old
        // enough, index 0 stays and every state is.
        for (std::size_t i = 0; i < log.size(); ++i)
            if (log[i].time <= killedAt - kBoundMs) oldest = i;
        QStringList allowed;
        for (std::size_t i = oldest; i < log.size(); ++i) allowed << log[i].digest;

        const QStringList report = recover(true);
        QVERIFY2(report.size() >= 3, "the program did not start again");
        // With index 0 no change may have been old enough to be kept, and the program may rightly
        // start without asking. The grid is then not compared.
        if (oldest > 0 || atCheckpoint) QCOMPARE(report[0], QStringLiteral("1"));
        if (report[0] == u"1") {
            if (!allowed.contains(report[1])) {
                qInfo("%s", qPrintable(nearestDifference(
                                logPath(), dir_->filePath(QStringLiteral("report")))));
                // After a mismatch this tells whether the recovered grid was an older logged
                // state, so that changes were lost, or one that was never logged.
                for (std::size_t i = 0; i < log.size(); ++i)
                    if (log[i].digest == report[1])
                        qInfo("recovered state %zu of %zu, %lld ms before the kill", i, log.size(),
                              static_cast<long long>(killedAt - log[i].time));
            }
            QVERIFY2(allowed.contains(report[1]),
                     qPrintable(QStringLiteral("recovered %1, kill at %2, states since %3: %4")
                                    .arg(report[1])
                                    .arg(killedAt)
                                    .arg(log[oldest].time)
                                    .arg(allowed.join(u' '))));
            // What was recovered has not been exported, so the program has to treat it as
            // unexported changes.
            QCOMPARE(report[2], QStringLiteral("1"));
        }
        // The regular close of the recovering program removed every journal.
        QCOMPARE(journals(), QStringList());
    }

    // "Nein" removes the journal; the program starts with the design's graph.
    void answeredNo() {
        QProcess child;
        startEditor(child, QStringLiteral("typing"), 3);
        QVERIFY(waitFor([&] { return readLog(logPath()).size() >= 4; }, 60000));
        // Longer than the second within which a change is kept, so that there is a journal to
        // decline.
        QTest::qWait(1200);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        QCOMPARE(journals().size(), 1);
        const QStringList report = recover(false);
        QVERIFY(report.size() >= 3);
        QCOMPARE(report[0], QStringLiteral("1"));
        // The first logged state is the grid before any edit, which is how the program starts when
        // nothing is recovered.
        QCOMPARE(report[1], readLog(logPath()).front().digest);
        QCOMPARE(report[2], QStringLiteral("0"));
        QCOMPARE(journals(), QStringList());
        // Nothing is offered again.
        QCOMPARE(recover(true).value(0), QStringLiteral("0"));
    }

    // A journal of a program that still runs is neither offered nor touched.
    void runningProgramsKeepTheirJournals() {
        QProcess child;
        startEditor(child, QStringLiteral("typing"), 4);
        QVERIFY(waitFor([&] { return readLog(logPath()).size() >= 4; }, 60000));
        QTest::qWait(300);
        const QStringList before = journals();
        QCOMPARE(before.size(), 1);
        // The editing child is still typing while the second program starts in the same state
        // folder.
        const QStringList report = recover(true);
        QVERIFY(report.size() >= 3);
        QCOMPARE(report[0], QStringLiteral("0"));
        // Also shows that the second program left no journal of its own behind when it closed.
        QCOMPARE(journals(), before);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
    }

    // A folder that cannot be written never stops editing: it is said once.
    void unwritableFolderIsSaidOnce() {
        QFile blocker(dir_->filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QProcess child;
        QProcessEnvironment env = environment();
        // A regular file stands where the state folder should be, so no folder can be made below
        // it. Unlike missing permissions, this stops root as well.
        env.insert(QStringLiteral("XDG_STATE_HOME"), blocker.fileName());
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(dir_->path());
        // Started by hand because startEditor would set the usual environment. The slow scenario
        // goes on editing every 300 ms, so there are always changes to journal.
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--edit"), QStringLiteral("slow"), QStringLiteral("1"), logPath()});
        QVERIFY(child.waitForStarted());
        const auto boxes = [&] {
            QStringList texts;
            for (const Entry& e : readLog(logPath()))
                if (!e.box.isEmpty()) texts << e.box;
            return texts;
        };
        QVERIFY(waitFor([&] { return !boxes().isEmpty(); }, 30000 * kSlowdown));
        // Tried again meanwhile, and not said again.
        QTest::qWait(6000);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        // Compares the whole list, so a second box would fail the test as much as a wrong text.
        QCOMPARE(boxes(),
                 QStringList{QStringLiteral(
                     "Die Änderungen können nicht gesichert werden: Ungültiger Dateiname")});
        // Edits went on after it.
        QVERIFY(!readLog(logPath()).back().digest.isEmpty());
    }

    // A journal cut inside a record gives what it holds before, and says so.
    void cutJournalSaysSo() {
        QProcess child;
        startEditor(child, QStringLiteral("typing"), 5);
        QVERIFY(waitFor([&] { return readLog(logPath()).size() >= 6; }, 60000));
        QTest::qWait(kBoundMs);
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        QCOMPARE(journals().size(), 1);
        QFile journal(journalFolder() + u'/' + journals().front());
        // Takes three bytes off the end, which leaves the last record incomplete and those before
        // it whole.
        QVERIFY(journal.resize(journal.size() - 3));
        const QStringList report = recover(true);
        QVERIFY(report.size() >= 5);
        QCOMPARE(report[0], QStringLiteral("1"));
        // Item 3 is the question, so the message about the damage is the second box. Only its
        // beginning is compared, as the time after it differs in each run.
        QVERIFY2(report[4].startsWith(QStringLiteral("Die Sicherung der Änderungen war beschädigt. "
                                                     "Wiederhergestellt ist der Stand vom ")),
                 qPrintable(report[4]));
        QCOMPARE(journals(), QStringList());
    }

    // A journal that cannot be read is kept aside with a message; the program
    // starts as designed.
    void unreadableJournalIsKeptAside() {
        QVERIFY(QDir().mkpath(journalFolder()));
        // Has the form of a real journal's name but the boot id of no running system, so its
        // program counts as ended and the file is looked at.
        const QString name = QStringLiteral("journal-000000000000-1-1");
        QFile file(journalFolder() + u'/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a journal at all");
        file.close();
        const QStringList report = recover(true);
        QVERIFY(report.size() >= 4);
        // The message comes without the question before it, as there is nothing that could be
        // restored.
        QCOMPARE(report[0], QStringLiteral("0"));
        QCOMPARE(report[3],
                 QStringLiteral("Die Sicherung der Änderungen kann nicht gelesen "
                                "werden. Sie wurde als %1 aufbewahrt.")
                     .arg(journalFolder() + u'/' + name + QStringLiteral(".unreadable")));
        // The file was renamed and not copied: only the name with the suffix is left, and closing
        // the program did not remove it.
        QCOMPARE(journals(), QStringList{name + QStringLiteral(".unreadable")});
    }
};

int main(int argc, char** argv) {
    // One executable plays three parts: the editing child, the recovering child and, without
    // either option, the test that starts the other two. A process takes just one of the branches
    // and so makes only one QApplication.
    if (argc >= 5 && std::strcmp(argv[1], "--edit") == 0) {
        QApplication app(argc, argv);
        return runEditor(QString::fromUtf8(argv[2]), quint32(std::atoi(argv[3])),
                         QString::fromUtf8(argv[4]));
    }
    if (argc >= 4 && std::strcmp(argv[1], "--recover") == 0) {
        QApplication app(argc, argv);
        return runRecovery(std::strcmp(argv[2], "1") == 0, QString::fromUtf8(argv[3]));
    }
    QApplication app(argc, argv);
    TestJournalKill test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_journalkill.moc"
