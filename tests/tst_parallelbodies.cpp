/*
 * Each body is first read or written under ScopedLimits(1, 0) to get a reference result, then
 * again under several worker counts and chunk sizes, where the result has to be equal. The reading
 * tests compare weights, errors and the position behind the body, also while reads fail; the
 * writing test compares whole files. Reading errors are checked against a table as well, so two
 * equally wrong readings do not pass. The pool's threads are shared by the whole process, so the
 * order of the tests matters.
 */
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <random>
#include <stdexcept>
#include <typeinfo>

#include "FaultyFileSystem.h"
#include "FileBytes.h"
#include "document/Errors.h"
#include "document/GraphDocument.h"
#include "document/WorkerPool.h"
#include "exchange/BodyFormat.h"
#include "exchange/ExchangeCommands.h"
#include "exchange/ForeignFormats.h"
#include "textfiles/LineReader.h"

// The bodies read and written in chunks on the worker pool give what the plain
// line-by-line reading and writing give, errors included, wherever the chunks
// happen to end.
class TestParallelBodies : public QObject {
    Q_OBJECT
private slots:
    void init();

    // First: it needs a pool that has not started a thread yet.
    void smallWorkStartsNoThread();
    void forEachRunsEveryIndexOnce();
    void forEachReportsTheFirstError();

    void readBody_data();
    void readBody();
    void readFailureAndFormatErrorInTheirOrder_data();
    void readFailureAndFormatErrorInTheirOrder();
    void writeGivesTheSameBytes_data();
    void writeGivesTheSameBytes();

private:
    QTemporaryDir dir;
};

namespace {

struct Limits {
    int workers;
    std::size_t chunkBytes;
};

// Chunks of a few bytes split nearly every line from the next, and CR from LF.
const Limits kChunked[] = {{1, 1}, {1, 2},  {1, 3},  {2, 1},    {2, 7},
                           {4, 5}, {4, 16}, {3, 64}, {8, 4096}, {15, 1 << 20}};

QString describe(const Limits& limits) {
    return QStringLiteral("%1 workers, chunks of %2 bytes")
        .arg(limits.workers)
        .arg(limits.chunkBytes);
}

// What one reading of a body gives: the error's kind and text, the weights as
// they are then, and the lines after the body.
struct BodyOutcome {
    QString error;
    // Filled after an error too, so a chunked reading that stored other rows than the reference
    // before it failed counts as a difference.
    std::vector<int32_t> weights;
    QList<QByteArray> rest;
    // Stays 0 when readBody throws, as it is set after that call returns.
    int lineNumber = 0;

    bool operator==(const BodyOutcome&) const = default;
};

// Puts the dynamic type before the message, since typeid on a reference to a polymorphic class
// looks at the object thrown. Two exception classes with the same text therefore differ.
QString errorText(const std::exception& e) {
    return QString::fromLatin1(typeid(e).name()) + QStringLiteral(": ") +
           QString::fromUtf8(e.what());
}

// Reads one body under the limits in force at the call and goes on to the end of the file, which
// shows whether the reader stands just behind the body although chunks were read ahead.
BodyOutcome readBodyOf(const QString& path, BodyFormat format, int n) {
    BodyOutcome outcome;
    LineReader file(path.toStdString());
    WeightMatrix weights = WeightMatrix::zeroed(n);
    try {
        FormatInfo(format).readBody(file, weights);
        outcome.lineNumber = file.lineNumber();
        while (!file.atEnd()) {
            const std::string_view line = file.readLine();
            outcome.rest.append(QByteArray(line.data(), qsizetype(line.size())));
        }
    } catch (const KantrelError& e) {
        outcome.error = errorText(e);
    }
    outcome.weights.assign(weights.data(), weights.data() + weights.cellCount());
    return outcome;
}

// Flattens a whole import into one string for QCOMPARE: for 3 nodes "n=3:", nine weights each
// followed by a comma, then the names each followed by a bar. A failed import gives type and
// message instead.
QString importOutcome(const QString& path) {
    try {
        const ImportedFile file = DateiLesen(path);
        QString text = QStringLiteral("n=%1:").arg(file.n);
        for (std::size_t i = 0; i < file.weights.cellCount(); ++i)
            text += QString::number(file.weights.data()[i]) + QLatin1Char(',');
        for (const std::string& name : file.names) text += QString::fromStdString(name) + u'|';
        return text;
    } catch (const KantrelError& e) {
        return errorText(e);
    }
}

}  // namespace

