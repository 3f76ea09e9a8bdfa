/*
 * Exercises the graph held in Matrix and Knotennamen, the procedures that carry it to and from two
 * grid stores, and helpers around them such as node search, saved areas and the password digest.
 * The stores are bound before a test body runs, so procedures without arguments find them through
 * the binding. A typical test changes one side, the document or the cells, calls a procedure and
 * compares the other side. Value cells start at column 2 and row 2, so Matrix[c][r] shows in cell
 * (c + 2, r + 2). A function ending in _data supplies the rows that its namesake reads with
 * QFETCH.
 */
#include <QTest>
#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <stdexcept>

#include "CellTexts.h"
#include "MemoryUse.h"
#include "Thrown.h"
#include "document/CodePage1252.h"
#include "document/Errors.h"
#include "document/GraphDocument.h"
#include "document/IntegerCells.h"
#include "document/MatrixProcedures.h"
#include "document/NodeSearch.h"
#include "document/OrderedCopy.h"
#include "document/PasswordDigest.h"
#include "document/SavedArea.h"
#include "document/changes/BlockChange.h"
#include "document/changes/NodeChange.h"
#include "document/changes/ScatteredChange.h"
#include "document/changes/SparseChange.h"
#include "document/changes/TransposeChange.h"

// The document and the procedures between it and the grids, on grid stores
// without any window.
class TestDocument : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before and cleanup after a test function, and again for each of its data
    // rows, so the rows do not see one another's edits.
    void init();
    void cleanup();

    void resetToOneNode();
    void defaultNamesFollowTheCodeTable_data();
    void defaultNamesFollowTheCodeTable();
    void resetToSameSizeClearsEverything();
    void gridAfterStart();
    void cellsKeepTheirTextAsTyped_data();
    void cellsKeepTheirTextAsTyped();
    void uebernehmenConvertsEveryCell();
    void uebernehmenStopsAtFirstBadCellColumnsFirst();
    void repairTurnsOnlyBadCellsIntoZero();
    void shrinkAndGrowShowsZerosAndDefaultNames();
    void anzeigenShowsTheDocument();
    void namenAnzeigenLeavesNumbersAlone();
    void namesListRoundTrip();
    void codePageRoundTripsEveryByte();
    void codePageReplacesWhatItCannotHold();
    void editorNamesHaveNoCR();
    void installDocument();
    void resetWithoutMemoryChangesNothing_data();
    void resetWithoutMemoryChangesNothing();
    void bindingHoldsWhileItLives();
    void observersAreToldWhereCellsChanged_data();
    void observersAreToldWhereCellsChanged();
    void removedObserverIsToldNothing();
    void orderedCopyFollowsEdits_data();
    void orderedCopyFollowsEdits();
    void slicesTakeTurns();
    void freshStorageKeepsWhatIsWritten_data();
    void freshStorageKeepsWhatIsWritten();
    void linesPermutedInPlace_data();
    void linesPermutedInPlace();
    void findNode_data();
    void findNode();
    void nextWeight_data();
    void nextWeight();
    // The protection mode's password, kept without a widget.
    void digestIsSaltedAndWipesTheText();
    void matrixStepsRefuseOtherCells();
    void savedAreaKeepsTheSmallerForm_data();
    void savedAreaKeepsTheSmallerForm();

private:
    // Two fixed columns and two fixed rows hold the names and the node numbers around the values.
    // Five nodes therefore give 7 columns and 7 rows.
    IntegerCells matrixCells{2, 2};
    TextCells namesCells{1, 1};
    // Optional, so that a test can end the binding early. It is declared after the two stores, so
    // it is destroyed before the cells it refers to.
    std::optional<GridBinding> binding;
};

// The binding has to come first: sizing the matrix also resizes the bound grids, and MatrixNullen
// throws std::logic_error when nothing is bound.
void TestDocument::init() {
    binding.emplace(matrixCells, &namesCells);
    MatrixInitialisieren(5);
    MatrixNullen();
}

void TestDocument::cleanup() {
    binding.reset();
}

void TestDocument::resetToOneNode() {
    MatrixInitialisieren(1);
    QCOMPARE(Matrix.size(), 1);
    QCOMPARE(Matrix[0][0], 0);
    QCOMPARE(Knotennamen, std::vector<std::string>{"A"});
}

// The name of node k is the single character with code (k + 64) % 256. Node 191 gives 255, node
// 192 wraps to 0, and node 9999 gives 10063 % 256 = 79, the letter O.
void TestDocument::defaultNamesFollowTheCodeTable_data() {
    QTest::addColumn<int>("node");
    QTest::addColumn<int>("code");
    QTest::newRow("1 is A") << 1 << int('A');
    QTest::newRow("26 is Z") << 26 << int('Z');
    QTest::newRow("27 follows Z") << 27 << int('[');
    QTest::newRow("30") << 30 << int('^');
    QTest::newRow("33 is a") << 33 << int('a');
    QTest::newRow("191 is 255") << 191 << 255;
    QTest::newRow("192 is NUL") << 192 << 0;
    QTest::newRow("257 repeats A") << 257 << int('A');
    QTest::newRow("9999") << 9999 << (9999 + 64) % 256;
}

void TestDocument::defaultNamesFollowTheCodeTable() {
    QFETCH(int, node);
    QFETCH(int, code);
    // Built from a count and a character, so that code 0 still makes a string of length one. A C
    // string would end at the NUL and compare as empty.
    QCOMPARE(DefaultName(node), std::string(1, char(code)));
}

// A reset to the size the document already has must not be skipped as no change. The weight, the
// name and a text that is no number all have to go.
void TestDocument::resetToSameSizeClearsEverything() {
    Matrix[1][2] = 9;
    Knotennamen[0] = "Start";
    matrixCells.setText(3, 4, QStringLiteral("abc"));
    MatrixInitialisieren(5);
    MatrixNullen();
    QCOMPARE(Matrix[1][2], 0);
    QCOMPARE(Knotennamen, DefaultNames(5));
    QCOMPARE(matrixCells.text(3, 4), QStringLiteral("0"));
    QCOMPARE(matrixCells.text(0, 2), QStringLiteral("A"));
}

