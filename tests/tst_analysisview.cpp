/*
 * Runs the graph window's analysis and the node orders of the weight grid against a freshly
 * started program for each test, driven by key presses and mouse clicks as a user would. The tests
 * share one layout: two header rows and columns come first, so node k sits in row and column k +
 * 2, and the cell (col,row) holds the weight from the row's node to the column's node. Analysis
 * tests fill the grid, open the tab with openAnalysis, pick a part with showPart and often wait
 * for full results with computeAll. Order tests stay in the grid and compare snapshots taken
 * before, after and after undo. Much of the work finishes between events, so checks poll wherever
 * a result arrives later.
 */
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <set>

#include "GraphCells.h"
#include "GuiHelpers.h"
#include "HelperChecks.h"
#include "RunningProgram.h"
#include "document/IntegerCells.h"
#include "document/changes/PermutationChange.h"
#include "forms/AnalysisView.h"
#include "forms/GraphWindow.h"
#include "forms/UKantrel.h"
#include "forms/UPWFrame.h"
#include "forms/USchutzForm.h"
#include "toolkit/DrawingView.h"
#include "toolkit/FileDialog.h"
#include "toolkit/GridHistory.h"
#include "toolkit/OverviewView.h"
#include "toolkit/PasswordField.h"
#include "toolkit/StringGrid.h"

// The tab "Analyse" of the graph window through the real controls: a path asked by
// name, the node table sorted, clicked, copied and exported, results that go out
// of date with an edit, a long computation cancelled, and the lock.
class TestAnalysisView : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init before and cleanup after each test function, and for a data-driven one
    // around each of its rows, so no test meets the grid another one left.
    void init();
    void cleanup();

    void pathByNameSelectsItsCells_data();
    void pathByNameSelectsItsCells();
    void sortedTableClickGoesToTheNode();
    void columnsFitTheirWidestTexts();
    void copyAndExportTheTable();
    void editMakesResultsStale();
    void longComputationShowsProgressAndCancels();
    void lockHidesTheTab();
    void orderingTheNodesIsOneUndoStep_data();
    void orderingTheNodesIsOneUndoStep();
    void undoOfALargeOrderComesBeforeTheNextInput_data();
    void undoOfALargeOrderComesBeforeTheNextInput();
    void undoWhileAnOrderIsAppliedKeepsTheWeightsWithTheirNodes();
    void overviewColoursByDensity();

private:
    ProgramPerTest program{ProgramPerTest::Directory::Same};
    // These three are fetched anew by init and not deleted here; they are valid only while the
    // program runs.
    TKantrel* w = nullptr;
    GraphWindow* graph = nullptr;
    AnalysisView* view = nullptr;

    StringGrid* grid() const { return w->SGMatrix; }
    // Finds a control below the analysis view by object name and type. findChild gives null when
    // either does not match, and callers use the result directly, so the name has to belong to an
    // object of exactly the type asked for or one derived from it.
    template <typename T>
    T* child(const char* name) const {
        return view->findChild<T*>(QString::fromLatin1(name));
    }
    // With the roads between German cities in the grid, or the grid as it is.
    [[nodiscard]] bool openAnalysis(bool withRoads = true);
    void showPart(const QString& caption);
    // Like openAnalysis it answers with a bool, because QVERIFY leaves by a plain return that only
    // a void function can have. The caller must wrap the call in QVERIFY, or the test would go on
    // after a failure.
    [[nodiscard]] bool computeAll();
};

namespace {

// Roads between German cities, both ways the same (km).
const QStringList kCities{"Berlin",   "Hamburg", "Hannover",  "Leipzig",
                          "Nürnberg", "München", "Frankfurt", "Insel"};
// Each road is listed once and entered in both directions, so 10 roads give 20 weights and every
// node's in and out values agree. Node 7, Insel, appears in none of them: it is the isolated node
// that the tests on missing ways, last places and components rely on.
std::vector<GraphWeight> roads() {
    const std::vector<std::tuple<int, int, int>> one{
        {0, 1, 289}, {0, 2, 286}, {0, 3, 190}, {1, 2, 151}, {2, 6, 352},
        {3, 4, 280}, {4, 5, 170}, {6, 4, 224}, {6, 5, 393}, {3, 6, 395}};
    std::vector<GraphWeight> weights;
    for (const auto& [a, b, km] : one) {
        weights.push_back({a, b, km});
        weights.push_back({b, a, km});
    }
    return weights;
}

}  // namespace