// Runs before each test and each data row. The tests use bare file names such as body.txt, which
// lead to the temporary directory through this change of the current directory.
void TestParallelBodies::init() {
    QVERIFY(dir.isValid());
    QVERIFY(QDir::setCurrent(dir.path()));
}

void TestParallelBodies::smallWorkStartsNoThread() {
    // Qt Test runs the slots in the order of their declaration; a test placed before this one
    // could have started threads and would make this line fail.
    QCOMPARE(WorkerPool::StartedThreads(), 0);
    // With 64 workers allowed, the limit cannot be the reason that no thread starts; the small
    // amount of work has to be.
    const WorkerPool::ScopedLimits all(64, 0);
    const QDir data(QStringLiteral(KANTREL_TEST_DATA));
    // Small files of every format that is read on the pool.
    const std::pair<const char*, ForeignFormat> foreign[] = {
        {"pandas_edges.csv", ForeignFormat::CsvEdges},
        {"pandas_matrix.csv", ForeignFormat::CsvMatrix},
        {"networkx_undirected.graphml", ForeignFormat::GraphMl}};
    for (const auto& [name, format] : foreign) {
        for (const GraphStorage storage : {GraphStorage::Dense, GraphStorage::Sparse})
            QVERIFY(!ReadForeignFile(data.filePath(QLatin1String(name)), format, storage)
                         .names.empty());
        QVERIFY2(WorkerPool::StartedThreads() == 0, name);
    }
    for (const char* name : {"example_matrix.txt", "example_list.txt"}) {
        QVERIFY(DateiLesen(data.filePath(QLatin1String(name))).n > 0);
        QVERIFY2(WorkerPool::StartedThreads() == 0, name);
    }
    // Three tasks take two helpers beside the calling thread, not every core.
    std::atomic<int> ran{0};
    WorkerPool::ForEach(3, [&](std::size_t) { ++ran; });
    QCOMPARE(ran.load(), 3);
    QVERIFY(WorkerPool::StartedThreads() <= 2);
}

void TestParallelBodies::forEachRunsEveryIndexOnce() {
    for (const int workers : {1, 2, 4, 15}) {
        WorkerPool::ScopedLimits limits(workers, 0);
        std::vector<std::atomic<int>> runs(1000);
        std::atomic<int> alongside{0};
        // The third argument is a job of its own beside the indexed tasks and has to run once,
        // whatever the number of workers. Reading the counters afterwards relies on ForEach
        // returning after the last task.
        WorkerPool::ForEach(
            runs.size(), [&](std::size_t i) { ++runs[i]; }, [&] { ++alongside; });
        for (std::size_t i = 0; i < runs.size(); ++i) QCOMPARE(runs[i].load(), 1);
        QCOMPARE(alongside.load(), 1);
        QVERIFY(WorkerPool::WorkerCount() <= workers);
    }
}

// First means the lowest index, not the earliest in time: task 40 may throw before task 17 on
// another thread, yet 17 has to reach the caller.
void TestParallelBodies::forEachReportsTheFirstError() {
    for (const int workers : {1, 4}) {
        WorkerPool::ScopedLimits limits(workers, 0);
        std::atomic<int> ran{0};
        QString caught;
        try {
            WorkerPool::ForEach(64, [&](std::size_t i) {
                // Counted before the throw, so the failing task is included: one worker runs 0 to
                // 17, which makes 18.
                ++ran;
                if (i == 40 || i == 17) throw std::runtime_error(std::to_string(i));
            });
        } catch (const std::runtime_error& e) {
            caught = QString::fromLatin1(e.what());
        }
        QCOMPARE(caught, QStringLiteral("17"));
        // One worker stops at the first; several finish every task before.
        QCOMPARE(ran.load(), workers == 1 ? 18 : 64);

        caught.clear();
        try {
            // The tasks throw and so does the job beside them; the job's error is the one that has
            // to come out.
            WorkerPool::ForEach(
                8, [](std::size_t) { throw std::runtime_error("task"); },
                [] { throw std::runtime_error("alongside"); });
        } catch (const std::runtime_error& e) {
            caught = QString::fromLatin1(e.what());
        }
        QCOMPARE(caught, QStringLiteral("alongside"));
    }
}