// Pins the layout that the other tests count on. Column 0 and row 0 hold names, column 1 and row 1
// hold numbers from 1, and the values start at zero.
void TestDocument::gridAfterStart() {
    QCOMPARE(matrixCells.colCount(), 7);
    QCOMPARE(matrixCells.rowCount(), 7);
    const QStringList names{"A", "B", "C", "D", "E"};
    for (int k = 1; k <= 5; ++k) {
        QCOMPARE(matrixCells.text(k + 1, 0), names[k - 1]);
        QCOMPARE(matrixCells.text(0, k + 1), names[k - 1]);
        QCOMPARE(matrixCells.text(k + 1, 1), QString::number(k));
        QCOMPARE(matrixCells.text(1, k + 1), QString::number(k));
    }
    for (int c = 2; c < 7; ++c)
        for (int r = 2; r < 7; ++r) QCOMPARE(matrixCells.text(c, r), QStringLiteral("0"));
    // The four cells where the fixed columns and rows cross belong to no node and stay empty.
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 2; ++r) QVERIFY(matrixCells.text(c, r).isEmpty());
    // The names list has one heading row, so node k stands in row k, with its number in column 0
    // and its name in column 1.
    QCOMPARE(namesCells.colCount(), 2);
    QCOMPARE(namesCells.rowCount(), 6);
    QCOMPARE(namesCells.text(0, 0), QStringLiteral("Knoten-Index"));
    QCOMPARE(namesCells.text(1, 0), QStringLiteral("Knoten-Name"));
    QCOMPARE(namesCells.text(0, 3), QStringLiteral("3"));
    QCOMPARE(namesCells.text(1, 3), QStringLiteral("C"));
}

void TestDocument::cellsKeepTheirTextAsTyped_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("blank first") << " 12";
    QTest::newRow("leading zeros") << "007";
    QTest::newRow("hex") << "$1F";
    QTest::newRow("not a number") << "abc";
    QTest::newRow("empty") << "";
    QTest::newRow("plain") << "-5";
}

// The store hands back the typed text itself, not a number formatted anew, so "007" does not
// become "7". The mirrored cell (3, 4) keeps its "0", since the two directions between a pair of
// nodes are separate weights.
void TestDocument::cellsKeepTheirTextAsTyped() {
    QFETCH(QString, text);
    matrixCells.setText(4, 3, text);
    QCOMPARE(matrixCells.text(4, 3), text);
    QCOMPARE(matrixCells.text(3, 4), QStringLiteral("0"));
}

// Conversion takes a leading blank, leading zeros and hexadecimal after a dollar sign: $1F is 1 *
// 16 + 15 = 31. The first index of Matrix is the grid column, so cell (2, 6) lands in
// Matrix[0][4].
void TestDocument::uebernehmenConvertsEveryCell() {
    matrixCells.setText(2, 2, QStringLiteral("-5"));
    matrixCells.setText(3, 2, QStringLiteral(" 12"));
    matrixCells.setText(2, 6, QStringLiteral("$1F"));
    matrixCells.setText(6, 6, QStringLiteral("007"));
    MatrixUebernehmen();
    QCOMPARE(Matrix[0][0], -5);
    QCOMPARE(Matrix[1][0], 12);
    QCOMPARE(Matrix[0][4], 31);
    QCOMPARE(Matrix[4][4], 7);
    QCOMPARE(Matrix[4][0], 0);
}

void TestDocument::uebernehmenStopsAtFirstBadCellColumnsFirst() {
    // Column 1 row 3 is bad; column 3 row 0 is bad too but comes later.
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 5; ++r)
            matrixCells.setText(c + 2, r + 2, QString::number(10 * c + r + 1));
    // Cell (3, 5) is Matrix[1][3] and cell (5, 2) is Matrix[3][0]. Going row by row would meet
    // "zz" first, so the text in the message tells which order was taken.
    matrixCells.setText(3, 5, QStringLiteral("x y"));
    matrixCells.setText(5, 2, QStringLiteral("zz"));
    QCOMPARE(errorOf<EConvertError>([] { MatrixUebernehmen(); }),
             QStringLiteral("'x y' ist kein gültiger Integerwert"));
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 5; ++r) {
            // What was converted before the bad cell stays in the document, and nothing after it
            // is touched. Matrix[1][2] becomes 13, while Matrix[1][3] and what follows keep the
            // zeros from init.
            const bool converted = c < 1 || (c == 1 && r < 3);
            QCOMPARE(Matrix[c][r], converted ? 10 * c + r + 1 : 0);
        }
}

// A cell is bad when its text does not convert: letters, an empty text, or a blank between digits.
// " 12" converts and so keeps its blank. The result is true when something was replaced, which is
// why the second call returns false.
void TestDocument::repairTurnsOnlyBadCellsIntoZero() {
    matrixCells.setText(2, 2, QStringLiteral("abc"));
    matrixCells.setText(3, 3, QStringLiteral(""));
    matrixCells.setText(4, 4, QStringLiteral("1 2"));
    matrixCells.setText(5, 5, QStringLiteral(" 12"));
    QVERIFY(RepairMatrixCells());
    QCOMPARE(matrixCells.text(2, 2), QStringLiteral("0"));
    QCOMPARE(matrixCells.text(3, 3), QStringLiteral("0"));
    QCOMPARE(matrixCells.text(4, 4), QStringLiteral("0"));
    QCOMPARE(matrixCells.text(5, 5), QStringLiteral(" 12"));
    QVERIFY(!RepairMatrixCells());
    // The check leaves the document alone.
    QCOMPARE(Matrix[3][3], 0);
}

