/*
 * Starts the program anew for each test, opens the graph window and has it print or save a PDF,
 * then examines the file with pdfinfo, pdftotext and pdftoppm, which have to be installed. init
 * replaces the print dialog with a function that directs the printer into a PDF file, savePdf does
 * the same for the file dialog with a chosen name, and cleanup puts the earlier functions back.
 * Counters record how often each dialog was asked for, and the box recorder collects the messages
 * and answers the questions.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>

#include "FaultyFileSystem.h"
#include "FileBytes.h"
#include "GuiHelpers.h"
#include "HelperChecks.h"
#include "RunningProgram.h"
#include "document/MatrixOverview.h"
#include "document/MatrixStatistics.h"
#include "forms/GraphWindow.h"
#include "forms/UKantrel.h"
#include "forms/UPWFrame.h"
#include "forms/USchutzForm.h"
#include "toolkit/DrawingView.h"
#include "toolkit/FileDialog.h"
#include "toolkit/PasswordField.h"
#include "toolkit/SpinField.h"
#include "toolkit/StringGrid.h"
#include "toolkit/ViewPrinting.h"

// Registers the enum with Qt's meta types, without which it could not be a column of test data.
Q_DECLARE_METATYPE(FaultyFileSystem::Call)

namespace {

// What a poppler tool prints, or nothing when it fails.
std::optional<QString> popplerOutput(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    // A tool that is not installed ends up here too: waitForFinished returns false when the
    // process never started, as it does after 60 seconds without an end.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The number as text, taken from the line that starts with the six characters "Pages:"; empty when
// pdfinfo fails, so a comparison with "1" fails as well.
QString pageCount(const QString& pdf) {
    const QString info = popplerOutput(QStringLiteral("pdfinfo"), {pdf}).value_or(QString());
    for (const QString& line : info.split(u'\n'))
        if (line.startsWith(u"Pages:")) return line.mid(6).trimmed();
    return QString();
}

// The text of the PDF with its lines joined by spaces.
QString textOf(const QString& pdf) {
    return popplerOutput(QStringLiteral("pdftotext"),
                         {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
        .value_or(QString())
        .simplified();
}

// The page of pdf rendered at dpi, only the part within pixels.
QImage pagePart(const QString& pdf, int dpi, const QRect& pixels) {
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("seite"));
    // With -singlefile the tool writes the first page to the prefix plus .png, without a page
    // number in the name, which is what the last line loads.
    if (!popplerOutput(
            QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
             QStringLiteral("-singlefile"), QStringLiteral("-x"), QString::number(pixels.x()),
             QStringLiteral("-y"), QString::number(pixels.y()), QStringLiteral("-W"),
             QString::number(pixels.width()), QStringLiteral("-H"),
             QString::number(pixels.height()), pdf, prefix}))
        return QImage();
    return QImage(prefix + QStringLiteral(".png"));
}

// The middle of a value cell (node numbers from 1) of an overview of n nodes on an
// A4 page at dpi: the page has margins of 15 mm, the matrix takes the width
// between them.
QPoint cellOnPage(QPoint cell, int n, int dpi) {
    // An inch has 25.4 mm. Column 2, row 1 of 4 nodes at 50 dpi: 15 + 180 * 1.5 / 4 = 82.5 mm
    // gives pixel 162 across, and 15 + 180 * 0.5 / 4 = 37.5 mm gives pixel 73 down.
    const auto pixelsOf = [dpi](double mm) { return int(mm / 25.4 * dpi); };
    const double side = 210 - 2 * 15;
    return QPoint(pixelsOf(15 + side * (cell.x() - 0.5) / n),
                  pixelsOf(15 + side * (cell.y() - 0.5) / n));
}

// White and grey have equal parts of red, green and blue and so do not count.
bool reddish(QRgb pixel) {
    return qRed(pixel) > qGreen(pixel) + 40 && qRed(pixel) > qBlue(pixel) + 40;
}

}  // namespace

// "Drucken…" and "Speichern als PDF…" of the graph window, through the real keys
// and buttons, with the print dialog and the file dialog answered: the pages are
// read back with poppler's tools.
class TestPrinting : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void ctrlPPrintsTheViewInFront_data();
    void ctrlPPrintsTheViewInFront();
    void cancelledPrintDialogPrintsNothing();
    void savesAsPdfAskingBeforeReplacing_data();
    void savesAsPdfAskingBeforeReplacing();
    void failingPdfWriteKeepsTheOldFile_data();
    void failingPdfWriteKeepsTheOldFile();
    void loneWeightShowsOnAPrinted9999Overview();
    void overviewPageShowsTheColoursOfTheScreen_data();
    void overviewPageShowsTheColoursOfTheScreen();
    void commandsDoNothingUnderTheLock();

private:
    ProgramPerTest program{ProgramPerTest::Directory::Scratch};
    // Set from program in init and used until cleanup stops it; the next test gets new ones.
    TKantrel* w = nullptr;
    GraphWindow* graph = nullptr;
    BoxRecorder* boxes = nullptr;
    std::unique_ptr<QTemporaryDir> out;
    int printerAsked = 0;
    int fileDialogs = 0;
    bool printerAnswer = true;
    QString pdfPath;
    PrinterPresenter previousPrinter;
    FileDialogPresenter previousFileDialog;

    StringGrid* grid() const { return w->SGMatrix; }
    // The helpers return false after a failed check, which would not end the test by itself;
    // callers wrap them in QVERIFY so that it does.
    [[nodiscard]] bool newMatrix(int nodes);
    [[nodiscard]] bool openGraph(int tab);
    [[nodiscard]] bool savePdf(const QString& chosen);
    QString path(const QString& name) const { return out->filePath(name); }
};

void TestPrinting::init() {
    // A new directory for each data row, so the tests that list its files find those of their own
    // row alone.
    out = std::make_unique<QTemporaryDir>();
    QVERIFY(out->isValid());
    QVERIFY(program.start());
    w = program.window();
    graph = w->graphWindow();
    boxes = program.boxes();
    printerAsked = fileDialogs = 0;
    printerAnswer = true;
    pdfPath = path(QStringLiteral("gedruckt.pdf"));
    // Sets the output file even when the answer is no, so a window that ignored the answer would
    // leave a file at pdfPath. The function refers to this object, and cleanup takes it out again.
    previousPrinter = SetPrinterPresenter([this](QPrinter& printer) {
        ++printerAsked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfPath);
        return printerAnswer;
    });
}

void TestPrinting::cleanup() {
    SetPrinterPresenter(previousPrinter);
    SetFileDialogPresenter(previousFileDialog);
    program.stop();
    out.reset();
}

bool TestPrinting::newMatrix(int nodes) {
    w->SEKnoten->setValue(nodes);
    Click(w->BAkzeptieren);
    HELPER_COMPARE(grid()->cells().valueCols(), nodes);
    return true;
}

bool TestPrinting::openGraph(int tab) {
    grid()->setFocus();
    QTest::keyClick(grid(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    HELPER_VERIFY(graph->isVisible());
    HELPER_VERIFY(QTest::qWaitForWindowExposed(graph));
    graph->tabs()->setCurrentIndex(tab);
    graph->activateWindow();
    HELPER_VERIFY(QTest::qWaitForWindowActive(graph));
    // The drawing is laid out and rendered in the background; printing before that is finished
    // would not show the picture the tests expect. The overview needs no such wait.
    if (graph->tabs()->currentWidget() == graph->drawing()) {
        DrawingView* view = graph->drawing();
        HELPER_VERIFY(QTest::qWaitFor(
            [view] { return view->drawing() && !view->layoutPending() && !view->rendering(); },
            20000));
    }
    return true;
}

// Saves the shown view under the chosen name. Returning true says that the button was clicked, not
// that a file exists. Call it once per test: a second call would overwrite previousFileDialog with
// the function set by the first.
bool TestPrinting::savePdf(const QString& chosen) {
    previousFileDialog = SetFileDialogPresenter(
        [this, chosen](FileDialogMode mode, const QString& caption, const QString&,
                       const QStringList& filters) -> std::optional<FileChoice> {
            ++fileDialogs;
            // A dialog of another kind or title is answered like a cancelled one, and the test
            // then fails because its file is missing.
            if (mode != FileDialogMode::Save || caption != QStringLiteral("Speichern als PDF"))
                return std::nullopt;
            return FileChoice{path(chosen), filters.value(0)};
        });
    Click(graph->findChild<QWidget*>(QStringLiteral("SavePdfButton")));
    return true;
}

void TestPrinting::ctrlPPrintsTheViewInFront_data() {
    QTest::addColumn<int>("tab");
    QTest::newRow("overview") << 0;
    QTest::newRow("drawing") << 1;
}

void TestPrinting::ctrlPPrintsTheViewInFront() {
    QFETCH(int, tab);
    QVERIFY(newMatrix(4));
    const GridCells& cells = grid()->cells();
    // Row 1, column 2 in node numbers, and below it row 3, column 4: two weights, hence the two
    // edges expected in the counts.
    grid()->setCell(cells.fixedCols() + 1, cells.fixedRows(), QStringLiteral("7"));
    grid()->setCell(cells.fixedCols() + 3, cells.fixedRows() + 2, QStringLiteral("-3"));
    // Opens on the other view, so that the click on the tab really has to change it.
    QVERIFY(openGraph(1 - tab));
    // The user picks the view with the mouse and presses the key where the focus is.
    QTabBar* tabs = graph->tabs()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
    QCOMPARE(graph->tabs()->currentIndex(), tab);
    if (tab == 1) {
        DrawingView* view = graph->drawing();
        QTRY_VERIFY_WITH_TIMEOUT(view->drawing() && !view->layoutPending() && !view->rendering(),
                                 20000);
    }
    const QString counts = CountsText(graph->statistics().counts());
    QVERIFY2(counts.contains(QStringLiteral("2 Kanten")), qPrintable(counts));
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == graph);
    // Sent to the widget that has the focus after the click, so the shortcut must work from there
    // and not just from the window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(printerAsked, 1);
    // The same page as a PDF file.
    QVERIFY(savePdf(QStringLiteral("graph")));
    QCOMPARE(boxes->texts(), QStringList());
    for (const QString& file : {pdfPath, path(QStringLiteral("graph.pdf"))}) {
        QCOMPARE(pageCount(file), QStringLiteral("1"));
        // Both ways have to put the counts and the status line on the page as text that can be
        // searched.
        const QString text = textOf(file);
        QVERIFY2(text.contains(counts) && text.contains(graph->statusText()), qPrintable(text));
        // The drawing's node names as text, not as a picture of them.
        if (tab == 1)
            QVERIFY2(text.contains(cells.text(0, cells.fixedRows() + 1)), qPrintable(text));
    }
}

void TestPrinting::cancelledPrintDialogPrintsNothing() {
    QVERIFY(openGraph(0));
    printerAnswer = false;
    Click(graph->findChild<QWidget*>(QStringLiteral("PrintButton")));
    QCOMPARE(printerAsked, 1);
    QVERIFY(!QFile::exists(pdfPath));
    QCOMPARE(boxes->texts(), QStringList());
}

void TestPrinting::savesAsPdfAskingBeforeReplacing_data() {
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<bool>("written");
    QTest::newRow("new file") << false << true << true;
    QTest::newRow("existing file, replaced") << true << true << true;
    QTest::newRow("existing file, kept") << true << false << false;
}

void TestPrinting::savesAsPdfAskingBeforeReplacing() {
    QFETCH(bool, existing);
    QFETCH(bool, replace);
    QFETCH(bool, written);
    const QString file = path(QStringLiteral("graph.pdf"));
    if (existing) QVERIFY(WriteBytes(file, "alt"));
    QVERIFY(openGraph(0));
    // Has to be set before savePdf, because the question appears while the button is being
    // clicked.
    boxes->answer = replace;
    // The name without its extension gets it.
    QVERIFY(savePdf(QStringLiteral("graph")));
    QCOMPARE(fileDialogs, 1);
    QCOMPARE(boxes->texts(),
             existing ? QStringList{"Die Datei „graph.pdf“ gibt es schon. Soll sie ersetzt werden?"}
                      : QStringList());
    if (!written) {
        QCOMPARE(ReadBytes(file), QByteArray("alt"));
        return;
    }
    QVERIFY(ReadBytes(file).startsWith("%PDF-"));
    QCOMPARE(pageCount(file), QStringLiteral("1"));
    QVERIFY(textOf(file).contains(CountsText(graph->statistics().counts())));
    // Hidden files are listed too, so a temporary file left beside the finished PDF would be
    // found.
    QCOMPARE(QDir(out->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"graph.pdf"});
}

void TestPrinting::failingPdfWriteKeepsTheOldFile_data() {
    using Call = FaultyFileSystem::Call;
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<int>("bytesBeforeFailure");
    QTest::addColumn<QString>("error");
    // The first 500 bytes go through before the disk is full, so the failure comes when part of
    // the PDF is already written.
    QTest::newRow("disk full midway") << Call::Write << ENOSPC << 500 << "Zu wenig Speicherplatz.";
    QTest::newRow("flush to disk") << Call::Fsync << EIO << 0 << "E/A-Fehler 5.";
    QTest::newRow("put in place") << Call::Rename << EIO << 0 << "E/A-Fehler 5.";
}

void TestPrinting::failingPdfWriteKeepsTheOldFile() {
    QFETCH(FaultyFileSystem::Call, call);
    QFETCH(int, errorCode);
    QFETCH(int, bytesBeforeFailure);
    QFETCH(QString, error);
    const QString file = path(QStringLiteral("alt.pdf"));
    QVERIFY(WriteBytes(file, "alter Inhalt"));
    QVERIFY(openGraph(0));
    FaultyFileSystem faulty(call, errorCode, std::size_t(bytesBeforeFailure));
    {
        // The faults apply within this block alone; the checks after it read the directory with
        // the usual file system again.
        FileSystemInPlace inPlace(faulty);
        QVERIFY(savePdf(QStringLiteral("alt.pdf")));
    }
    QCOMPARE(boxes->texts(),
             (QStringList{"Die Datei „alt.pdf“ gibt es schon. Soll sie ersetzt werden?", error}));
    // The comparison above has proved that there are two boxes, so index 1 exists.
    QCOMPARE(boxes->boxes[1].kind, BoxKind::Error);
    QCOMPARE(ReadBytes(file), QByteArray("alter Inhalt"));
    QCOMPARE(QDir(out->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"alt.pdf"});
}

void TestPrinting::loneWeightShowsOnAPrinted9999Overview() {
    // One weight among 99,980,001 cells: the page must still show it where it is.
    const int row = 5000, col = 7000;
    QVERIFY(newMatrix(9999));
    const GridCells& cells = grid()->cells();
    grid()->setCell(cells.fixedCols() + col - 1, cells.fixedRows() + row - 1, QStringLiteral("1"));
    QVERIFY(openGraph(0));
    // Counted between events.
    QTRY_VERIFY(graph->statusText().contains(QStringLiteral("1 Kante")));
    QVERIFY(savePdf(QStringLiteral("gross.pdf")));
    QCOMPARE(boxes->texts(), QStringList());
    const QString file = path(QStringLiteral("gross.pdf"));
    QCOMPARE(pageCount(file), QStringLiteral("1"));
    // At 300 dpi the 180 mm of the matrix are about 2126 pixels for 9999 columns, so nearly five
    // cells share a pixel in each direction and one weight could easily vanish in the average.
    const int dpi = 300;
    const QPoint expected = cellOnPage(QPoint(col, row), 9999, dpi);
    // 2 / 25.4 * 300 is cut to 23 pixels, so the part examined is a square of 46 pixels around the
    // expected place, which is about pixel 1665 across and 1240 down.
    const int reach = int(2 / 25.4 * dpi);  // 2 mm
    const QImage page =
        pagePart(file, dpi, QRect(expected - QPoint(reach, reach), QSize(2 * reach, 2 * reach)));
    QVERIFY(!page.isNull());
    int coloured = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) coloured += reddish(page.pixel(x, y)) ? 1 : 0;
    QVERIFY2(coloured > 0, "the weight is not on the page where it belongs");
}

void TestPrinting::overviewPageShowsTheColoursOfTheScreen_data() {
    QTest::addColumn<bool>("density");
    QTest::newRow("by the strongest weight") << false;
    QTest::newRow("by density") << true;
}

void TestPrinting::overviewPageShowsTheColoursOfTheScreen() {
    QFETCH(bool, density);
    QVERIFY(newMatrix(4));
    const GridCells& cells = grid()->cells();
    grid()->setCell(cells.fixedCols() + 1, cells.fixedRows(), QStringLiteral("8"));
    grid()->setCell(cells.fixedCols() + 3, cells.fixedRows() + 2, QStringLiteral("-4"));
    QVERIFY(openGraph(0));
    if (density) {
        // "Farbe nach" set to "Dichte" with the keyboard.
        auto* choice = graph->findChild<QComboBox*>(QStringLiteral("OverviewColorBy"));
        QVERIFY(choice);
        choice->setFocus();
        // One step down is enough if the entry follows the current one; the text is compared next
        // to make sure.
        QTest::keyClick(choice, Qt::Key_Down);
        QCOMPARE(choice->currentText(), QStringLiteral("Dichte"));
    }
    QVERIFY(savePdf(QStringLiteral("farben.pdf")));
    QCOMPARE(boxes->texts(), QStringList());
    const QString file = path(QStringLiteral("farben.pdf"));
    const int dpi = 50;
    // The whole A4 page, 413 by 584 pixels. A cell of the 4 by 4 matrix is about 88 pixels wide,
    // so its middle is far from the edges.
    const QImage page =
        pagePart(file, dpi, QRect(0, 0, int(210 / 25.4 * dpi), int(297 / 25.4 * dpi)));
    QVERIFY(!page.isNull());
    // Asks the overview's own colour functions for a block that stands for a single cell: nonZero
    // becomes 1 or 0, and 8 is the strongest weight in this matrix.
    const auto colourOf = [density](int weight) {
        MatrixOverview::Block block;
        block.strongest = weight;
        block.nonZero = weight != 0;
        return QColor::fromRgb(density ? MatrixOverview::densityColor(block, 1)
                                       : MatrixOverview::color(block, 8));
    };
    // Column and row in node numbers from 1: the two weights set above and two empty cells.
    const struct {
        QPoint cell;
        int weight;
    } cases[] = {{{2, 1}, 8}, {{4, 3}, -4}, {{1, 1}, 0}, {{3, 4}, 0}};
    for (const auto& c : cases) {
        const QColor shown = page.pixelColor(cellOnPage(c.cell, 4, dpi));
        const QColor wanted = colourOf(c.weight);
        // Two steps per colour channel are allowed for rounding on the way through the PDF and its
        // rendering.
        QVERIFY2(std::abs(shown.red() - wanted.red()) <= 2 &&
                     std::abs(shown.green() - wanted.green()) <= 2 &&
                     std::abs(shown.blue() - wanted.blue()) <= 2,
                 qPrintable(QStringLiteral("cell %1,%2: %3 instead of %4")
                                .arg(c.cell.x())
                                .arg(c.cell.y())
                                .arg(shown.name(), wanted.name())));
    }
}

void TestPrinting::commandsDoNothingUnderTheLock() {
    // Opened before locking, so that the lock has a visible graph window to hide.
    QVERIFY(openGraph(0));
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    Click(w->BSchutz);
    // The keys typed next go where the focus is, so the password field must have it first.
    QTRY_VERIFY(program->windows.schutzForm->SPW->hasFocus());
    TypeKeys(QStringLiteral("Geheim"));
    PressKey(Qt::Key_Return);
    QVERIFY(w->PWFrame1->isVisible());
    QVERIFY(!graph->isVisible());
    boxes->clear();
    // Unlike the function in savePdf, this one accepts whatever dialog is opened, so a command
    // that got through would be counted and could write a file.
    previousFileDialog =
        SetFileDialogPresenter([this](FileDialogMode, const QString&, const QString&,
                                      const QStringList&) -> std::optional<FileChoice> {
            ++fileDialogs;
            return FileChoice{path(QStringLiteral("gesperrt.pdf")), QString()};
        });
    // Neither the key, from wherever it is pressed, nor the commands themselves.
    QTest::keyClick(w->PWFrame1->PW, Qt::Key_P, Qt::ControlModifier);
    // Triggering the actions directly goes past the hidden buttons and shows that hiding the
    // window is not the one thing that stops the commands.
    for (const char* name : {"Print", "SavePdf"})
        graph->findChild<QAction*>(QString::fromLatin1(name))->trigger();
    QCOMPARE(printerAsked, 0);
    QCOMPARE(fileDialogs, 0);
    QCOMPARE(boxes->texts(), QStringList());
    QVERIFY(!QFile::exists(pdfPath));
}

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