// QVERIFY leaves init at the first failure, before a null pointer could be followed in the next
// line.
void TestAnalysisView::init() {
    QVERIFY(program.start());
    w = program.window();
    graph = w->graphWindow();
    QVERIFY(graph);
    view = graph->analysis();
    QVERIFY(view);
}

void TestAnalysisView::cleanup() {
    program.stop();
}

bool TestAnalysisView::openAnalysis(bool withRoads) {
    // The cast is unchecked: the grid's cells must be an IntegerCells here. It has to happen
    // before the window opens, so that the analysis finds the roads in place.
    if (withRoads) FillGraphCells(static_cast<IntegerCells&>(grid()->cells()), kCities, roads());
    grid()->setFocus();
    // The shortcut is sent to the grid, which therefore gets the focus first.
    QTest::keyClick(grid(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    HELPER_VERIFY(QTest::qWaitForWindowExposed(graph));
    QTabBar* bar = graph->tabs()->tabBar();
    for (int i = 0; i < bar->count(); ++i)
        if (bar->tabText(i) == u"Analyse")
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    // Also fails if no tab carried the caption, since then nothing was clicked and the view stayed
    // hidden.
    HELPER_VERIFY(view->isVisible());
    return true;
}

// Clicks the inner tab with this caption. An unknown caption clicks nothing and reports nothing;
// the failure would show up later in the test.
void TestAnalysisView::showPart(const QString& caption) {
    QTabBar* bar = child<QTabWidget>("AnalysisParts")->tabBar();
    for (int i = 0; i < bar->count(); ++i)
        if (bar->tabText(i) == caption)
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
}

bool TestAnalysisView::computeAll() {
    // A widget has the focus only in an active window, so the window is activated and waited for
    // before the button can take F5.
    graph->activateWindow();
    HELPER_VERIFY(QTest::qWaitForWindowActive(graph));
    auto* button = child<QPushButton>("Recompute");
    button->setFocus();
    HELPER_TRY_VERIFY(button->hasFocus());
    QTest::keyClick(button, Qt::Key_F5);
    // Two waits, as the computation runs on while events are handled: first for the label to call
    // the results current, then for the view to come to rest.
    HELPER_TRY_COMPARE(child<QLabel>("AnalysisStatus")->text(), QStringLiteral("aktuell"));
    HELPER_TRY_VERIFY(!view->isBusy());
    // A table alone is not enough: after an edit it is renewed without new measures, so
    // hasMeasures is asked for too.
    HELPER_VERIFY(view->table() && view->table()->hasMeasures);
    return true;
}

// Each row gives both ends as typed, the index in the lengths box, the first line of the answer
// and the cells of the path in walking order.
void TestAnalysisView::pathByNameSelectsItsCells_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("lengths");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QList<QPoint>>("cells");  // grid coordinates

    // Berlin (0) to Leipzig (3), Nürnberg (4) and München (5): 190 + 280 + 170 = 640. The step 0
    // to 3 is column 3 + 2 and row 0 + 2, hence the point (5,2).
    QTest::newRow("by name, weights as lengths")
        << "Berlin"
        << "München" << 0 << "Länge 640 über 3 Kanten" << QList<QPoint>{{5, 2}, {6, 5}, {7, 6}};
    // Numbers count from 1, so "2" is Hamburg and "4" is Leipzig. With each edge counting 1 the
    // way through Berlin has length 2, whatever its kilometres.
    QTest::newRow("by number, every edge counts 1")
        << "2"
        << "4" << 1 << "Länge 2 über 2 Kanten" << QList<QPoint>{{2, 3}, {5, 2}};
    QTest::newRow("no way") << "München"
                            << "Insel" << 0 << "Kein Weg von 6 (München) nach 8 (Insel)"
                            << QList<QPoint>{};
    QTest::newRow("no such node") << "Rom"
                                  << "1" << 0 << "Kein Knoten „Rom“ im Graphen" << QList<QPoint>{};
}

void TestAnalysisView::pathByNameSelectsItsCells() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, lengths);
    QFETCH(QString, firstLine);
    QFETCH(QList<QPoint>, cells);
    QVERIFY(openAnalysis());
    // A known starting cell, on the diagonal and on none of the expected paths; the rows without a
    // path check that the grid stays there.
    grid()->setCurrentCell(3, 3);
    showPart(QStringLiteral("Weg"));
    for (auto [field, text] : {std::pair(child<QLineEdit>("PathFrom"), from),
                               std::pair(child<QLineEdit>("PathTo"), to)}) {
        field->setFocus();
        field->clear();
        // Key by key; a key of a German keyboard types the umlaut.
        for (const QChar ch : text) {
            // keyClick with a char handles ASCII keys only. Other characters, such as the ü of
            // München, are sent as a hand-made press and release that carry the text.
            if (ch.unicode() < 128) {
                QTest::keyClick(field, ch.toLatin1());
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(field, &press);
            QApplication::sendEvent(field, &release);
        }
        // Makes sure the typing arrived whole, so that a wrong path below cannot come from a wrong
        // name.
        QCOMPARE(field->text(), text);
    }
    child<QComboBox>("PathLengths")->setCurrentIndex(lengths);
    Click(child<QPushButton>("FindPath"));
    auto* result = child<QPlainTextEdit>("PathResult");
    // The search answers later, so the first line is polled. Only that line is compared; what
    // follows it is left open.
    QTRY_COMPARE(result->toPlainText().section(u'\n', 0, 0), firstLine);
    QTRY_VERIFY(!view->isBusy());
    // Outlined in the overview too, and bold in the drawing.
    const std::vector<QPoint>& marked = graph->overview()->markedCells();
    QCOMPARE(QList<QPoint>(marked.begin(), marked.end()), cells);
    using Edges = std::set<std::pair<int, int>>;
    Edges edges;
    // A cell is (column, row) but an edge is (from, to), so the two swap: (5,2) becomes the edge 0
    // to 3. Sets are compared because the drawing may list its edges in another order, while the
    // overview's cells above must come in path order.
    for (const QPoint& cell : cells) edges.insert({cell.y() - 2, cell.x() - 2});
    const std::vector<std::pair<int, int>> bold = graph->drawing()->boldEdges();
    QCOMPARE(Edges(bold.begin(), bold.end()), edges);
    if (cells.isEmpty()) {
        QCOMPARE(grid()->currentCell(), QPoint(3, 3));
        return;
    }
    // Marked in the grid, as selected cells look.
    const std::vector<QPoint>& inGrid = grid()->markedCells().cells();
    // Equal size together with every expected cell being contained means the same cells, in
    // whatever order the grid keeps them.
    QCOMPARE(qsizetype(inGrid.size()), cells.size());
    for (const QPoint& cell : cells)
        QVERIFY2(grid()->markedCells().contains(cell.x(), cell.y()),
                 qPrintable(QStringLiteral("%1,%2").arg(cell.x()).arg(cell.y())));
    // The grid shows the first step.
    QCOMPARE(grid()->currentCell(), cells.front());
    // The model counts without the two header rows and columns and takes the row first: the cell
    // (5,2) is index(0, 3).
    QVERIFY(grid()->viewport()->rect().intersects(
        grid()->visualRect(grid()->model()->index(cells.front().y() - 2, cells.front().x() - 2))));
}