// Cells and names dropped by shrinking must not come back when the grid grows over the same places
// again. The "9" in cell (6, 6) and the name "Ende" both belong to node 5, which is absent while
// there are three nodes.
void TestDocument::shrinkAndGrowShowsZerosAndDefaultNames() {
    matrixCells.setText(6, 6, QStringLiteral("9"));
    Knotennamen[4] = "Ende";
    NamenAnzeigen();
    MatrixInitialisieren(3);
    MatrixNullen();
    MatrixInitialisieren(5);
    MatrixNullen();
    QCOMPARE(matrixCells.colCount(), 7);
    for (int c = 2; c < 7; ++c)
        for (int r = 2; r < 7; ++r) QCOMPARE(matrixCells.text(c, r), QStringLiteral("0"));
    QCOMPARE(matrixCells.text(6, 0), QStringLiteral("E"));
    QCOMPARE(matrixCells.text(0, 6), QStringLiteral("E"));
    QCOMPARE(namesCells.text(1, 5), QStringLiteral("E"));
}

// The document wins over the cells here: a typed "007" that was not taken over is replaced by the
// 4 from Matrix[0][0].
void TestDocument::anzeigenShowsTheDocument() {
    matrixCells.setText(2, 2, QStringLiteral("007"));
    Matrix[2][1] = -3;
    Matrix[0][0] = 4;
    MatrixAnzeigen();
    QCOMPARE(matrixCells.text(4, 3), QStringLiteral("-3"));
    QCOMPARE(matrixCells.text(2, 2), QStringLiteral("4"));
}

// Writes names into row 0 and column 0 and leaves the numbers beside them as they were. An empty
// name shows as an empty cell and does not fall back to the default letter.
void TestDocument::namenAnzeigenLeavesNumbersAlone() {
    Knotennamen[1] = "";
    Knotennamen[2] = "K\xF6ln";
    NamenAnzeigen();
    QCOMPARE(matrixCells.text(3, 0), QString());
    QCOMPARE(matrixCells.text(0, 3), QString());
    QCOMPARE(matrixCells.text(4, 0), QStringLiteral("Köln"));
    QCOMPARE(matrixCells.text(3, 1), QStringLiteral("2"));
    QCOMPARE(matrixCells.text(1, 3), QStringLiteral("2"));
}

// The document keeps names as bytes in code page 1252, the cells as Unicode. Taking converts one
// way and filling the other, so ß and € pass through as the single bytes DF and 80.
void TestDocument::namesListRoundTrip() {
    namesCells.setText(1, 2, QStringLiteral("Straße €"));
    TakeNamesFromList();
    // The literal is split because e is also a hexadecimal digit: written in one piece, the escape
    // would swallow it.
    QCOMPARE(Knotennamen[1], std::string("Stra\xDF"
                                         "e \x80"));
    // Filling overwrites a list entry that was not taken into the document, so "lost" disappears.
    namesCells.setText(1, 2, QStringLiteral("lost"));
    FillNamesList();
    QCOMPARE(namesCells.text(1, 2), QStringLiteral("Straße €"));
}

// Covers all 256 byte values, including NUL and the few that code page 1252 leaves unassigned. Any
// name can hold any byte, as the default names run through the whole table, so a byte lost here
// would change a name.
void TestDocument::codePageRoundTripsEveryByte() {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(char(b));
    QCOMPARE(ToCodePage(FromCodePage(all)), all);
    QCOMPARE(FromCodePage("\x80\x9F\xE4"), QStringLiteral("€Ÿä"));
}

// A character outside the code page becomes one question mark. The second text holds a character
// made of two UTF-16 units, and it must still give one mark, not two.
void TestDocument::codePageReplacesWhatItCannotHold() {
    QCOMPARE(ToCodePage(u"a\u4E2Db"), std::string("a?b"));
    QCOMPARE(ToCodePage(QString::fromUtf8("x\xF0\x9F\x98\x80y")), std::string("x?y"));
}

// The carriage return is dropped and the line feed stays, so a name can still span several lines.
void TestDocument::editorNamesHaveNoCR() {
    QCOMPARE(NameFromEditor(u"a\rb\nc"), std::string("ab\nc"));
}

// Installing replaces the size, weights and names in one call, and both bound grids follow.
// weights[2][0] shows in cell (4, 2), the empty second name stays empty in cell (0, 3), and three
// nodes make 5 columns and 4 list rows.
void TestDocument::installDocument() {
    WeightMatrix weights = WeightMatrix::zeroed(3);
    weights[2][0] = 7;
    InstallDocument(std::move(weights), {"X", "", "Z"});
    QCOMPARE(Matrix.size(), 3);
    QCOMPARE(matrixCells.colCount(), 5);
    QCOMPARE(matrixCells.text(4, 2), QStringLiteral("7"));
    QCOMPARE(matrixCells.text(2, 0), QStringLiteral("X"));
    QCOMPARE(matrixCells.text(0, 3), QString());
    QCOMPARE(matrixCells.text(1, 4), QStringLiteral("3"));
    QCOMPARE(namesCells.rowCount(), 4);
    QCOMPARE(namesCells.text(1, 3), QStringLiteral("Z"));
}

// At 9999 nodes a block of 32-bit values takes 9999 * 9999 * 4 bytes, about 381 MiB. A headroom of
// 200 MiB does not hold one such block, and 600 MiB holds one but not two, so the second row fails
// after a first large allocation has succeeded.
void TestDocument::resetWithoutMemoryChangesNothing_data() {
    QTest::addColumn<int>("headroomMiB");
    QTest::newRow("no room for the weights") << 200;
    QTest::newRow("room for the weights, not for the grid") << 600;
}