void TestParallelBodies::readBody_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("n");
    QTest::addColumn<QByteArray>("body");
    // From the line-by-line reading; empty when there is none.
    QTest::addColumn<QString>("error");
    const int matrix = int(BodyFormat::FullMatrix);
    const int list = int(BodyFormat::SparseList);

    // CR LF and a lone CR end a line, a lone LF does not: the names left after three matrix lines
    // are Anna, then Bert, LF and x together, then Carl.
    QTest::newRow("matrix, CR LF, CR and LF lines")
        << matrix << 3 << QByteArray("1;2;3;\r\n4;5;6;\r7;8;9;\r\nAnna\rBert\nx\r\nCarl\r\n")
        << QString();
    QTest::newRow("matrix, errors in line 4 and in a later line")
        << matrix << 8
        << QByteArray(
               "1;0;0;0;0;0;0;0;\r\n0;2;0;0;0;0;0;0;\r\n0;0;3;0;0;0;0;0;\r\n"
               "0;0;0;4x;0;0;0;7;\r\n0;0;0;0;5;0;0;0;\r\n0;0;0;0;0;6;0;0;\r\n"
               "0;0;0;0;0;0;7;0;\r\n0;0;0;0;0;0;0;8y;\r\n")
        << "'4x' ist kein gültiger Integerwert";
    QTest::newRow("matrix, too many values, then a bad value")
        << matrix << 3 << QByteArray("1;1;1;\r\n 2;2;2;2;\r\n3;z;3;\r\nA\r\n")
        << "Zeile 2 enthält mehr als 3 Werte";
    QTest::newRow("matrix, bad value in the last line only")
        << matrix << 4 << QByteArray("1;1;1;1;\r\n2;2;2;2;\r\n3;3;3;3;\r\n4;4;$G;4;\r\nA\r\nB\r\n")
        << "'$G' ist kein gültiger Integerwert";
    // The literal is broken after the Ctrl-Z escape because a hexadecimal escape takes in the
    // hexadecimal digits that follow, and the 7 would become part of it.
    QTest::newRow("matrix, Ctrl-Z in the middle of the body")
        << matrix << 6
        << QByteArray(
               "1;2;3;4;5;6;\r\n6;5;4;3;2;1;\r\n7;7;\x1a"
               "7;7;7;7;\r\n8;8;8;8;8;8;\r\nName\r\n")
        << QString();
    QTest::newRow("matrix, LF inside a line is a character")
        << matrix << 2 << QByteArray("1;\n2;\r\n3;4;\r\n") << "'\n2' ist kein gültiger Integerwert";
    // x7FFFFFFF is 2147483647, the largest int32_t. The text behind the third value is expected to
    // raise no error, unlike the fourth value in the row with too many values.
    QTest::newRow("matrix, blanks, hexadecimal and text after the last value")
        << matrix << 3 << QByteArray("  1;$ff;-0;rest\r\n0x10;+7;x7FFFFFFF\r\n0;0;0;\r\n")
        << QString();
    QTest::newRow("matrix, fewer lines than nodes")
        << matrix << 5 << QByteArray("1;2;3;4;5;\r\n5;4;3;2;1;") << QString();
    // The second line has 306 bytes with its line end, so chunks of 1 to 64 bytes end inside it
    // several times before its first value.
    QTest::newRow("matrix, long line among short ones")
        << matrix << 3
        << QByteArray("1;\r\n") + QByteArray(300, ' ') + QByteArray("2;3;\r\n0;0;9;\r\nN\r\n")
        << QString();

    QTest::newRow("list, every separator and split")
        << list << 4 << QByteArray("#1~5;2/6>3;\r\n#0~1;0~2;\r\n#\r\n>3~-4#2\r\nA\r\nB\r\n")
        << QString();
    QTest::newRow("list, bad weight in line 2 and index outside in line 5")
        << list << 5 << QByteArray("#1~5;\r\n#2~5x;\r\n#3~5;\r\n#4~5;\r\n#9~5;\r\n")
        << "'5x' ist kein gültiger Integerwert";
    QTest::newRow("list, index outside before a bad weight")
        << list << 4 << QByteArray("#1~1;\r\n#0~1;3~1;\r\n#-1~7;\r\n#q;\r\n")
        << "Knotenindex -1 in Zeile 3 liegt außerhalb von 0 bis 3";
    QTest::newRow("list, Ctrl-Z in a middle line")
        << list << 5 << QByteArray("#1;\r\n#2;\r\n#3\x1a;4;\r\n#4;\r\n#0;\r\n") << QString();
    // No LF follows a CR here, and a chunk that ends on a CR cannot tell this without the next
    // byte.
    QTest::newRow("list, CR only")
        << list << 3 << QByteArray("#1~2;\r#2~3;\r#0~1;\rX\rY\r") << QString();
}