void TestAnalysisView::sortedTableClickGoesToTheNode() {
    QVERIFY(openAnalysis());
    showPart(QStringLiteral("Knotentabelle"));
    QVERIFY(computeAll());
    auto* table = child<QTableView>("NodeTable");
    // Sorted by "Ausgangsstärke", the largest first: Frankfurt (1364).
    QHeaderView* header = table->horizontalHeader();
    const int column = NodeTable::OutStrength;
    // The middle of the column's caption in the viewport's coordinates, far from the section
    // borders, where a drag would resize instead.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    // Frankfurt's roads add up to 352 + 224 + 393 + 395 = 1364. The first click may sort either
    // way; if Frankfurt is not on top, the next one turns the order round.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    if (table->model()->index(0, NodeTable::Name).data().toString() != u"Frankfurt")
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(table->model()->index(0, NodeTable::Name).data().toString(),
             QStringLiteral("Frankfurt"));
    // Without roads Insel has strength 0 and must come last of the eight rows.
    QCOMPARE(table->model()->index(7, NodeTable::Name).data().toString(), QStringLiteral("Insel"));
    const QRect row = table->visualRect(table->model()->index(0, NodeTable::Name));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row.center());
    // A click on a node's row leads to its diagonal cell. Frankfurt is node 6, so (8,8), although
    // it stands in table row 0: the row clicked has to be mapped back through the sorting. Any
    // column will do, as the click on Insel's number shows.
    QCOMPARE(grid()->currentCell(), QPoint(8, 8));
    const QRect last = table->visualRect(table->model()->index(7, NodeTable::Number));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, last.center());
    QCOMPARE(grid()->currentCell(), QPoint(9, 9));
}