void TestDocument::resetWithoutMemoryChangesNothing() {
    if (!kMemoryFiguresHold)
        QSKIP("the sanitizer's allocator does not hand out null under an address space limit");
    QFETCH(int, headroomMiB);
    Matrix[1][1] = 3;
    matrixCells.setText(3, 3, QStringLiteral("3"));
    Knotennamen[0] = "Start";

    // The limit must really be in force, or the call could succeed and the test would show
    // nothing. It covers just the one call and is lifted before the comparisons, which allocate
    // memory themselves.
    AddressSpaceLimit limit(headroomMiB * 1024LL * 1024);
    QVERIFY(limit.active());
    const QString error = errorOf<EOutOfMemory>([] { MatrixInitialisieren(9999); });
    QVERIFY(limit.lift());

    QVERIFY2(error.startsWith(QStringLiteral("Nicht genügend Arbeitsspeicher")), qPrintable(error));
    // A failed reset is all or nothing: size, weight, name and both grids have to be as before. In
    // the second data row this also means that the weights already allocated are given up again.
    QCOMPARE(Matrix.size(), 5);
    QCOMPARE(Matrix[1][1], 3);
    QCOMPARE(Knotennamen[0], std::string("Start"));
    QCOMPARE(matrixCells.colCount(), 7);
    QCOMPARE(matrixCells.text(3, 3), QStringLiteral("3"));
    QCOMPARE(namesCells.rowCount(), 6);
}

// Bindings nest: the newest one receives the procedures' output, and its end brings back the one
// before. The inner one has no names list, so the list of the outer one must keep its 6 rows
// instead of following the three nodes.
void TestDocument::bindingHoldsWhileItLives() {
    IntegerCells otherCells(2, 2);
    {
        const GridBinding inner(otherCells, nullptr);
        MatrixInitialisieren(3);
        QCOMPARE(otherCells.colCount(), 5);
        QCOMPARE(matrixCells.colCount(), 7);
        QCOMPARE(namesCells.rowCount(), 6);
    }
    // The binding before it is back, the names list with it.
    MatrixInitialisieren(4);
    QCOMPARE(matrixCells.colCount(), 6);
    QCOMPARE(namesCells.rowCount(), 5);
    QCOMPARE(otherCells.colCount(), 5);
    binding.reset();
    QVERIFY_THROWS_EXCEPTION(std::logic_error, MatrixNullen());
}

namespace {

// Watches a cells store while it lives, noting each notice as "kind x,y wxh".
class NoticeRecorder : public GridCellsObserver {
public:
    // Registers on construction and removes itself on destruction, so the store has to outlive the
    // recorder. Notices sent before the recorder existed, such as those from init, are not in the
    // list.
    explicit NoticeRecorder(GridCells& cells) : cells_(cells) { cells_.addObserver(this); }
    ~NoticeRecorder() override { cells_.removeObserver(this); }

    QStringList notices;

private:
    void cellsChanged(const CellsChange& change) override {
        // The change's kind serves as the index, so the words have to stand in the order of the
        // enumerators' values.
        static const char* const kinds[] = {"cell", "block", "fixed", "resized"};
        const QRect& a = change.area;
        notices << QStringLiteral("%1 %2,%3 %4x%5")
                       .arg(kinds[int(change.kind)])
                       .arg(a.x())
                       .arg(a.y())
                       .arg(a.width())
                       .arg(a.height());
    }

    GridCells& cells_;
};

using CellsStep = std::function<void(IntegerCells&)>;

}  // namespace

// Lets a std::function travel through a test data column. The macro specializes a Qt template and
// therefore has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(CellsStep)

void TestDocument::observersAreToldWhereCellsChanged_data() {
    // On the grid of 5 nodes: value cells in columns and rows 2 to 6.
    QTest::addColumn<CellsStep>("step");
    QTest::addColumn<QStringList>("notices");

    QTest::newRow("a value cell's text")
        << CellsStep([](IntegerCells& cells) { cells.setText(3, 4, QStringLiteral("7")); })
        << QStringList{"cell 3,4 1x1"};
    QTest::newRow("a fixed cell's text")
        << CellsStep([](IntegerCells& cells) { cells.setText(4, 0, QStringLiteral("Ulm")); })
        << QStringList{"fixed 4,0 1x1"};
    // Filling sends no notice of its own, so the caller announces the block once when it is done.
    // A notice from fill as well would make the list longer than the one entry expected.
    QTest::newRow("a block filled") << CellsStep([](IntegerCells& cells) {
        const QRect block(3, 3, 2, 3);
        cells.fill(block, QStringLiteral("9"));
        cells.notifyValuesChanged(block);
    }) << QStringList{"block 3,3 2x3"};
    QTest::newRow("a block restored") << CellsStep([](IntegerCells& cells) {
        // The area is saved before it is overwritten, and swap then exchanges the saved texts with
        // those in the cells. Like fill, swap leaves the announcing to the caller, with the bounds
        // taken from the change.
        BlockChange change(SavedArea::save(cells, QRect(2, 5, 5, 2)));
        cells.fill(QRect(2, 5, 5, 2), QStringLiteral("abc"));
        change.swap(cells);
        cells.notifyValuesChanged(change.bounds());
    }) << QStringList{"block 2,5 5x2"};
    QTest::newRow("cells here and there restored") << CellsStep([](IntegerCells& cells) {
        // The bounds are the smallest rectangle around the three cells: columns 3 to 5 and rows 3
        // to 6, hence 3x4 from (3, 3).
        ScatteredChange change({{QPoint(5, 3), QStringLiteral("1")},
                                {QPoint(3, 6), QStringLiteral("2")},
                                {QPoint(4, 4), QStringLiteral("3")}});
        change.swap(cells);
        cells.notifyValuesChanged(change.bounds());
    }) << QStringList{"block 3,3 3x4"};
    // The announced area is cut to the value cells. Of columns 0 to 9 and rows 5 to 14, columns 2
    // to 6 and rows 5 and 6 remain.
    QTest::newRow("a block beyond the value cells")
        << CellsStep([](IntegerCells& cells) { cells.notifyValuesChanged(QRect(0, 5, 10, 10)); })
        << QStringList{"block 2,5 5x2"};
    QTest::newRow("MatrixAnzeigen")
        << CellsStep([](IntegerCells&) { MatrixAnzeigen(); }) << QStringList{"block 2,2 5x5"};
    // The bad texts are written quietly, so the single notice comes from the repair. It names the
    // whole value area, not just the two cells that were mended.
    QTest::newRow("the repair on leaving") << CellsStep([](IntegerCells& cells) {
        cells.setTextQuietly(3, 3, QStringLiteral("x"));
        cells.setTextQuietly(5, 6, QStringLiteral("y"));
        RepairMatrixCells();
    }) << QStringList{"block 2,2 5x5"};
    QTest::newRow("NamenAnzeigen")
        << CellsStep([](IntegerCells&) { NamenAnzeigen(); }) << QStringList{"fixed 0,0 7x7"};
    QTest::newRow("a resize") << CellsStep([](IntegerCells& cells) { cells.resize(9, 4); })
                              << QStringList{"resized 0,0 9x4"};
    // Two notices in a fixed order: the new size comes first, so that an observer already knows it
    // when the names in the fixed cells are announced.
    QTest::newRow("MatrixInitialisieren")
        << CellsStep([](IntegerCells&) { MatrixInitialisieren(3); })
        << QStringList{"resized 0,0 5x5", "fixed 0,0 5x5"};
}

