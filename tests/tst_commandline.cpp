/*
 * Checks the command line at two levels. parsing() feeds table rows to ParseCommandLine inside the
 * test process, while program() and convertsWithoutADisplay() go through runProgram(), which
 * starts the real executable and collects its exit status and both output streams. The expected
 * German texts kUsage and kNoDisplay, with wrongUse() built on the first, serve both levels, so a
 * changed message has to be changed here once. Around each test and data row, init() and cleanup()
 * renew and drop the scratch directory.
 */
#include <QDir>
#include <QProcess>
#include <QTest>

#include "FileBytes.h"
#include "ScratchDirectory.h"
#include "forms/CommandLine.h"

// The command line: what it asks for, read without a window, and the program
// itself started with it, with and without a display.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void parsing_data();
    void parsing();
    void helpNamesEveryCommand();
    void program_data();
    void program();
    void convertsWithoutADisplay();

private:
    std::unique_ptr<ScratchDirectory> dir;
};

namespace {

using Action = CommandLine::Action;

// Compared character for character, line breaks included. helpNamesEveryCommand() cuts the last
// line off by its length, so that line and the literal there must change together.
const QString kUsage = QStringLiteral(
    "Aufruf: kantrel [DATEI]\n"
    "       kantrel --convert EINGABE AUSGABE [--list] [--edges]\n"
    "       kantrel --analyse EINGABE AUSGABE.csv\n"
    "       kantrel --path EINGABE VON NACH\n"
    "       kantrel --help | --version\n"
    "Mehr mit: kantrel --help\n");

// The whole error text for a misuse: prefix, the given sentence, a line break, then the usage.
QString wrongUse(const QString& line) {
    return QStringLiteral("kantrel: ") + line + u'\n' + kUsage;
}

const QString kNoDisplay = QStringLiteral(
    "kantrel: Das Fenster braucht eine grafische Arbeitsumgebung (X11 oder Wayland), hier ist "
    "keine. Ohne Fenster gehen: kantrel --help\n");

// The program as a desktop-less shell starts it: no display, no platform.
QProcessEnvironment withoutDisplay() {
    // Starts from the full environment, because the child may still need the rest of it, such as
    // library paths. QT_QPA_PLATFORM goes too: left set, it would choose a platform for the child
    // and the missing display would not show.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(variable));
    return environment;
}

// The status holds the exit code, or a negative mark: -1 if the run did not finish, -2 if it
// crashed. Neither equals a status the tests expect, so both fail the comparison.
struct Finished {
    int status = -1;
    QString output, error;
};

Finished runProgram(const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(withoutDisplay());
    process.start(QStringLiteral(KANTREL_PROGRAM), arguments);
    // Also false when the program could not be started. If it is still running after 60 seconds,
    // the QProcess destructor kills it on return.
    if (!process.waitForFinished(60'000)) return {};
    // After a crash exitCode() means nothing, so the exit status is asked first.
    const int status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    return {status, QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace

// Qt Test calls this before every data row too, so no row sees files written by another.
void TestCommandLine::init() {
    QVERIFY(RenewScratchDirectory(dir));
}

void TestCommandLine::cleanup() {
    dir.reset();
}

void TestCommandLine::parsing_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("display");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("startFile");
    // The expected positional arguments followed by the options, joined into one list just as
    // parsing() joins them.
    QTest::addColumn<QStringList>("commandArguments");  // and then its options
    // The enum travels as int, which a test column can hold and print without registering a type.
    const int window = int(Action::Window);
    const int command = int(Action::Command);
    const int exit = int(Action::Exit);
    QTest::newRow("window") << QStringList{} << true << window << 0 << ""
                            << "" << QStringList{};
    QTest::newRow("start file") << QStringList{"Data/a.graphml"} << true << window << 0 << ""
                                << "Data/a.graphml" << QStringList{};
    QTest::newRow("start file after --")
        << QStringList{"--", "--a.txt"} << true << window << 0 << ""
        << "--a.txt" << QStringList{};
    // Qt's own options go on to the window.
    QTest::newRow("Qt's options") << QStringList{"-style", "fusion", "a.txt", "-session", "1a2b"}
                                  << true << window << 0 << ""
                                  << "a.txt" << QStringList{};
    // A platform named by hand is enough for a window, even though the display column is false.
    QTest::newRow("a platform given")
        << QStringList{"-platform", "offscreen"} << false << window << 0 << ""
        << "" << QStringList{};
    QTest::newRow("two files") << QStringList{"a.txt", "b.txt"} << true << exit << 2
                               << wrongUse("Es kann nur eine Datei auf einmal geöffnet werden.")
                               << "" << QStringList{};
    // Status 1 stands for a missing display, 2 for a wrong call.
    QTest::newRow("no display") << QStringList{"a.txt"} << false << exit << 1 << kNoDisplay << ""
                                << QStringList{};
    QTest::newRow("help without a display") << QStringList{"--help"} << false << exit << 0 << ""
                                            << "" << QStringList{};
    QTest::newRow("unknown option")
        << QStringList{"--hilfe"} << true << exit << 2 << wrongUse("Unbekannte Option „--hilfe“.")
        << "" << QStringList{};
    QTest::newRow("unknown word with one dash")
        << QStringList{"-hilfe"} << true << exit << 2 << wrongUse("Unbekannte Option „-hilfe“.")
        << "" << QStringList{};
    // There is no display here either, yet the wrong option is what gets reported, with status 2
    // instead of 1.
    QTest::newRow("unknown short option")
        << QStringList{"-x", "a.txt"} << false << exit << 2 << wrongUse("Unbekannte Option „-x“.")
        << "" << QStringList{};
    QTest::newRow("convert") << QStringList{"--convert", "a.csv", "b.txt"} << false << command << 0
                             << ""
                             << "" << QStringList{"a.csv", "b.txt"};
    // Files keep their typed order around the options: a.csv, then b.csv. The options do not:
    // --edges is typed before --list, but list is expected first.
    QTest::newRow("options anywhere")
        << QStringList{"--edges", "a.csv", "--convert", "b.csv", "--list"} << false << command << 0
        << ""
        << "" << QStringList{"a.csv", "b.csv", "list", "edges"};
    // A command with too few files answers with its own usage line only, so wrongUse() does not
    // fit here.
    QTest::newRow("convert one file")
        << QStringList{"--convert", "a.csv"} << true << exit << 2
        << "kantrel: Aufruf: kantrel --convert EINGABE AUSGABE [--list] [--edges].\n"
        << "" << QStringList{};
    QTest::newRow("an option without its command")
        << QStringList{"--edges", "a.csv"} << true << exit << 2
        << wrongUse("--edges gilt nur mit einem Befehl wie --convert.") << "" << QStringList{};
}

void TestCommandLine::parsing() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, display);
    QFETCH(int, action);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(QString, startFile);
    QFETCH(QStringList, commandArguments);
    // The program's name goes first, as in argv; the rows leave it out.
    const CommandLine line = ParseCommandLine(QStringList{"kantrel"} + arguments, display);
    QCOMPARE(int(line.action), action);
    QCOMPARE(line.exit.error, error);
    QCOMPARE(line.exit.status, status);
    QCOMPARE(line.startFile, startFile);
    QCOMPARE(line.input.arguments + line.input.options, commandArguments);
    // The command pointer must be set exactly when the action is Command, and null for a window or
    // an exit.
    QCOMPARE(line.command != nullptr, action == int(Action::Command));
    // Holds because each row expecting a command uses --convert. A row for another command needs
    // its name as a column.
    if (line.command) QCOMPARE(line.command->name, QStringLiteral("convert"));
}

void TestCommandLine::helpNamesEveryCommand() {
    const CommandLine line = ParseCommandLine({"kantrel", "-h"}, false);
    QCOMPARE(line.exit.output, CommandLineHelp());
    const QString help = CommandLineHelp();
    // The help must open with the usage text, minus the closing line that points to the help
    // itself.
    QVERIFY2(help.startsWith(kUsage.chopped(QStringLiteral("Mehr mit: kantrel --help\n").size())),
             qPrintable(help));
    // The line break and two spaces before, and the space after, make sure the name heads an entry
    // of its own; a mention in the usage lines would not match.
    for (const char* named :
         {"--convert EINGABE AUSGABE", "--list", "--edges", "-h, --help", "-v, --version", "DATEI"})
        QVERIFY2(help.contains(QStringLiteral("\n  ") + QLatin1String(named) + u' '), named);
    // Every line fits a terminal of 80 columns.
    for (const QStringView shown : QStringView(help).split(u'\n'))
        QVERIFY2(shown.size() < 80, qPrintable(shown.toString()));
}

void TestCommandLine::program_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    // Only the beginning of the output is compared, so the help may grow. An empty value is
    // stricter: nothing at all may be printed.
    QTest::addColumn<QString>("outputStart");
    QTest::addColumn<QString>("error");
    QTest::newRow("help") << QStringList{"--help"} << 0 << "Aufruf: kantrel [DATEI]\n"
                          << "";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "Kantrel 1.0.0\n"
                             << "";
    QTest::newRow("unknown option")
        << QStringList{"--hilfe"} << 2 << "" << wrongUse("Unbekannte Option „--hilfe“.");
    // Not Qt's abort for a missing platform.
    QTest::newRow("window without a display") << QStringList{} << 1 << "" << kNoDisplay;
    QTest::newRow("file without a display") << QStringList{"Data/a.txt"} << 1 << "" << kNoDisplay;
}

void TestCommandLine::program() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, outputStart);
    QFETCH(QString, error);
    const Finished finished = runProgram(arguments);
    // The error text is compared before the status, so a failing run shows its message first.
    QCOMPARE(finished.error, error);
    QCOMPARE(finished.status, status);
    if (outputStart.isEmpty())
        QCOMPARE(finished.output, QString());
    else
        QVERIFY2(finished.output.startsWith(outputStart), qPrintable(finished.output));
}

void TestCommandLine::convertsWithoutADisplay() {
    // A CSV matrix straight to the edge list: --edges names what is written.
    QVERIFY(WriteBytes(QStringLiteral("Data/m.csv"), ";A;B\nA;0;5\nB;-2;0\n"));
    // The child inherits the test's working directory, so the relative paths mean the same files
    // in both processes.
    const Finished finished = runProgram({"--convert", "Data/m.csv", "Data/e.csv", "--edges"});
    QCOMPARE(finished.error, QString());
    QCOMPARE(finished.status, 0);
    // Row names become sources and column names targets: row A holds 5 under B, giving A;B;5. The
    // zeros on the diagonal give no edge. Bytes are compared, so line endings count as well.
    QCOMPARE(ReadBytes(QStringLiteral("Data/e.csv")),
             QByteArray("Source;Target;Weight\nA;B;5\nB;A;-2\n"));
}

// Creates a QCoreApplication, so the test itself runs without a display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