void TestAnalysisView::columnsFitTheirWidestTexts() {
    // Measured at one row each, the columns are as wide as Qt's own measure of all
    // rows would make them, captions included; again after an edit.
    QVERIFY(openAnalysis());
    // Column 0 holds the row names, so this renames node 3, Leipzig, to a text longer than the
    // others.
    grid()->setCell(0, 5, QStringLiteral("Garmisch-Partenkirchen"));
    showPart(QStringLiteral("Knotentabelle"));
    QVERIFY(computeAll());
    auto* table = child<QTableView>("NodeTable");
    // Works out each column's width the slow way, as the maximum of the caption's hint and of
    // every row's hint plus one pixel for the grid line if shown. The widths must match exactly;
    // too wide fails as well as too narrow.
    const auto fits = [&] {
        for (int column = 0; column < NodeTable::ColumnCount; ++column) {
            int needed = table->horizontalHeader()->sectionSizeHint(column);
            for (int row = 0; row < table->model()->rowCount(); ++row)
                needed = std::max(
                    needed, table->sizeHintForIndex(table->model()->index(row, column)).width() +
                                int(table->showGrid()));
            if (table->columnWidth(column) != needed) {
                qWarning("column %d: %d wide, needs %d", column, table->columnWidth(column),
                         needed);
                return false;
            }
        }
        return true;
    };
    QVERIFY(fits());
    grid()->setCell(0, 7, QStringLiteral("Hohenschwangau bei Füssen"));
    // No F5 here: the wait is for the work that the edit starts by itself.
    QTRY_VERIFY(!view->isBusy());
    QVERIFY(fits());
}