void TestDocument::observersAreToldWhereCellsChanged() {
    QFETCH(CellsStep, step);
    QFETCH(QStringList, notices);
    // Two observers on one store make sure that a notice reaches both and that neither uses it up.
    NoticeRecorder first(matrixCells);
    NoticeRecorder second(matrixCells);
    step(matrixCells);
    QCOMPARE(first.notices, notices);
    QCOMPARE(second.notices, notices);
}

// One observer leaves between two edits. The one that stays must get both notices, so removing an
// entry may not disturb the rest of the list.
void TestDocument::removedObserverIsToldNothing() {
    NoticeRecorder staying(matrixCells);
    {
        NoticeRecorder leaving(matrixCells);
        matrixCells.setText(2, 2, QStringLiteral("1"));
        QCOMPARE(leaving.notices, QStringList{"cell 2,2 1x1"});
    }
    matrixCells.setText(6, 6, QStringLiteral("2"));
    QCOMPARE(staying.notices, (QStringList{"cell 2,2 1x1", "cell 6,6 1x1"}));
}

enum class CopyEdit { None, CopiedRow, RowNotCopied, QuietBlock, OddTexts, InsertNode };

void TestDocument::orderedCopyFollowsEdits_data() {
    QTest::addColumn<CopyEdit>("edit");
    QTest::addColumn<int>("slicesBefore");
    // Seven nodes in bands of two rows, one band a slice: four slices. The first
    // two copy the new rows 0 to 3, from the rows 3, 6, 0 and 5.
    QTest::newRow("no edit") << CopyEdit::None << 0;
    // The slice counts decide whether an edit hits a row already copied. Two slices have copied
    // the old rows 3, 6, 0 and 5. The first edit falls in old row 3, copied by then; the second in
    // old row 1, which is due in the third slice.
    QTest::newRow("a cell of a row copied") << CopyEdit::CopiedRow << 2;
    QTest::newRow("a cell of a row not copied yet") << CopyEdit::RowNotCopied << 2;
    QTest::newRow("cells written quietly, then announced") << CopyEdit::QuietBlock << 3;
    QTest::newRow("texts that are no plain decimals") << CopyEdit::OddTexts << 2;
    QTest::newRow("a node inserted") << CopyEdit::InsertNode << 1;
}

void TestDocument::orderedCopyFollowsEdits() {
    // Whatever is edited between the slices, the copy is the grid as it is when the
    // copy ends, in the new order: taking it gives what permuting at once gives.
    QFETCH(CopyEdit, edit);
    QFETCH(int, slicesBefore);
    constexpr int n = 7;
    const std::vector<int> order = {3, 6, 0, 5, 1, 4, 2};
    IntegerCells cells(2, 2);
    cells.resizeWith(n + 2, n + 2, IntegerCells::allocate(n, n));
    // The text r * 10 + c tells the place a cell came from, so a wrong row or column shows in the
    // comparison.
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) cells.setText(c + 2, r + 2, QString::number(r * 10 + c));
    // Optional, to tell a callback that never ran from one that was handed an empty buffer. The
    // two mean different things below.
    std::optional<ZeroedBuffer> ordered;
    OrderedCopy copy(cells, order, [&](ZeroedBuffer values) { ordered = std::move(values); },
                     {0, 2});
    for (int k = 0; k < slicesBefore; ++k) copy.runSlice();
    // The edit is of use only while the copy is still under way, so this fails if the slices have
    // already finished it.
    QVERIFY(copy.reading());
    switch (edit) {
        case CopyEdit::None:
            break;
        case CopyEdit::CopiedRow:
            cells.setText(6, 5, QStringLiteral("-4"));
            break;
        case CopyEdit::RowNotCopied:
            cells.setText(2, 3, QStringLiteral("9"));
            break;
        case CopyEdit::QuietBlock:
            // Writing through the pointer sends no notice, so the copy learns of it from the call
            // below, which names no area. The places are row 0 column 1 and row 5 column 4 (5 * 7
            // + 4 = 39), both in rows copied by then.
            cells.values()[1] = 5;
            cells.values()[std::size_t(5) * n + 4] = 6;
            cells.notifyValuesChanged();
            break;
        case CopyEdit::OddTexts:
            // The buffer holds plain numbers, so texts such as "abc" and "007" cannot travel in
            // it. They have to reach their new places when permuteLines takes the buffer.
            cells.setText(3, 2, QStringLiteral("abc"));
            cells.setText(4, 8, QStringLiteral("007"));
            break;
        case CopyEdit::InsertNode:
            // With an eighth node the order of seven no longer fits. The copy then ends early and
            // still calls back, with an empty buffer as the sign that there is nothing to take.
            cells.insertLines(1, 1);
            cells.notifyResized();
            break;
    }
    while (copy.reading()) copy.runSlice();
    QVERIFY(ordered);
    if (edit == CopyEdit::InsertNode) {
        QVERIFY(ordered->empty());
        return;
    }
    QCOMPARE(ordered->size(), std::size_t(n) * n);
    QStringList expected;
    // Read after the edit and before permuteLines, which moves the cells this loop looks at. New
    // cell (c, r) must show what stood at (order[c], order[r]).
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) expected << cells.text(order[c] + 2, order[r] + 2);
    cells.permuteLines(order, std::move(*ordered));
    QStringList permuted;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) permuted << cells.text(c + 2, r + 2);
    QCOMPARE(permuted, expected);
}

