#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <thread>

#include "HelperChecks.h"
#include "MemoryUse.h"
#include "ScratchDirectory.h"
#include "Thrown.h"
#include "document/Errors.h"
#include "document/GraphDocument.h"
#include "exchange/ExchangeCommands.h"
#include "exchange/ForeignFormats.h"

// Exchange files made to hurt: huge lines, a body cut off after a huge header,
// binary garbage, paths that are no regular file. Each ends in a clear message or
// a well-defined import, quickly, and within the memory of the matrix the header
// asks for, the names it supplies and a line buffer.
class TestHostileFiles : public QObject {
    Q_OBJECT
private slots:
    void init();

    void importsWithinBoundedMemory_data();
    void importsWithinBoundedMemory();
    void binaryGarbage_data();
    void binaryGarbage();
    void noRegularFileIsRefused_data();
    void noRegularFileIsRefused();

private:
    std::unique_ptr<ScratchDirectory> dir;
};

namespace {

constexpr qint64 kMB = 1 << 20;

// How a test file is made: a list of pieces, each repeated, written without ever
// holding the whole file in memory.
struct Piece {
    QByteArray bytes;
    qint64 times = 1;
};
using Pieces = QList<Piece>;

}  // namespace

Q_DECLARE_METATYPE(Piece)

namespace {

[[nodiscard]] bool writePieces(const QString& path, const Pieces& pieces) {
    QFile file(path);
    HELPER_VERIFY(file.open(QIODevice::WriteOnly));
    for (const Piece& piece : pieces) {
        // Whole blocks of the repeated piece, so that the writing stays quick.
        const qint64 perBlock = std::max<qint64>(1, kMB / std::max<qint64>(1, piece.bytes.size()));
        const QByteArray block = piece.bytes.repeated(perBlock);
        qint64 left = piece.times;
        for (; left >= perBlock; left -= perBlock) HELPER_COMPARE(file.write(block), block.size());
        if (left > 0)
            HELPER_COMPARE(file.write(piece.bytes.repeated(left)), piece.bytes.size() * left);
    }
    return true;
}

// Runs action on a thread of its own and says whether it ended within the time;
// unblock is called when it did not, so that the thread can end after all. What
// action throws is thrown here, to the test.
bool endsWithin(std::chrono::seconds limit, const std::function<void()>& action,
                const std::function<void()>& unblock) {
    std::packaged_task<void()> task(action);
    std::future<void> done = task.get_future();
    std::thread thread(std::move(task));
    const bool ended = done.wait_for(limit) == std::future_status::ready;
    if (!ended) unblock();
    thread.join();
    done.get();
    return ended;
}

}  // namespace

void TestHostileFiles::init() {
    QVERIFY(RenewScratchDirectory(dir));
}