void TestAnalysisView::copyAndExportTheTable() {
    QVERIFY(openAnalysis());
    showPart(QStringLiteral("Knotentabelle"));
    QVERIFY(computeAll());
    auto* table = child<QTableView>("NodeTable");
    table->setFocus();
    // München's row is clicked first and Hamburg's added with Ctrl, yet the copy must come in
    // table order, Hamburg before München.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(5, 1)).center());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      table->visualRect(table->model()->index(1, 1)).center());
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QApplication::clipboard()->text().split(u'\n');
    // The header, two rows and an empty piece after the last line break make 4.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], NodeTableHeader().join(u'\t'));
    // The comparison stops at the decimal comma of the first fractional value, so the digits after
    // it do not matter. Hamburg's 440 is 289 + 151, München's 563 is 170 + 393.
    QVERIFY(lines[1].startsWith(QStringLiteral("2\tHamburg\t2\t2\t440\t440\t1\t1\t0,")));
    QVERIFY(lines[2].startsWith(QStringLiteral("6\tMünchen\t2\t2\t563\t563\t1\t1\t0,")));
    QCOMPARE(lines[3], QString());

    QTemporaryDir dir;
    // Chosen without an extension; the export is expected to add ".csv" itself.
    const QString chosen = dir.filePath(QStringLiteral("Knoten"));
    QStringList captions;
    // Answers the file dialog in place of a real one, which would wait for a user. The function
    // refers to locals of this test, so the earlier presenter is put back straight after the
    // click, before any check can leave the test.
    const FileDialogPresenter before =
        SetFileDialogPresenter([&](FileDialogMode mode, const QString& caption, const QString&,
                                   const QStringList&) -> std::optional<FileChoice> {
            captions << caption;
            if (mode != FileDialogMode::Save) return std::nullopt;
            return FileChoice{chosen, QString()};
        });
    Click(child<QPushButton>("ExportNodeTable"));
    SetFileDialogPresenter(before);
    QCOMPARE(captions, QStringList{QStringLiteral("Knotentabelle exportieren")});
    QFile file(chosen + QStringLiteral(".csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = file.readAll().split('\n');
    // The header, eight nodes and an empty piece after the last line break make 10. Splitting at
    // the line feed leaves the carriage return at the end of each line.
    QCOMPARE(rows.size(), 10);
    QCOMPARE(rows[0], NodeTableHeader().join(u';').toUtf8() + "\r");
    QVERIFY(rows[6].startsWith("6;M\xc3\xbcnchen;2;2;563;563;1;1;0,"));
}

void TestAnalysisView::editMakesResultsStale() {
    QVERIFY(openAnalysis());
    showPart(QStringLiteral("Knotentabelle"));
    QVERIFY(computeAll());
    auto* status = child<QLabel>("AnalysisStatus");
    // Insel gets a road from Berlin: "veraltet" at once, the degrees and components
    // again by themselves, the measures only with F5.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    // Column 9 is Insel and row 2 Berlin, so the road leads one way only, from Berlin to Insel.
    QVERIFY(TypeIntoCell(grid(), 9, 2, QStringLiteral("50")));
    // Compared without polling: the label has to change with the edit itself, not when the new
    // degrees are ready.
    QCOMPARE(status->text(), QStringLiteral("veraltet"));
    QTRY_COMPARE(view->table()->inDegree[7], 1);
    QTRY_VERIFY(!view->isBusy());
    QCOMPARE(view->table()->component[7], 1);
    QCOMPARE(status->text(), QStringLiteral("veraltet"));
    QVERIFY(view->table()->hasMeasures);
    // The old measures stay in the table beside the new degrees, so Insel's closeness is still
    // that of a node without roads until computeAll.
    QCOMPARE(view->table()->closeness[7], 0.0);
    QVERIFY(computeAll());
    QVERIFY(view->table()->closeness[7] > 0);
    // Ignoring direction all 8 nodes now hang together. Following it, Insel can be reached but has
    // no way back, so it forms a strong component of its own beside the other 7.
    QVERIFY(child<QPlainTextEdit>("Connectivity")
                ->toPlainText()
                .startsWith(QStringLiteral(
                    "1 schwache Komponente (Größe 8)\n2 starke Komponenten (Größen 7, 1)")));
}

void TestAnalysisView::longComputationShowsProgressAndCancels() {
    // Large enough that the computation is still running when the test looks for the cancel
    // button, edits the grid and cancels.
    constexpr int n = 3000;
    FillGraphCells(static_cast<IntegerCells&>(grid()->cells()), NumberedNames(n),
                   RandomWeights(n, 600000, 7));
    // False keeps the random graph just filled in; the roads would replace it.
    QVERIFY(openAnalysis(false));
    graph->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(graph));
    Click(child<QPushButton>("Recompute"));
    auto* cancel = child<QPushButton>("CancelAnalysis");
    QTRY_VERIFY(cancel->isVisible());
    QVERIFY(child<QWidget>("AnalysisProgress")->isVisible());
    // The grid takes an edit meanwhile.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY(TypeIntoCell(grid(), 2, 2, QStringLiteral("5")));
    graph->activateWindow();
    Click(cancel);
    // Cancelling need not take effect at once, so the wait is longer than usual.
    QTRY_VERIFY_WITH_TIMEOUT(!view->isBusy(), 30000);
    QVERIFY(!cancel->isVisible());
    // A cancelled run may leave no table or one with degrees only, but never measures that look
    // complete.
    QVERIFY(!view->table() || !view->table()->hasMeasures);
}

void TestAnalysisView::lockHidesTheTab() {
    QVERIFY(openAnalysis());
    // Results exist before the lock, so hiding is checked with something to hide.
    QVERIFY(computeAll());
    w->activateWindow();
    Click(w->BSchutz);
    // The password is typed as plain keys, which would go astray before its field has the focus.
    QTRY_VERIFY(program->windows.schutzForm->SPW->hasFocus());
    TypeKeys(QStringLiteral("Geheim"));
    PressKey(Qt::Key_Return);
    QVERIFY(w->PWFrame1->isVisible());
    QVERIFY(!view->isVisible());
    QVERIFY(!graph->isVisible());
}

namespace {

// Every text of the grid, headers included, row after row.
QStringList allTexts(StringGrid* grid) {
    QStringList texts;
    for (int r = 0; r < grid->cells().rowCount(); ++r)
        for (int c = 0; c < grid->cells().colCount(); ++c) texts << grid->cell(c, r);
    return texts;
}

// The weight texts between named nodes, whatever their places.
std::map<std::pair<QString, QString>, QString> weightsByName(StringGrid* grid) {
    std::map<std::pair<QString, QString>, QString> weights;
    const int n = grid->cells().valueCols();
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (grid->cell(c + 2, r + 2) != u"0")
                weights[{grid->cell(0, r + 2), grid->cell(c + 2, 0)}] = grid->cell(c + 2, r + 2);
    return weights;
}

}  // namespace

// An empty name list means the exact order is not fixed by the test; such a row still checks that
// weights, names and undo hold.
void TestAnalysisView::orderingTheNodesIsOneUndoStep_data() {
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("names");  // in their new order

    QTest::newRow("Name") << "Name" << QStringList{"Berlin", "Frankfurt", "Hamburg", "Hannover",
                                                   "Insel",  "Leipzig",   "München", "Nürnberg"};
    // Frankfurt has 4 neighbours; Berlin, Hannover, Leipzig and Nürnberg have 3 each and keep
    // their old order among themselves, as do Hamburg and München with 2. Insel comes last.
    QTest::newRow("Grad") << "Grad" << QStringList{"Frankfurt", "Berlin",  "Hannover", "Leipzig",
                                                   "Nürnberg",  "Hamburg", "München",  "Insel"};
    QTest::newRow("Komponente") << "Komponente" << QStringList{};
    QTest::newRow("Gemeinschaft") << "Gemeinschaft" << QStringList{};
    QTest::newRow("Bandbreite") << "Bandbreite" << QStringList{};
}

void TestAnalysisView::orderingTheNodesIsOneUndoStep() {
    QFETCH(QString, order);
    QFETCH(QStringList, names);
    // The roads, with Insel last and texts that are not plain decimals, which move
    // with their cells.
    FillGraphCells(grid()->integerCells(), kCities, roads());
    grid()->setCell(9, 2, QStringLiteral("abc"));
    grid()->setCell(2, 5, QStringLiteral(" 0190"));
    const QStringList before = allTexts(grid());
    // Taken before the order: the weights by name must survive it, while the plain texts by place
    // serve to check the undo.
    const auto weights = weightsByName(grid());
    grid()->setFocus();
    QVERIFY(ChooseFromGridMenu(grid(), order, QStringLiteral("Knoten ordnen nach")));
    // Found beside the window.
    QTRY_VERIFY(!w->orderingNodes());
    const QStringList after = allTexts(grid());
    QCOMPARE(weightsByName(grid()), weights);
    QStringList shown;
    for (int k = 0; k < 8; ++k) {
        shown << grid()->cell(0, k + 2);
        // Rows and columns must be moved by the same permutation, so both headers show the same
        // name. The numbers belong to the places and stay 1 to 8.
        QCOMPARE(grid()->cell(k + 2, 0), shown.back());
        QCOMPARE(grid()->cell(1, k + 2), QString::number(k + 1));
    }
    if (!names.isEmpty()) QCOMPARE(shown, names);
    // Eight different names: none was lost or doubled, which also covers the rows without a fixed
    // order.
    QCOMPARE(std::set<QString>(shown.begin(), shown.end()).size(), std::size_t(8));
    // Ctrl+Z gives the grid back exactly, Ctrl+Y the order again.
    QTest::keyClick(grid(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(allTexts(grid()), before);
    QTest::keyClick(grid(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(allTexts(grid()), after);
}

namespace {

// The grid's weights and names, to compare whole.
struct GridState {
    std::vector<int32_t> values;
    QStringList names;
    bool operator==(const GridState&) const = default;
};

// Copies the values, which lie row after row without the headers, so a snapshot does not change
// with the grid.
GridState stateOf(StringGrid* grid) {
    const IntegerCells& cells = grid->integerCells();
    GridState state{{cells.values(), cells.values() + cells.valueCount()}, {}};
    for (int k = 0; k < cells.valueRows(); ++k) state.names << cells.text(0, k + 2);
    return state;
}

}  // namespace

void TestAnalysisView::undoOfALargeOrderComesBeforeTheNextInput_data() {
    QTest::addColumn<QString>("input");  // right after Ctrl+Z: typed, or a command's key

    QTest::newRow("nothing") << QString();
    QTest::newRow("a weight typed") << QStringLiteral("-3\r");
    QTest::newRow("Ctrl+C") << QStringLiteral("copy");
    QTest::newRow("Ctrl+Y") << QStringLiteral("redo");
}

void TestAnalysisView::undoOfALargeOrderComesBeforeTheNextInput() {
    // In a grid this large, undoing an order copies the cells between events first.
    // For the user it is done at once: the next input meets the grid as it leaves it.
    QFETCH(QString, input);
    constexpr int n = 2048;
    // Undo is prepared between events only from this many cells on. Should the limit rise above
    // 2048 * 2048 = 4194304, the build stops here instead of the test missing its case.
    static_assert(std::size_t(n) * n >= PermutationChange::kPreparedCells);
    FillGraphCells(grid()->integerCells(), NumberedNames(n), RandomWeights(n, 20000, 7));
    const GridState before = stateOf(grid());
    grid()->setFocus();
    QVERIFY(
        ChooseFromGridMenu(grid(), QStringLiteral("Grad"), QStringLiteral("Knoten ordnen nach")));
    QTRY_VERIFY(!w->orderingNodes());
    const GridState ordered = stateOf(grid());
    // The input's cell holds another weight before the order than after it.
    std::size_t k = 0;
    while (k < before.values.size() && before.values[k] == ordered.values[k]) ++k;
    QVERIFY(k < before.values.size());
    // Turns the position in the row-wise values into a grid cell: k = 2050 is row 1, column 2 of
    // the weights, hence column 4 and row 3 of the grid.
    const int col = int(k % n) + 2, row = int(k / n) + 2;
    // The window is active again after the menu.
    w->activateWindow();
    QVERIFY(FocusCell(grid(), col, row));
    QTest::keyClick(grid(), Qt::Key_Z, Qt::ControlModifier);
    // Right after the key the undo is only under way and the grid still shows the order; without
    // this the cases below would not meet a pending undo.
    QVERIFY(grid()->history().pending());
    QVERIFY(stateOf(grid()) == ordered);
    if (input.isEmpty()) {
        QTRY_VERIFY(!grid()->history().pending());
        QVERIFY(stateOf(grid()) == before);
    } else if (input == u"copy") {
        // No waiting here: the copy itself must complete the undo first, so the clipboard holds
        // the weight from before the order.
        QTest::keyClick(grid(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::number(before.values[k]) + u'\n');
        QVERIFY(stateOf(grid()) == before);
    } else if (input == u"redo") {
        // The redo follows the completed undo and may itself be prepared between events, so it is
        // waited for.
        QTest::keyClick(grid(), Qt::Key_Y, Qt::ControlModifier);
        QTRY_VERIFY(!grid()->history().pending());
        QVERIFY(stateOf(grid()) == ordered);
    } else {
        TypeKeys(input);
        QTest::qWait(0);  // the editor commits after the key
        // Expected is the grid before the order with just this cell changed: the typed weight must
        // land after the undo and not be overwritten by it.
        GridState typed = before;
        typed.values[k] = -3;
        QVERIFY(stateOf(grid()) == typed);
        // Takes back the typed weight alone, and at once, since a single cell needs no
        // preparation.
        QTest::keyClick(grid(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(stateOf(grid()) == before);
    }
}

void TestAnalysisView::undoWhileAnOrderIsAppliedKeepsTheWeightsWithTheirNodes() {
    // Ctrl+Z of one order while the next is copied, which is done first and finds
    // the undo still getting ready: every weight stays between the nodes it was
    // typed for.
    constexpr int n = 2048;
    FillGraphCells(grid()->integerCells(), NumberedNames(n), RandomWeights(n, 20000, 11));
    const GridState before = stateOf(grid());
    // Weights by name again, but read from a snapshot's numbers. Position k belongs to the row k /
    // n and the column k % n, so k = 2050 lies between the names 1 and 2.
    const auto weightsByName = [this] {
        const GridState state = stateOf(grid());
        std::map<std::pair<QString, QString>, int32_t> weights;
        for (std::size_t k = 0; k < state.values.size(); ++k)
            if (state.values[k] != 0)
                weights[{state.names[qsizetype(k / n)], state.names[qsizetype(k % n)]}] =
                    state.values[k];
        return weights;
    };
    const auto weights = weightsByName();
    grid()->setFocus();
    QVERIFY(
        ChooseFromGridMenu(grid(), QStringLiteral("Grad"), QStringLiteral("Knoten ordnen nach")));
    QTRY_VERIFY(!w->orderingNodes());
    QVERIFY(ChooseFromGridMenu(grid(), QStringLiteral("Bandbreite"),
                               QStringLiteral("Knoten ordnen nach")));
    // Caught between two turns of the event loop: the copy is made in a few.
    QElapsedTimer waited;
    // Events are handled in single turns, so that the loop stops while the copy is still being
    // made; an ordinary wait could run past it. After 5 seconds it gives up and the next check
    // fails.
    waited.start();
    while (!w->copyingOrderedCells() && waited.elapsed() < 5000) QCoreApplication::processEvents();
    QVERIFY(w->copyingOrderedCells());
    QTest::keyClick(grid(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(grid()->history().pending());
    // Both the new order and the undo must have finished before the weights are compared.
    QTRY_VERIFY(!w->orderingNodes() && !grid()->history().pending());
    QCOMPARE(weightsByName(), weights);
    // Both steps undone, the grid is as it was.
    QTest::keyClick(grid(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY(!grid()->history().pending());
    // One or two steps may be left, depending on how the undo and the order met, so the second
    // Ctrl+Z is sent only if there is something to undo.
    if (grid()->undoStack().canUndo()) {
        QTest::keyClick(grid(), Qt::Key_Z, Qt::ControlModifier);
        QTRY_VERIFY(!grid()->history().pending());
    }
    QVERIFY(stateOf(grid()) == before);
}

void TestAnalysisView::overviewColoursByDensity() {
    // 1000 nodes: a block of the overview holds several cells each way.
    constexpr int n = 1000;
    // One lone weight from node 900 to node 100, then the first 100 by 100 cells filled
    // completely.
    std::vector<GraphWeight> weights{{900, 100, 5}};
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 100; ++c) weights.push_back({r, c, 9});
    FillGraphCells(grid()->integerCells(), NumberedNames(n), weights);
    grid()->setFocus();
    QTest::keyClick(grid(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(QTest::qWaitForWindowExposed(graph));
    OverviewView* overview = graph->overview();
    QVERIFY(overview->isVisible());
    // With one cell per block, density could only be full or empty and the two greens would not
    // differ.
    QVERIFY(overview->scale().cellsPerBlock > 1);
    auto* choice = graph->findChild<QComboBox*>(QStringLiteral("OverviewColorBy"));
    QVERIFY(choice);
    QCOMPARE(choice->currentText(), QStringLiteral("Stärkstes Gewicht"));
    graph->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(graph));
    choice->setFocus();
    QTest::keyClick(choice, Qt::Key_Down);
    QCOMPARE(choice->currentText(), QStringLiteral("Dichte"));
    QCOMPARE(overview->colorBy(), OverviewView::ColorBy::Density);
    // The picture is taken once, so both colours come from the same state of the overview.
    const QImage shown = overview->viewport()->grab().toImage();
    // Colour at the middle of a weight's cell, given as column and row without the headers; the
    // lone weight is therefore at(100, 900).
    const auto at = [&](int col, int row) {
        return QColor(
            shown.pixel(overview->viewportRectOf(QRect(col + 2, row + 2, 1, 1)).center()));
    };
    // The dense corner dark green, the lone weight light green but there.
    const QColor dense = at(50, 50), lone = at(100, 900);
    QVERIFY2(dense.green() > dense.red() && dense.red() < 60, qPrintable(dense.name()));
    QVERIFY2(lone.green() > lone.red() && lone != QColor(Qt::white), qPrintable(lone.name()));
    // Less red means a darker green here, so the block with a single weight must be paler than the
    // full one.
    QVERIFY(lone.red() > dense.red());
    // The choice colours the overview alone: the other views do without it.
    QTabBar* bar = graph->tabs()->tabBar();
    // Tab 0 holds the overview and tab 2 another view; going there and back shows that the box
    // follows the tab.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    QVERIFY(!choice->isVisible());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    QVERIFY(choice->isVisible());
}

// Supplies main with a QApplication, which the widgets need. The .moc file has to be included
// below because a class with Q_OBJECT is defined in this source file rather than in a header.
QTEST_MAIN(TestAnalysisView)
#include "tst_analysisview.moc"