void TestDocument::slicesTakeTurns() {
    // Reads under way at once take turns: one slice each turn of the event loop, the
    // one that waited longest, so input waits for one slice at most.
    constexpr int n = 6;
    const std::vector<int> order = {5, 4, 3, 2, 1, 0};
    IntegerCells cells(2, 2);
    cells.resizeWith(n + 2, n + 2, IntegerCells::allocate(n, n));
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) cells.setText(c + 2, r + 2, QString::number(r * 10 + c));
    // Sized before the callbacks take references to its elements. Growing it later would move the
    // buffers and leave those references dangling.
    std::vector<ZeroedBuffer> ordered(3);
    std::vector<std::unique_ptr<OrderedCopy>> copies;
    for (ZeroedBuffer& into : ordered)
        copies.push_back(std::make_unique<OrderedCopy>(
            cells, order, [&into](ZeroedBuffer values) { into = std::move(values); },
            OrderedCopy::Limits{0, 1}));
    // A copy counts as started once it has measured a slice that took some time.
    const auto started = [&] {
        return std::count_if(copies.begin(), copies.end(),
                             [](const auto& copy) { return copy->longestSliceNanoseconds() > 0; });
    };
    // The copies run off the event loop here; nothing calls runSlice. After turn 1, 2 and 3
    // exactly that many copies must have started. If the first one simply went on, the count would
    // stay at 1.
    for (int turn = 1; turn <= 3; ++turn) {
        QCoreApplication::processEvents();
        QCOMPARE(started(), turn);
    }
    // The bound on the turns makes a stuck copy fail the size check below instead of hanging the
    // test.
    for (int turn = 0; turn < 100 && std::any_of(copies.begin(), copies.end(),
                                                 [](const auto& copy) { return copy->reading(); });
         ++turn)
        QCoreApplication::processEvents();
    for (const ZeroedBuffer& values : ordered) {
        // Checked before the elements are read, as a failed comparison leaves the function and an
        // empty buffer is not indexed.
        QCOMPARE(values.size(), std::size_t(n) * n);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                QCOMPARE(values.data()[std::size_t(r) * n + c],
                         cells.values()[std::size_t(order[r]) * n + order[c]]);
    }
}

// The kinds of first write that storage meets after it has been read but not yet written.
enum class FirstWrite { Cell, Block, NodeInserted, AllAtOnce };
Q_DECLARE_METATYPE(FirstWrite)

void TestDocument::freshStorageKeepsWhatIsWritten_data() {
    QTest::addColumn<FirstWrite>("first");
    QTest::newRow("a cell") << FirstWrite::Cell;
    QTest::newRow("a block") << FirstWrite::Block;
    QTest::newRow("a node inserted, then a cell") << FirstWrite::NodeInserted;
    QTest::newRow("every value at once") << FirstWrite::AllAtOnce;
}

void TestDocument::freshStorageKeepsWhatIsWritten() {
    // Fresh storage of this size gives back the zero pages a reader mapped before
    // it is first written; whatever is written then, and later, stays.
    QFETCH(FirstWrite, first);
    constexpr int n = 2900;  // 33.6 MB, from the system
    IntegerCells cells(2, 2);
    cells.resizeWith(n + 2, n + 2, IntegerCells::allocate(n, n));
    // Steps by 1024 values of 4 bytes, so one value is read from every 4096 bytes, enough to touch
    // each page of that size. std::as_const picks the const form of values(), since the other one
    // is meant for writing.
    const auto readAll = [&] {
        int64_t sum = 0;
        const int32_t* values = std::as_const(cells).values();
        for (std::size_t i = 0; i < cells.valueCount(); i += 1024) sum += values[i];
        return sum;
    };
    // This read has to come before the first write: it is what maps the zero pages that the
    // storage must then replace.
    QCOMPARE(readAll(), 0);
    std::size_t written = 1;
    switch (first) {
        case FirstWrite::Cell:
            cells.setText(1500, 2, QStringLiteral("7"));
            break;
        case FirstWrite::Block:
            // 300 * 200 = 60000 cells, the last of them at (1299, 1199). That cell is looked at
            // again below.
            cells.fill(QRect(1000, 1000, 300, 200), u"3");
            written = 300 * 200;
            break;
        case FirstWrite::NodeInserted:
            // Inserting a node changes the number of values, so the cell written next falls into
            // the enlarged storage.
            cells.insertLines(5, 1);
            cells.setText(1500, 2, QStringLiteral("7"));
            break;
        case FirstWrite::AllAtOnce:
            std::fill_n(cells.values(), cells.valueCount(), 1);
            written = cells.valueCount();
            break;
    }
    // Reads once more, now that something is written, so that the second write is also tested
    // against pages a reader has mapped.
    readAll();
    // Values start in row 2, so row valueRows() + 1 is the last one: 2901 for 2900 nodes, 2902
    // after the insertion.
    cells.setText(2, cells.valueRows() + 1, QStringLiteral("-9"));
    // This cell was zero and now counts as one more, except where every value was already 1: there
    // the write changes a value and not the count.
    if (first != FirstWrite::AllAtOnce) ++written;
    QCOMPARE(cells.nonZeroCount(), written);
    QCOMPARE(cells.text(2, cells.valueRows() + 1), QStringLiteral("-9"));
    if (first == FirstWrite::Block) QCOMPARE(cells.text(1299, 1199), QStringLiteral("3"));
    if (first == FirstWrite::Cell || first == FirstWrite::NodeInserted)
        QCOMPARE(cells.text(1500, 2), QStringLiteral("7"));
}