void TestHostileFiles::importsWithinBoundedMemory_data() {
    QTest::addColumn<Pieces>("pieces");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("n");
    // Some weights the import must hold, as column, row, weight.
    QTest::addColumn<QList<int>>("weights");
    // The longest line, which the reader holds whole, and the bytes of all names.
    QTest::addColumn<qint64>("longestLine");
    QTest::addColumn<qint64>("nameBytes");

    const QByteArray matrix2 = "ID:MATX;\r\nLEN:2;\r\n";
    QTest::newRow("9999 nodes, matrix body cut off")
        << Pieces{{"ID:MATX;\r\nLEN:9999;\r\n1;2;\r\n5;"}} << QString() << 9999
        << QList<int>{0, 0, 1, 1, 0, 2, 0, 1, 5, 9998, 9998, 0} << 0LL << 0LL;
    QTest::newRow("9999 nodes, list body cut off in a line")
        << Pieces{{"ID:LIST;\r\nLEN:9999;\r\n#9998~7;#0~"}} << QString() << 9999
        << QList<int>{9998, 0, 7, 0, 0, 0} << 0LL << 0LL;
    QTest::newRow("matrix line of 100 MB, more values than nodes")
        << Pieces{{matrix2}, {"1;", 50 * kMB}, {"\r\n0;0;\r\n"}}
        << QStringLiteral("Zeile 3 enthält mehr als 2 Werte") << 2 << QList<int>{} << 100 * kMB
        << 0LL;
    QTest::newRow("matrix line of 100 MB, no value after the last separator")
        << Pieces{{matrix2 + "3;-4;"}, {"x", 100 * kMB}, {"\r\n0;9;\r\nA\r\nB\r\n"}} << QString()
        << 2 << QList<int>{0, 0, 3, 1, 0, -4, 1, 1, 9} << 100 * kMB << 2LL;
    QTest::newRow("list line of 100 MB naming one column again and again")
        << Pieces{{"ID:LIST;\r\nLEN:2;\r\n#"}, {"1~9;", 25 * kMB}, {"\r\n#\r\n"}} << QString() << 2
        << QList<int>{1, 0, 9, 0, 0, 0} << 100 * kMB << 0LL;
    QTest::newRow("number of 100 MB digits")
        << Pieces{{matrix2}, {"7", 100 * kMB}, {";\r\n"}}
        << QStringLiteral("'%1…' ist kein gültiger Integerwert").arg(QString(64, u'7')) << 2
        << QList<int>{} << 100 * kMB << 0LL;
    QTest::newRow("node count after 100 MB of blanks")
        << Pieces{{"ID:LIST;\r\nLEN:"}, {" ", 100 * kMB}, {"3;\r\n#2;\r\n"}} << QString() << 3
        << QList<int>{2, 0, 1} << 100 * kMB << 0LL;
    QTest::newRow("names of 30 MB each, and more after the last")
        << Pieces{{"ID:MATX;\r\nLEN:3;\r\n0;\r\n0;\r\n0;1;2;\r\n"},
                  {"a", 30 * kMB},
                  {"\r\n"},
                  {"b", 30 * kMB},
                  {"\r\n"},
                  {"c", 30 * kMB},
                  {"\r\n"},
                  {"d", 30 * kMB}}
        << QString() << 3 << QList<int>{2, 2, 2} << 30 * kMB << 90 * kMB;
    QTest::newRow("one name of 100 MB without line end")
        << Pieces{{"ID:LIST;\r\nLEN:1;\r\n#0~-1;\r\n"}, {"\xe4", 100 * kMB}} << QString() << 1
        << QList<int>{0, 0, -1} << 100 * kMB << 100 * kMB;
}

void TestHostileFiles::importsWithinBoundedMemory() {
    QFETCH(Pieces, pieces);
    QFETCH(QString, error);
    QFETCH(int, n);
    QFETCH(QList<int>, weights);
    QFETCH(qint64, longestLine);
    QFETCH(qint64, nameBytes);
    QVERIFY(writePieces("Data/h.txt", pieces));

    MemoryUse::resetPeak();
    const MemoryUse before = MemoryUse::now();
    ImportedFile result;
    QCOMPARE(errorOf([&] { result = DateiLesen(ExchangePath("h")); }), error);
    const MemoryUse after = MemoryUse::now();

    // The reader holds the longest line once, in a buffer of at most twice its
    // size of which only the filled part is touched; the names are the document's.
    const qint64 matrixBytes = qint64(n) * n * qint64(sizeof(int32_t));
    const qint64 allowed = matrixBytes + nameBytes + longestLine + 32 * kMB;
    const qint64 grown = after.peak - before.resident;
    qInfo("peak grew by %lld MB, allowed %lld MB", grown / kMB, allowed / kMB);
    if (kMemoryFiguresHold) QVERIFY2(grown <= allowed, qPrintable(QString::number(grown / kMB)));

    if (!error.isEmpty()) return;
    QVERIFY(result.lengthCompatible);
    QCOMPARE(result.n, n);
    QCOMPARE(result.weights.size(), n);
    QCOMPARE(result.names.size(), std::size_t(n));
    for (qsizetype i = 0; i + 2 < weights.size(); i += 3)
        QCOMPARE(result.weights[weights[i]][weights[i + 1]], weights[i + 2]);
    qint64 namesHeld = 0;
    for (const std::string& name : result.names) namesHeld += qint64(name.size());
    QCOMPARE(namesHeld, nameBytes ? nameBytes : qint64(n));
}

