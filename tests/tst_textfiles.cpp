/*
 * Feeds exact byte sequences to LineReader and drives SafeFileWriter through commits, abandoned
 * writes and a hard-linked target. The tests share one temporary folder, which init() makes the
 * current directory and empties, so they can use bare file names. Reader tests compare the lines
 * found under different block sizes. Writer tests also check folder entries, permissions or the
 * inode, some while the writer is still alive, because the state before commit() matters as much
 * as the result.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <random>

#include "FileBytes.h"
#include "RandomDocument.h"
#include "textfiles/LineReader.h"
#include "textfiles/SafeFileWriter.h"

// The line rules of the exchange files, byte for byte, and the writer that
// replaces a file only once the new content is complete.
class TestTextFiles : public QObject {
    Q_OBJECT
private slots:
    void init();

    void readsLines_data();
    void readsLines();
    void readingPastTheEndGivesEmptyLines();
    void linesLongerThanABlock();
    void manyLinesAcrossBlocks();

    void writesCrLfAfterEveryLine();
    void reservedRoomAcrossFlushes();
    void targetKeepsOldContentUntilCommit();
    void withoutCommitNothingChanges();
    void replacedFileKeepsItsPermissions();
    void newFileIsNeverOpenToMoreThanTheOld();
    void inPlaceWriteKeepsTheOldContentBeside_data();
    void inPlaceWriteKeepsTheOldContentBeside();

private:
    QTemporaryDir dir;
};

namespace {

// Asks atEnd() before each read, since readLine() past the end gives an empty line that looks just
// like a real one. Each line is copied because a string_view does not own its bytes.
QList<QByteArray> readAllLines(const QString& path, std::size_t blockSize) {
    LineReader reader(QFile::encodeName(path).toStdString(), blockSize);
    QList<QByteArray> lines;
    while (!reader.atEnd()) {
        const std::string_view line = reader.readLine();
        lines << QByteArray(line.data(), qsizetype(line.size()));
    }
    return lines;
}

// Hidden entries are listed too, so a helper file with a leading dot cannot escape the checks or
// the clean-up.
QStringList folderEntries(const QString& path) {
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace

// Qt Test calls this before each test function and each data row. QFile::remove does not delete
// folders, so a test that left a subfolder would make the next one fail here.
void TestTextFiles::init() {
    QVERIFY(dir.isValid());
    QVERIFY(QDir::setCurrent(dir.path()));
    // Every test starts in an empty folder.
    for (const QString& entry : folderEntries(".")) QVERIFY(QFile::remove(entry));
}

void TestTextFiles::readsLines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<QList<QByteArray>>("lines");

    using Lines = QList<QByteArray>;
    // A literal converts to QByteArray only up to its first NUL, so the last row gives its
    // lengths: 5 bytes of text, 7 with CR LF. The "Ctrl-Z first" literal is split because the hex
    // escape would otherwise take in the letters abc.
    const struct {
        const char* name;
        QByteArray bytes;
        Lines lines;
    } cases[] = {
        {"CR LF", "a\r\nbc\r\n", {"a", "bc"}},
        {"CR alone", "a\rbc\r", {"a", "bc"}},
        {"LF alone is an ordinary character", "a\nbc\n", {"a\nbc\n"}},
        {"LF before CR belongs to the line", "a\n\r\nb", {"a\n", "b"}},
        {"CR CR LF gives an empty line", "a\r\r\nb\r\n", {"a", "", "b"}},
        {"only one LF after CR is eaten", "a\r\n\nb\r\n", {"a", "\nb"}},
        {"last line without line end", "a\r\nbc", {"a", "bc"}},
        {"Ctrl-Z ends the data", "a\r\nb\x1a\r\nc\r\n", {"a", "b"}},
        {"Ctrl-Z first",
         "\x1a"
         "abc\r\n",
         {}},
        {"Ctrl-Z between CR and LF", "a\r\x1a\n", {"a"}},
        {"empty file", "", {}},
        {"lone CR", "\r", {""}},
        {"empty lines", "\r\n\r\n", {"", ""}},
        {"NUL and 8-bit bytes", QByteArray("\0\xff\x80 x\r\n", 7), {QByteArray("\0\xff\x80 x", 5)}},
    };
    // The tiny blocks put a border inside the line ends: with blocks of 2, "a\r\nbc\r\n" splits
    // between the first CR and its LF. The result must not depend on the block size.
    for (const auto& c : cases)
        for (const int blockSize : {1, 2, 3, int(LineReader::kBlockSize)})
            QTest::addRow("%s, blocks of %d", c.name, blockSize) << c.bytes << blockSize << c.lines;
}

void TestTextFiles::readsLines() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, blockSize);
    QFETCH(QList<QByteArray>, lines);
    QVERIFY(WriteBytes("f.txt", bytes));
    QCOMPARE(readAllLines("f.txt", std::size_t(blockSize)), lines);
}

void TestTextFiles::readingPastTheEndGivesEmptyLines() {
    QVERIFY(WriteBytes("f.txt", "x\r\n"));
    LineReader reader("f.txt");
    QCOMPARE(reader.readLine(), "x");
    QVERIFY(reader.atEnd());
    QCOMPARE(reader.readLine(), "");
    QCOMPARE(reader.readLine(), "");
    QVERIFY(reader.atEnd());
    // Reads past the end count too: one real line and two empty ones make 3.
    QCOMPARE(reader.lineNumber(), 3);
}

void TestTextFiles::linesLongerThanABlock() {
    std::mt19937 random(7);
    // The line runs on beyond three full blocks. It must hold no CR or Ctrl-Z, as either would end
    // it early.
    const std::string longLine = RandomLineText(random, 3 * LineReader::kBlockSize + 17);
    QVERIFY(WriteBytes("f.txt", QByteArray::fromStdString(longLine + "\r\nend\r\n")));
    const QList<QByteArray> lines = readAllLines("f.txt", LineReader::kBlockSize);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0] == QByteArray::fromStdString(longLine));
    QCOMPARE(lines[1], "end");
}

void TestTextFiles::manyLinesAcrossBlocks() {
    std::mt19937 random(11);
    QList<QByteArray> expected;
    QByteArray bytes;
    for (int i = 0; i < 4000; ++i) {
        std::string line = RandomLineText(random, random() % 2000);
        // After a lone CR, a leading LF would be taken as part of the line end.
        if (i % 2 == 0 && !line.empty() && line[0] == '\n') line[0] = 'x';
        expected << QByteArray::fromStdString(line);
        // Odd lines end with a lone CR, so it is the even line after them that must not start with
        // LF: "a\r" followed by "\nb" would read back as "a" and "b".
        bytes += expected.back() + (i % 2 ? "\r" : "\r\n");
    }
    QVERIFY(WriteBytes("f.txt", bytes));
    QVERIFY(readAllLines("f.txt", 4096) == expected);
    QVERIFY(readAllLines("f.txt", LineReader::kBlockSize) == expected);
}

void TestTextFiles::writesCrLfAfterEveryLine() {
    {
        SafeFileWriter writer("f.txt");
        writer.writeLine("ID:MATX;");
        writer.write("a");
        writer.write("\xe4");
        writer.endLine();
        writer.writeLine("");
        writer.commit();
    }
    QCOMPARE(ReadBytes("f.txt"), "ID:MATX;\r\na\xe4\r\n\r\n");
}

void TestTextFiles::reservedRoomAcrossFlushes() {
    QByteArray expected;
    {
        SafeFileWriter writer("f.txt", 16);
        for (int i = 0; i < 50; ++i) {
            const std::string line(std::size_t(i), char('a' + i % 26));
            // The room covers the text and its CR LF, from 2 up to 51 bytes, so from i = 15 on it
            // exceeds the 16 passed to the writer. advance() takes the end of what was filled in,
            // and must come before the next write.
            char* out = writer.reserve(line.size() + 2);
            out = std::copy(line.begin(), line.end(), out);
            *out++ = '\r';
            *out++ = '\n';
            writer.advance(out);
            writer.writeLine("-");
            expected += QByteArray::fromStdString(line) + "\r\n-\r\n";
        }
        writer.commit();
    }
    QCOMPARE(ReadBytes("f.txt"), expected);
}

void TestTextFiles::targetKeepsOldContentUntilCommit() {
    QVERIFY(WriteBytes("f.txt", "old\r\n"));
    SafeFileWriter writer("f.txt", 16);
    for (int i = 0; i < 100; ++i) writer.writeLine("new content");
    // 1300 bytes have been written by now, far more than 16, yet the target must be untouched.
    QCOMPARE(ReadBytes("f.txt"), "old\r\n");
    writer.commit();
    QCOMPARE(ReadBytes("f.txt"), QByteArray("new content\r\n").repeated(100));
    QCOMPARE(folderEntries("."), QStringList{"f.txt"});
}

void TestTextFiles::withoutCommitNothingChanges() {
    QVERIFY(WriteBytes("f.txt", "old\r\n"));
    {
        // The inner scope destroys the writer without a commit, so the checks below see what its
        // destructor leaves behind.
        SafeFileWriter writer("f.txt", 16);
        for (int i = 0; i < 100; ++i) writer.writeLine("new content");
    }
    QCOMPARE(ReadBytes("f.txt"), "old\r\n");
    QCOMPARE(folderEntries("."), QStringList{"f.txt"});
}

void TestTextFiles::replacedFileKeepsItsPermissions() {
    QVERIFY(WriteBytes("f.txt", "old\r\n"));
    QCOMPARE(::chmod("f.txt", 0640), 0);
    SafeFileWriter writer("f.txt");
    writer.writeLine("new");
    writer.commit();
    struct stat info;
    QCOMPARE(::stat("f.txt", &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    QCOMPARE(info.st_mode & 07777, mode_t(0640));
}

void TestTextFiles::newFileIsNeverOpenToMoreThanTheOld() {
    QVERIFY(WriteBytes("f.txt", "secret\r\n"));
    QCOMPARE(::chmod("f.txt", 0600), 0);
    // Under this umask a file created with 0666 would get 0644, so 0600 has to come from the old
    // file. The umask belongs to the whole process and is put back before any check can leave the
    // function early.
    const mode_t umaskBefore = ::umask(022);
    SafeFileWriter writer("f.txt");
    ::umask(umaskBefore);
    writer.writeLine("new secret");
    // Looked at before commit(): the one other entry is the file holding the unfinished content.
    QStringList others = folderEntries(".");
    others.removeOne("f.txt");
    QCOMPARE(others.size(), 1);
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(others[0]).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
}

void TestTextFiles::inPlaceWriteKeepsTheOldContentBeside_data() {
    QTest::addColumn<bool>("commit");
    QTest::newRow("committed") << true;
    QTest::newRow("given up") << false;
}

void TestTextFiles::inPlaceWriteKeepsTheOldContentBeside() {
    QFETCH(bool, commit);
    // The old content is 250 bytes and the new 1300, so giving up must also shorten the file
    // again, not just overwrite its start.
    const QByteArray old = QByteArray("old\r\n").repeated(50);
    const QByteArray fresh = QByteArray("new content\r\n").repeated(100);
    QVERIFY(WriteBytes("f.txt", old));
    // With a second hard link, renaming a new file over f.txt would leave g.txt with the old
    // content. Both names must keep showing the same file.
    QCOMPARE(::link("f.txt", "g.txt"), 0);
    struct stat before;
    QCOMPARE(::stat("f.txt", &before), 0);
    {
        SafeFileWriter writer("f.txt", 16);
        for (int i = 0; i < 100; ++i) writer.writeLine("new content");
        // Some of the new content is in the file by now: a crash here would leave
        // the old content in a copy beside it.
        QStringList others = folderEntries(".");
        others.removeOne("f.txt");
        others.removeOne("g.txt");
        QCOMPARE(others.size(), 1);
        QCOMPARE(ReadBytes(others[0]), old);
        if (commit) writer.commit();
    }
    QCOMPARE(ReadBytes("f.txt"), commit ? fresh : old);
    QCOMPARE(ReadBytes("g.txt"), commit ? fresh : old);
    struct stat after;
    QCOMPARE(::stat("f.txt", &after), 0);
    // An unchanged inode number shows that the file itself was rewritten, not replaced.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(folderEntries("."), (QStringList{"f.txt", "g.txt"}));
}

QTEST_GUILESS_MAIN(TestTextFiles)
#include "tst_textfiles.moc"