void TestDocument::linesPermutedInPlace_data() {
    QTest::addColumn<std::vector<int>>("order");
    // Line k takes line (k + by) % n. A shift by 1 over 200 lines makes one cycle of 200, and a
    // shift by 2 splits them into two cycles of 100, the even lines and the odd ones.
    const auto shifted = [](int n, int by) {
        std::vector<int> order(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) order[std::size_t(k)] = (k + by) % n;
        return order;
    };
    std::vector<int> reversed(150);
    for (int k = 0; k < 150; ++k) reversed[std::size_t(k)] = 149 - k;
    std::vector<int> random(200);
    std::iota(random.begin(), random.end(), 0);
    // The seed is fixed, so a failure with this order can be repeated.
    std::shuffle(random.begin(), random.end(), std::mt19937(7));
    // Cycles of one, of two, and longer than a piece of 64 rows.
    QTest::newRow("unchanged") << shifted(5, 0);
    QTest::newRow("one node") << shifted(1, 0);
    QTest::newRow("pairs swapped") << reversed;
    QTest::newRow("one cycle of 200") << shifted(200, 1);
    QTest::newRow("two cycles of 100") << shifted(200, 2);
    QTest::newRow("random") << random;
}

void TestDocument::linesPermutedInPlace() {
    // Line k takes the cells of line order[k], texts that are no plain decimals
    // with them.
    QFETCH(std::vector<int>, order);
    const int n = int(order.size());
    IntegerCells cells(2, 2);
    cells.resizeWith(n + 2, n + 2, IntegerCells::allocate(n, n));
    // Every text is unique, as r * n + c numbers the cells. Where r + c is a multiple of 17 the
    // text gets an x in front, which spreads texts that are no numbers over the whole grid.
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            cells.setText(c + 2, r + 2,
                          (r + c) % 17 == 0 ? QStringLiteral("x%1").arg(r * n + c)
                                            : QString::number(r * n + c));
    QStringList expected;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            expected << cells.text(order[std::size_t(c)] + 2, order[std::size_t(r)] + 2);
    // Called without a buffer, so the store has to move the lines within its own storage, cycle by
    // cycle, instead of taking values copied beforehand.
    cells.permuteLines(order);
    QStringList permuted;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) permuted << cells.text(c + 2, r + 2);
    QCOMPARE(permuted, expected);
}

void TestDocument::findNode_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("node");

    // Nodes A, Ort, C, Ort, ort.
    QTest::newRow("number") << "3" << 0 << 3;
    QTest::newRow("number, whatever the current node") << "3" << 4 << 3;
    QTest::newRow("last number") << "5" << 0 << 5;
    QTest::newRow("0 is no node") << "0" << 0 << 0;
    QTest::newRow("past the last") << "6" << 0 << 0;
    QTest::newRow("far past the last") << "123456789012" << 0 << 0;
    QTest::newRow("name") << "C" << 0 << 3;
    QTest::newRow("name before the current node") << "A" << 3 << 1;
    QTest::newRow("shared name, first after the start") << "Ort" << 0 << 2;
    QTest::newRow("shared name, the next one") << "Ort" << 2 << 4;
    QTest::newRow("shared name, round again") << "Ort" << 4 << 2;
    // An exact match anywhere goes before a match in another case. "ort" therefore finds node 5,
    // although "Ort" at node 2 comes earlier. When no name matches exactly, all spellings take
    // turns, as the "ORT" rows show.
    QTest::newRow("exact name before another case") << "ort" << 0 << 5;
    QTest::newRow("name in another case") << "c" << 0 << 3;
    QTest::newRow("another case before the current node") << "a" << 3 << 1;
    QTest::newRow("no exact name: every case, in turn") << "ORT" << 0 << 2;
    QTest::newRow("no exact name: the next in any case") << "ORT" << 4 << 5;
    QTest::newRow("no exact name: round again") << "ORT" << 5 << 2;
    QTest::newRow("case, not letters, may differ") << "Ortt" << 0 << 0;
    QTest::newRow("a blank is part of a name") << " C" << 0 << 0;
    QTest::newRow("a sign makes no number") << "+2" << 0 << 0;
}

void TestDocument::findNode() {
    QFETCH(QString, query);
    QFETCH(int, after);
    QFETCH(int, node);
    const QStringList names{"A", "Ort", "C", "Ort", "ort"};
    // FindNode counts nodes from 1 and asks for names through the callback, hence the k - 1. In
    // the third argument 0 means that there is no current node, and a result of 0 means none
    // found.
    QCOMPARE(FindNode(query, 5, after, [&](int k) { return names[k - 1]; }), node);
}

void TestDocument::nextWeight_data() {
    QTest::addColumn<QPoint>("after");
    QTest::addColumn<QPoint>("next");  // (-1, -1) for none

    // Weights at (4, 2) and (3, 5); (5, 3) holds "abc", which weighs nothing.
    QTest::newRow("from the first cell") << QPoint(2, 2) << QPoint(4, 2);
    QTest::newRow("row after row") << QPoint(4, 2) << QPoint(3, 5);
    QTest::newRow("round to the start") << QPoint(3, 5) << QPoint(4, 2);
    QTest::newRow("from the last cell") << QPoint(6, 6) << QPoint(4, 2);
    QTest::newRow("from outside the values") << QPoint(-1, -1) << QPoint(4, 2);
}