void TestParallelBodies::readBody() {
    QFETCH(int, format);
    QFETCH(int, n);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    QVERIFY(WriteBytes(QStringLiteral("body.txt"), body));
    const auto bodyFormat = BodyFormat(format);

    BodyOutcome lineByLine;
    {
        WorkerPool::ScopedLimits limits(1, 0);
        lineByLine = readBodyOf(QStringLiteral("body.txt"), bodyFormat, n);
    }
    // Cuts off the type name before the first ": " and keeps the rest, even if the message
    // contains ": " itself. Without an error both sides are empty.
    QCOMPARE(lineByLine.error.section(QStringLiteral(": "), 1, -1), error);
    for (const Limits& chunked : kChunked) {
        WorkerPool::ScopedLimits limits(chunked.workers, chunked.chunkBytes);
        const BodyOutcome outcome = readBodyOf(QStringLiteral("body.txt"), bodyFormat, n);
        QVERIFY2(outcome == lineByLine,
                 qPrintable(describe(chunked) + QStringLiteral(": ") + outcome.error));
    }
}

void TestParallelBodies::readFailureAndFormatErrorInTheirOrder_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("matrix with a bad value in line 5") << QByteArray(
        "ID:MATX;\r\nLEN:4;\r\n1;2;3;4;\r\n5;6;7;8;\r\n9;x;1;2;\r\n3;4;5;6;\r\n"
        "A\r\nB\r\nC\r\nD\r\n");
    QTest::newRow("list without errors")
        << QByteArray("ID:LIST;\r\nLEN:3;\r\n#1~4;2~5;\r\n#0~6;\r\n#2~-7;1;\r\nA\r\nB\r\nC\r\n");
    QTest::newRow("list with an index outside in line 4")
        << QByteArray("ID:LIST;\r\nLEN:3;\r\n#1~4;2~5;\r\n#5~6;\r\n#2~-7;1;\r\nA\r\nB\r\nC\r\n");
}

// A read that fails after each byte: the reading in chunks reads ahead, but
// reports the failure only where the line-by-line reading meets it.
void TestParallelBodies::readFailureAndFormatErrorInTheirOrder() {
    QFETCH(QByteArray, file);
    QVERIFY(WriteBytes(QStringLiteral("f.txt"), file));
    // Budget 0 fails at once; a budget of the file's size delivers each byte and fails at the read
    // after them. In between, the failure falls before, into or behind a faulty line, and
    // whichever is met first decides the outcome.
    for (qsizetype budget = 0; budget <= file.size(); ++budget) {
        QString lineByLine;
        {
            WorkerPool::ScopedLimits limits(1, 0);
            // Built anew for each import, so each has the full budget. Declared before
            // FileSystemInPlace, it is also destroyed after it.
            FaultyFileSystem faulty(FaultyFileSystem::Call::Read, EIO, std::size_t(budget));
            FileSystemInPlace inPlace(faulty);
            lineByLine = importOutcome(QStringLiteral("f.txt"));
        }
        for (const Limits& chunked : {Limits{1, 1}, Limits{4, 6}, Limits{4, 4096}}) {
            WorkerPool::ScopedLimits limits(chunked.workers, chunked.chunkBytes);
            FaultyFileSystem faulty(FaultyFileSystem::Call::Read, EIO, std::size_t(budget));
            FileSystemInPlace inPlace(faulty);
            QCOMPARE(importOutcome(QStringLiteral("f.txt")), lineByLine);
        }
    }
}