void TestHostileFiles::binaryGarbage_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("seed");
    QTest::addColumn<QString>("error");
    for (const int seed : {1, 2, 3})
        QTest::addRow("1 MB of random bytes, seed %d", seed) << QByteArray() << seed << QString();
    for (const int seed : {4, 5})
        QTest::addRow("a good header, then 1 MB of random bytes, seed %d", seed)
            << QByteArray("ID:MATX;\r\nLEN:3;\r\n") << seed << QString();
    QTest::addRow("1 MB without any CR")
        << QByteArray() << 0 << QStringLiteral("'' ist kein gültiger Integerwert");
}

void TestHostileFiles::binaryGarbage() {
    QFETCH(QByteArray, header);
    QFETCH(int, seed);
    QFETCH(QString, error);
    std::mt19937 random(seed);
    QByteArray bytes = header;
    while (bytes.size() < header.size() + kMB) {
        const char byte = char(random() & 0xFF);
        if (seed == 0 && byte == '\r') continue;
        bytes.append(byte);
    }
    QVERIFY(writePieces("Data/g.txt", {{bytes}}));

    bool foreignError = false;
    QString shown;
    try {
        DateiLesen(ExchangePath("g"));
    } catch (const KantrelError& e) {
        shown = QString::fromStdString(e.what());
    } catch (...) {
        foreignError = true;
    }
    QVERIFY(!foreignError);
    qInfo("%s", qPrintable(shown));
    if (!error.isEmpty()) QCOMPARE(shown, error);
    // A message for a person to read, whatever the bytes were.
    QVERIFY2(shown.size() < 200, qPrintable(shown));
}

void TestHostileFiles::noRegularFileIsRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("readError");
    QTest::newRow("folder") << "folder"
                            << "Keine reguläre Datei (ein Ordner)";
    QTest::newRow("named pipe without a writer") << "fifo"
                                                 << "Keine reguläre Datei (eine benannte Pipe)";
    QTest::newRow("link to an endless device") << "device"
                                               << "Keine reguläre Datei (ein Gerät)";
}

void TestHostileFiles::noRegularFileIsRefused() {
    QFETCH(QString, kind);
    QFETCH(QString, readError);
    const QString path = ExchangePath("x");
    const QByteArray native = QFile::encodeName(path);
    if (kind == "folder") QVERIFY(QDir("Data").mkdir("x.txt"));
    if (kind == "fifo") QCOMPARE(::mkfifo(native.constData(), 0644), 0);
    if (kind == "device") QVERIFY(QFile::link("/dev/zero", path));

    QString importError, exportError;
    // Should the open wait for a writer after all, a writer lets it go on.
    const auto unblock = [&] {
        const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    };
    QVERIFY(endsWithin(
        std::chrono::seconds(10), [&] { importError = errorOf([&] { DateiLesen(path); }); },
        unblock));
    QVERIFY(endsWithin(
        std::chrono::seconds(10),
        [&] { exportError = errorOf([&] { WriteExchangeFile(path, BodyFormat::FullMatrix); }); },
        unblock));
    QCOMPARE(importError, readError);
    QCOMPARE(exportError, "Dateizugriff verweigert");
    // The readers of other tools' files open the same way.
    QString foreignError;
    QVERIFY(endsWithin(
        std::chrono::seconds(10),
        [&] { foreignError = errorOf([&] { ReadForeignFile(path, ForeignFormat::CsvEdges); }); },
        unblock));
    QCOMPARE(foreignError, readError);

    // The path is left as it was, and nothing else appears.
    struct stat info;
    QCOMPARE(::lstat(native.constData(), &info), 0);
    if (kind == "folder") QVERIFY(S_ISDIR(info.st_mode));
    if (kind == "fifo") QVERIFY(S_ISFIFO(info.st_mode));
    if (kind == "device") QVERIFY(S_ISLNK(info.st_mode));
    QCOMPARE(QDir("Data").entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                    QDir::NoDotAndDotDot),
             QStringList{"x.txt"});
}

QTEST_GUILESS_MAIN(TestHostileFiles)
#include "tst_hostilefiles.moc"