void TestDocument::nextWeight() {
    QFETCH(QPoint, after);
    QFETCH(QPoint, next);
    // Before any weight is set the search must end with nothing instead of going round forever.
    QCOMPARE(matrixCells.nextWeight(QPoint(2, 2)), std::nullopt);
    matrixCells.setText(4, 2, QStringLiteral("7"));
    // " -2" is no plain decimal but converts to -2, so it counts as a weight. "abc" lies between
    // the two weights in search order and has to be passed over.
    matrixCells.setText(3, 5, QStringLiteral(" -2"));
    matrixCells.setText(5, 3, QStringLiteral("abc"));
    QCOMPARE(matrixCells.nextWeight(after).value_or(QPoint(-1, -1)), next);
    // The only weight finds itself again.
    matrixCells.setText(4, 2, QStringLiteral("0"));
    // With one weight left the search goes all the way round, and the starting cell is the last
    // one looked at.
    QCOMPARE(matrixCells.nextWeight(QPoint(3, 5)), std::optional<QPoint>(QPoint(3, 5)));
}

using CellTextList = QList<std::pair<QPoint, QString>>;  // value cell (from 0), text

void TestDocument::savedAreaKeepsTheSmallerForm_data() {
    QTest::addColumn<int>("nodes");
    QTest::addColumn<QString>("fill");  // every cell first
    QTest::addColumn<CellTextList>("texts");
    QTest::addColumn<bool>("sparse");

    // On 300 nodes the area has 90000 cells. A list of the few that are not zero is far smaller
    // than the whole block, but once every cell has a weight, or the grid is tiny, the list saves
    // nothing.
    QTest::newRow("zeros") << 300 << "0" << CellTextList{} << true;
    QTest::newRow("a few weights and odd texts")
        << 300 << "0"
        << CellTextList{{{0, 0}, "7"}, {{299, 299}, "-1"}, {{5, 7}, "007"}, {{7, 5}, "abc"}}
        << true;
    QTest::newRow("weights everywhere") << 300 << "3" << CellTextList{{{4, 4}, "x"}} << false;
    QTest::newRow("a small grid of weights") << 3 << "1" << CellTextList{{{1, 1}, " 5"}} << false;
}

// Either way a saved area puts back exactly the texts it found, and takes no more
// memory than the dense form.
void TestDocument::savedAreaKeepsTheSmallerForm() {
    QFETCH(int, nodes);
    QFETCH(QString, fill);
    QFETCH(CellTextList, texts);
    QFETCH(bool, sparse);
    MatrixInitialisieren(nodes);
    matrixCells.fill(matrixCells.valueArea(), fill);
    for (const auto& [cell, text] : texts) matrixCells.setText(cell.x() + 2, cell.y() + 2, text);
    const QStringList before = CellTexts(matrixCells);
    const QRect area = matrixCells.valueArea();
    // Wrapping saveBlock directly gives the dense form, whatever the content. It is the yardstick
    // for the form that save picks.
    const std::size_t dense = SavedArea(matrixCells.saveBlock(area)).bytes();

    const SavedArea saved = SavedArea::save(matrixCells, area);
    QCOMPARE(saved.bytes() < dense / 10, sparse);
    QVERIFY(saved.bytes() <= dense);
    // Every cell gets a text that differs from what was saved, so restoring has to write the zeros
    // back too and not just the cells that a sparse form lists.
    matrixCells.fill(area, QStringLiteral("9"));
    saved.restore(matrixCells);
    QCOMPARE(CellTexts(matrixCells), before);

    // Within a limit only when it keeps to it.
    QVERIFY(SavedArea::saveWithin(matrixCells, area, saved.bytes()));
    QVERIFY(!SavedArea::saveWithin(matrixCells, area, saved.bytes() - 1));
}

// The steps of the matrix grid, given the names list's cells, touch nothing.
void TestDocument::matrixStepsRefuseOtherCells() {
    const QStringList before = CellTexts(namesCells);
    // These steps need the integer store of the matrix. Given another kind of cells, the cast has
    // to throw before anything is written, so the texts and the number of nodes stay as they were.
    QVERIFY_THROWS_EXCEPTION(std::bad_cast,
                             TransposeChange(namesCells.valueArea()).swap(namesCells));
    QVERIFY_THROWS_EXCEPTION(std::bad_cast,
                             SparseChange({}, namesCells.valueArea()).swap(namesCells));
    QVERIFY_THROWS_EXCEPTION(std::bad_cast, NodeChange::inserted(0, 1)->swap(namesCells));
    QCOMPARE(CellTexts(namesCells), before);
    QCOMPARE(NodeCount(), 5);
}

void TestDocument::digestIsSaltedAndWipesTheText() {
    PasswordDigest first, second;
    QString a = QStringLiteral("Geheim");
    QString b = QStringLiteral("Geheim");
    first.set(a);
    second.set(b);
    // set empties the string it is given, so a caller that still needs the text has to keep a
    // copy.
    QVERIFY(a.isEmpty());
    QVERIFY(b.isEmpty());
    QVERIFY(first.matches("Geheim"));
    QVERIFY(second.matches("Geheim"));
    QVERIFY(!first.matches("geheim"));
    // Characters a lossy 8-bit conversion would merge still differ.
    QString c = QStringLiteral("\u4E2D");
    first.set(c);
    QVERIFY(first.matches(QStringLiteral("\u4E2D")));
    // A question mark is what a conversion to the code page makes of this character. If the digest
    // were taken from such bytes, both this text and the neighbouring character would match.
    QVERIFY(!first.matches(QStringLiteral("?")));
    QVERIFY(!first.matches(QStringLiteral("\u4E2E")));
}

// Runs with a QCoreApplication and no window system. That still provides the event loop from which
// the ordered copies take their turns.
QTEST_GUILESS_MAIN(TestDocument)
#include "tst_document.moc"