void TestParallelBodies::writeGivesTheSameBytes_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("percentNonZero");
    // Rows of no weight first, then ever more, up to percentNonZero in the last:
    // the lines before tell little of the lines after.
    QTest::addColumn<bool>("rising");
    QTest::newRow("matrix of 1 node") << int(BodyFormat::FullMatrix) << 1 << 100 << false;
    QTest::newRow("matrix of 97 nodes") << int(BodyFormat::FullMatrix) << 97 << 30 << false;
    QTest::newRow("list of 1 node, empty") << int(BodyFormat::SparseList) << 1 << 0 << false;
    QTest::newRow("list of 97 nodes") << int(BodyFormat::SparseList) << 97 << 30 << false;
    QTest::newRow("list of 300 nodes, full") << int(BodyFormat::SparseList) << 300 << 100 << false;
    QTest::newRow("list of 300 nodes, empty rows first, full ones last")
        << int(BodyFormat::SparseList) << 300 << 100 << true;
    QTest::newRow("matrix of 300 nodes, empty rows first")
        << int(BodyFormat::FullMatrix) << 300 << 100 << true;
}

void TestParallelBodies::writeGivesTheSameBytes() {
    QFETCH(int, format);
    QFETCH(int, n);
    QFETCH(int, percentNonZero);
    QFETCH(bool, rising);
    WeightMatrix weights = WeightMatrix::zeroed(n);
    std::mt19937 random(7);
    // From INT32_MIN with 11 characters down to 1 with a single one, so the length of the text
    // varies strongly from cell to cell.
    const int32_t extremes[] = {INT32_MIN, INT32_MAX, -1, 1, 1000000000};
    // For n = 300 rising to 100 percent, row 149 gives 100 * 0 / 300 = 0, row 151 gives 100 * 4 /
    // 300 = 1 and row 299 gives 100 * 300 / 300 = 100. Earlier rows come out negative and are
    // raised to 0.
    for (int r = 0; r < n; ++r) {
        // The first half of the rows empty when rising, the others filling up.
        const int percent =
            rising ? std::max(0, percentNonZero * (2 * r - n + 2) / n) : percentNonZero;
        // The remainder lies between 0 and 99, so 0 percent leaves each cell at zero and 100
        // percent gives each cell a draw.
        for (int c = 0; c < n; ++c)
            if (int(random() % 100) < percent)
                weights.row(r)[c] = random() % 4 == 0 ? extremes[random() % 5] : int32_t(random());
    }
    const std::vector<std::string> names = DefaultNames(n);

    QByteArray lineByLine;
    {
        WorkerPool::ScopedLimits limits(1, 0);
        WriteExchangeFile(QStringLiteral("plain.txt"), BodyFormat(format), weights, names);
        lineByLine = ReadBytes(QStringLiteral("plain.txt"));
    }
    // Guards against comparing two files that are both empty or nearly so.
    QVERIFY(lineByLine.size() > 20);
    for (const Limits& chunked : kChunked) {
        WorkerPool::ScopedLimits limits(chunked.workers, chunked.chunkBytes);
        WriteExchangeFile(QStringLiteral("chunked.txt"), BodyFormat(format), weights, names);
        QVERIFY2(ReadBytes(QStringLiteral("chunked.txt")) == lineByLine,
                 qPrintable(describe(chunked)));
    }
}

QTEST_GUILESS_MAIN(TestParallelBodies)
#include "tst_parallelbodies.moc"
