/*
 * Changes a small example graph through the node, transpose, symmetrize, mirror and snapshot calls
 * and compares the cell texts with a table changed by hand. init binds two cell stores to the
 * document, sets up 6 nodes and fills them; the tests then read the result back through table and
 * names. Undo and redo go through change objects whose swap exchanges what they hold with what is
 * shown, so they have to be made before the change they are to undo, except for TransposeChange,
 * which just transposes again. Cell calls take the column first and count two header rows and
 * columns, whereas tables are indexed row first from 0.
 */
#include <QTest>
#include <algorithm>
#include <limits>
#include <optional>

#include "CellTexts.h"
#include "document/CodePage1252.h"
#include "document/GraphDocument.h"
#include "document/GraphSnapshot.h"
#include "document/IntegerCells.h"
#include "document/IntegerText.h"
#include "document/MatrixProcedures.h"
#include "document/Mirror.h"
#include "document/NodeEditing.h"
#include "document/changes/GraphChange.h"
#include "document/changes/NodeChange.h"
#include "document/changes/SparseChange.h"
#include "document/changes/TransposeChange.h"

// The graph's shape changed on the cell store and the document: nodes inserted and
// removed, the matrix transposed and made symmetric, the whole graph kept sparsely
// and given back. Each is checked against the same change made on a plain table of
// texts.
class TestGraphShape : public QObject {
    Q_OBJECT
private slots:
    // Runs before each data row too, so a row never starts from the graph that an earlier one
    // changed.
    void init();
    void cleanup();
    void insertedNodesKeepTheOthers_data();
    void insertedNodesKeepTheOthers();
    void removedNodesComeBackWhole_data();
    void removedNodesComeBackWhole();
    void nodeChangeUndoesAndRedoes();
    void transposeSwapsRowsAndColumns();
    void symmetrizeCopiesTheUpperTriangle();
    void mirrorWritesTheTransposedCells_data();
    void mirrorWritesTheTransposedCells();
    void snapshotGivesTheGraphBack_data();
    void snapshotGivesTheGraphBack();
    void snapshotOfALargeSparseGraphIsSmall();
    void graphChangeTooLargeHoldsNothing();

private:
    // A table of every value cell's text, [row][column].
    using Table = std::vector<QStringList>;
    // Indexed by value coordinates: the entry [0][0] is the cell at column 2, row 2 of the grid.
    Table table() const;
    QStringList names() const;
    // 6 nodes with weights, odd texts and names.
    void fillExample();

    // The sizes are just a start; MatrixInitialisieren, called through init, brings both stores to
    // the size of the graph.
    IntegerCells matrixCells{2, 2};
    TextCells namesCells{1, 1};
    // Declared after the two stores, so it is destroyed before them, as members go in reverse
    // order. It is optional so that init can make it anew and cleanup can end it.
    std::optional<GridBinding> binding;
};

void TestGraphShape::init() {
    // Bound before the calls below, which take no cell store as an argument and reach these two
    // through the binding.
    binding.emplace(matrixCells, &namesCells);
    MatrixInitialisieren(6);
    MatrixNullen();
    // Comes last, because it writes on top of the zeros and the names that the two calls before
    // have set up.
    fillExample();
}

void TestGraphShape::cleanup() {
    binding.reset();
}

TestGraphShape::Table TestGraphShape::table() const {
    Table rows;
    const int n = matrixCells.valueRows();
    // Columns and rows 0 and 1 are headers, name and number, so row r of the values is grid row r
    // + 2 and starts at column 2.
    for (int r = 0; r < n; ++r) rows.push_back(CellTexts(matrixCells, QRect(2, r + 2, n, 1)));
    return rows;
}

// The names as the headers, the names list and the document hold them; they must
// agree.
QStringList TestGraphShape::names() const {
    QStringList shown;
    // Asks the document for the count and not the stores, so headers that were not resized show up
    // as a mismatch.
    const int n = NodeCount();
    for (int k = 0; k < n; ++k) {
        const QString name = FromCodePage(Knotennamen[std::size_t(k)]);
        // A name stands in the top header, in the left header and in the names list, which has one
        // header row and so is offset by 1 and not by 2. On a mismatch the result is a one-entry
        // list with a message, which the caller's QCOMPARE then prints.
        if (matrixCells.text(0, k + 2) != name || matrixCells.text(k + 2, 0) != name ||
            namesCells.text(1, k + 1) != name)
            return {QStringLiteral("names disagree at node %1").arg(k + 1)};
        if (matrixCells.text(1, k + 2) != QString::number(k + 1) ||
            matrixCells.text(k + 2, 1) != QString::number(k + 1) ||
            namesCells.text(0, k + 1) != QString::number(k + 1))
            return {QStringLiteral("numbers wrong at node %1").arg(k + 1)};
        shown << name;
    }
    return shown;
}

void TestGraphShape::fillExample() {
    const int n = NodeCount();
    // The two digits are row and column counted from 1, so row 2, column 3 holds 23 and its mirror
    // 32. No cell off the diagonal equals its mirror, so a mix-up of rows and columns is seen.
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            matrixCells.setTextQuietly(c + 2, r + 2, QString::number(10 * (r + 1) + c + 1));
    // In value coordinates from 0, " 12" goes to row 2, column 1, "abc" to row 0, column 4 and
    // "007" to row 5, column 0. They are in place of 32, 15 and 61.
    matrixCells.setTextQuietly(3, 4, QStringLiteral(" 12"));
    matrixCells.setTextQuietly(6, 2, QStringLiteral("abc"));
    matrixCells.setTextQuietly(2, 7, QStringLiteral("007"));
    Knotennamen[1] = "Ulm";
    // The document holds names in Windows-1252, where F6 is ö; names() converts them before
    // comparing.
    Knotennamen[4] = "K\xf6ln";
    // The names were written straight into the document, so the headers and the list must be
    // refreshed by hand, or names() reports that they disagree.
    NamenAnzeigen();
    FillNamesList();
}

void TestGraphShape::insertedNodesKeepTheOthers_data() {
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("count");
    QTest::newRow("before the first") << 0 << 1;
    QTest::newRow("in the middle") << 3 << 1;
    QTest::newRow("after the last") << 6 << 1;
    QTest::newRow("several at once") << 2 << 3;
}

void TestGraphShape::insertedNodesKeepTheOthers() {
    QFETCH(int, at);
    QFETCH(int, count);
    Table expected = table();
    QStringList expectedNames = names();
    const int n = NodeCount() + count;
    // The old rows are widened first. The new rows put in afterwards already have the full length
    // n and must not be widened again.
    for (QStringList& row : expected)
        for (int i = 0; i < count; ++i) row.insert(at, QStringLiteral("0"));
    for (int i = 0; i < count; ++i) {
        expected.insert(expected.begin() + at, QStringList(n, QStringLiteral("0")));
        // DefaultName counts from 1. For 3 nodes at position 2 the new nodes get the default names
        // 3, 4 and 5, and the nodes behind them keep the names they had.
        expectedNames.insert(at + i, FromCodePage(DefaultName(at + i + 1)));
    }
    InsertNodes(matrixCells, at, count);
    QCOMPARE(NodeCount(), n);
    QCOMPARE(Matrix.size(), n);
    QCOMPARE(matrixCells.colCount(), n + 2);
    QCOMPARE(namesCells.rowCount(), n + 1);
    QCOMPARE(table(), expected);
    QCOMPARE(names(), expectedNames);
    // Odd texts stay what they are: not integer text, or integer text as typed.
    QCOMPARE(matrixCells.invalidCells().size(), std::size_t(1));
}

// The ranges touch the odd texts in different ways: node 1 takes " 12" through its column, node 5
// takes "007" through its row, and nodes 2 to 4 take " 12", "abc" and the name Köln.
void TestGraphShape::removedNodesComeBackWhole_data() {
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("count");
    QTest::newRow("the first") << 0 << 1;
    QTest::newRow("one with odd texts") << 1 << 1;
    QTest::newRow("the last") << 5 << 1;
    QTest::newRow("several") << 2 << 3;
    QTest::newRow("all but one") << 0 << 5;
}

void TestGraphShape::removedNodesComeBackWhole() {
    QFETCH(int, at);
    QFETCH(int, count);
    const Table before = table();
    const QStringList namesBefore = names();
    // The whole grid with its headers, unlike table(), so that the restored headers are compared
    // as well.
    const QStringList allBefore = CellTexts(matrixCells);
    Table expected = before;
    QStringList expectedNames = namesBefore;
    expected.erase(expected.begin() + at, expected.begin() + at + count);
    for (QStringList& row : expected) row.remove(at, count);
    expectedNames.remove(at, count);

    const RemovedNodes removed = RemoveNodes(matrixCells, at, count);
    QCOMPARE(NodeCount(), 6 - count);
    QCOMPARE(table(), expected);
    QCOMPARE(names(), expectedNames);
    QCOMPARE(namesCells.rowCount(), 6 - count + 1);
    // The size worked out from the node counts beforehand must not be above what the removed part
    // really takes up.
    QVERIFY(removed.bytes() >= RemovedNodes::bytesFor(6, count));

    // Needs the graph as RemoveNodes left it, since the rows and columns go back to the positions
    // they were taken from.
    RestoreNodes(matrixCells, removed);
    QCOMPARE(CellTexts(matrixCells), allBefore);
    QCOMPARE(names(), namesBefore);
}

void TestGraphShape::nodeChangeUndoesAndRedoes() {
    const QStringList before = CellTexts(matrixCells);
    // Describes an insertion that the caller carries out itself on the next line; the first swap
    // therefore undoes it and the second does it again.
    auto insertion = NodeChange::inserted(2, 1);
    InsertNodes(matrixCells, 2, 1);
    const QStringList inserted = CellTexts(matrixCells);
    insertion->swap(matrixCells);
    QCOMPARE(CellTexts(matrixCells), before);
    insertion->swap(matrixCells);
    QCOMPARE(CellTexts(matrixCells), inserted);

    // The other way round from inserted: nothing has been removed yet, and the first swap does it,
    // from 7 nodes to 5.
    auto removal = NodeChange::removal(1, 2);
    removal->swap(matrixCells);
    QCOMPARE(NodeCount(), 5);
    removal->swap(matrixCells);
    QCOMPARE(CellTexts(matrixCells), inserted);

    // A change made for another node count leaves the graph alone.
    auto stale = NodeChange::inserted(0, 1);
    // The insertion it stands for never took place, so swapping must not remove node 0 from the 7
    // nodes.
    stale->swap(matrixCells);
    QCOMPARE(CellTexts(matrixCells), inserted);
}

void TestGraphShape::transposeSwapsRowsAndColumns() {
    // Large enough to be shared out to threads, and no multiple of a tile.
    constexpr int n = 1100;
    MatrixInitialisieren(n);
    // Read again through this same pointer after each change below, so the test rests on the store
    // keeping its buffer while it transposes and symmetrizes.
    int32_t* values = matrixCells.values();
    // The column stays below 10000, so each value tells its row and column, and the largest,
    // 10991099, fits in 32 bits. It equals its mirror on the diagonal alone.
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) values[r * n + c] = r * 10000 + c;
    matrixCells.setTextQuietly(60, 3, QStringLiteral("x"));
    matrixCells.setTextQuietly(900, 1000, QStringLiteral("07"));
    // Copied after the two odd texts are set, so it holds the weights that belong to them.
    const std::vector<int32_t> before(values, values + n * n);
    matrixCells.transpose();
    // A plain comparison, with QFAIL for the first wrong cell, instead of a QCOMPARE for each of
    // the 1210000 cells.
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (values[r * n + c] != before[std::size_t(c * n + r)])
                QFAIL(qPrintable(QStringLiteral("cell %1, %2").arg(c).arg(r)));
    // Texts that are not a plain number have to move with their cell, from column 60, row 3 to
    // column 3, row 60.
    QCOMPARE(matrixCells.text(3, 60), QStringLiteral("x"));
    QCOMPARE(matrixCells.text(1000, 900), QStringLiteral("07"));
    TransposeChange undo(matrixCells.valueArea());
    // Transposing twice gives the first matrix back, so the same swap serves for undo and redo.
    undo.swap(matrixCells);
    QVERIFY(std::equal(before.begin(), before.end(), values));
    QCOMPARE(matrixCells.text(60, 3), QStringLiteral("x"));

    // Made symmetric in threads too: every cell below the diagonal differs.
    const IntegerCells::LowerDifference difference = matrixCells.lowerDifference();
    // 1100 * 1099 / 2 = 604450 cells. None of them weighs 0, as rows below the first start at
    // 10000 and "07" weighs 7, so both counts are the same.
    QCOMPARE(difference.cells, std::size_t(n) * (n - 1) / 2);
    QCOMPARE(difference.nonZero, std::size_t(n) * (n - 1) / 2);
    // Made before symmetrize, because afterwards the lower cells equal their mirrors and their old
    // content is gone.
    SparseChange symmetrized(matrixCells.differingLowerCells(), matrixCells.valueArea());
    matrixCells.symmetrize();
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < r; ++c)
            if (values[r * n + c] != values[c * n + r])
                QFAIL(qPrintable(QStringLiteral("cell %1, %2").arg(c).arg(r)));
    symmetrized.swap(matrixCells);
    QVERIFY(std::equal(before.begin(), before.end(), values));
}

void TestGraphShape::symmetrizeCopiesTheUpperTriangle() {
    // Equal weights of different texts differ too.
    matrixCells.setTextQuietly(4, 3, QStringLiteral("0"));
    // "0" and "00" both weigh 0 but differ as text, so the pair counts as a difference and not as
    // a lost weight.
    matrixCells.setTextQuietly(3, 4, QStringLiteral("00"));
    matrixCells.setTextQuietly(5, 6, QStringLiteral("45"));  // as its mirror
    const Table before = table();
    const IntegerCells::LowerDifference difference = matrixCells.lowerDifference();
    Table expected = before;
    std::size_t cells = 0, nonZero = 0;
    // Of the 15 cells below the diagonal, the one set to "45" equals its mirror, which leaves 14.
    // Of these "00" weighs 0, so 13 weights would be lost. The copy takes texts as they are: row
    // 4, column 0 turns from 51 into "abc".
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < r; ++c) {
            QString& lower = expected[std::size_t(r)][c];
            const QString& upper = before[std::size_t(c)][r];
            if (lower == upper) continue;
            ++cells;
            nonZero += TryStrToInt(QStringView(lower)).value_or(0) != 0;
            lower = upper;
        }
    }
    QCOMPARE(difference.cells, cells);
    QCOMPARE(difference.nonZero, nonZero);

    // Has to take the differing cells before symmetrize overwrites them; the swaps further down
    // then go back and forth between the two states.
    SparseChange undo(matrixCells.differingLowerCells(), matrixCells.valueArea());
    QCOMPARE(undo.bytes() >= SparseCells::bytesFor(cells), true);
    matrixCells.symmetrize();
    QCOMPARE(table(), expected);
    QCOMPARE(matrixCells.lowerDifference().cells, std::size_t(0));
    undo.swap(matrixCells);
    QCOMPARE(table(), before);
    undo.swap(matrixCells);
    QCOMPARE(table(), expected);
}

void TestGraphShape::mirrorWritesTheTransposedCells_data() {
    QTest::addColumn<QRect>("area");  // value coordinates
    QTest::addColumn<bool>("uniform");
    QTest::newRow("one cell") << QRect(3, 1, 1, 1) << false;
    QTest::newRow("a block off the diagonal") << QRect(3, 0, 3, 2) << false;
    QTest::newRow("a block across the diagonal") << QRect(1, 0, 3, 4) << false;
    // The same block as the row before, but filled with one text, so that the uniform flag passed
    // to WriteMirror is true.
    QTest::newRow("a filled block across the diagonal") << QRect(1, 0, 3, 4) << true;
}

void TestGraphShape::mirrorWritesTheTransposedCells() {
    QFETCH(QRect, area);
    QFETCH(bool, uniform);
    // The area is given in value coordinates; moving it by 2, 2 skips the headers.
    if (uniform) matrixCells.fill(area.translated(2, 2), QStringLiteral("5"));
    const Table before = table();
    Table expected = before;
    for (int r = area.top(); r <= area.bottom(); ++r) {
        // QRect::contains takes x first, so contains(r, c) asks whether the mirror of row r,
        // column c lies in the area too. In the block of columns 1 to 3 and rows 0 to 3, row 2,
        // column 1 is skipped and gets the 23 of row 1, column 2. Row 0 has its mirrors in column
        // 0, outside the area, so all of them are written.
        for (int c = area.left(); c <= area.right(); ++c) {
            // Inside the area both cells of a pair are written: the upper one wins.
            if (area.contains(r, c) && c < r) continue;
            expected[std::size_t(c)][r] = before[std::size_t(r)][c];
        }
    }
    // Compared over the whole table, so a write outside the area and its mirror is noticed as
    // well.
    WriteMirror(matrixCells, area.translated(2, 2), uniform);
    QCOMPARE(table(), expected);
}

void TestGraphShape::snapshotGivesTheGraphBack_data() {
    QTest::addColumn<int>("resetTo");
    QTest::newRow("reset to the same size") << 6;
    // Here the snapshot must bring the node count back from 3 to 6 before its cells have a place.
    QTest::newRow("reset to another size") << 3;
}

void TestGraphShape::snapshotGivesTheGraphBack() {
    QFETCH(int, resetTo);
    matrixCells.setTextQuietly(5, 5, QStringLiteral("0"));
    const QStringList all = CellTexts(matrixCells);
    const QStringList shownNames = names();
    // Worked out before the snapshot is taken, so a caller can judge the size without building it;
    // the two must agree exactly.
    const std::size_t expectedBytes = GraphSnapshotBytes();
    const GraphSnapshot snapshot = TakeGraphSnapshot();
    QCOMPARE(snapshot.bytes(), expectedBytes);
    // Of the 6 names only Ulm and Köln are held, the two that fillExample set.
    QCOMPARE(snapshot.names.size(), std::size_t(2));
    QCOMPARE(snapshot.cells.values.size(), std::size_t(6 * 6 - 2));  // "abc" and "0" weigh 0

    // Wipes the graph, so whatever is compared afterwards comes from the snapshot, the text "abc"
    // included, though it is not among the 34 values.
    MatrixInitialisieren(resetTo);
    MatrixNullen();
    RestoreGraphSnapshot(snapshot);
    QCOMPARE(NodeCount(), 6);
    QCOMPARE(CellTexts(matrixCells), all);
    QCOMPARE(names(), shownNames);
}

void TestGraphShape::snapshotOfALargeSparseGraphIsSmall() {
    MatrixInitialisieren(2000);
    MatrixNullen();
    matrixCells.setTextQuietly(1500, 20, QStringLiteral("3"));
    matrixCells.setTextQuietly(20, 1500, QStringLiteral("-4"));
    // Two weights among 4000000 cells: the size has to follow what is set and not the node count
    // squared.
    QVERIFY(GraphSnapshotBytes() < 1024);
    // The second argument limits what the change may hold once it is swapped; the 4-node graph
    // that it takes over fits into it.
    GraphChange change(TakeGraphSnapshot(), 1024);
    MatrixInitialisieren(4);
    MatrixNullen();
    // Puts the 2000 nodes back and keeps the 4-node graph in exchange, which is what makes the
    // second swap possible.
    change.swap(matrixCells);
    QCOMPARE(NodeCount(), 2000);
    QCOMPARE(matrixCells.text(1500, 20), QStringLiteral("3"));
    QCOMPARE(matrixCells.text(20, 1500), QStringLiteral("-4"));
    QCOMPARE(matrixCells.nonZeroCount(), std::size_t(2));
    // And the 4-node graph back again.
    change.swap(matrixCells);
    QCOMPARE(NodeCount(), 4);
}

void TestGraphShape::graphChangeTooLargeHoldsNothing() {
    const QStringList all = CellTexts(matrixCells);
    // The limit of 1 MiB is ample for these few nodes, so this first part is the ordinary undo
    // against which the small limit is set.
    GraphChange change(TakeGraphSnapshot(), 1 << 20);
    MatrixInitialisieren(2);
    MatrixNullen();
    change.swap(matrixCells);
    QCOMPARE(CellTexts(matrixCells), all);
    // Too large for the limit, the graph shown when undoing is not kept: the step
    // cannot be redone.
    GraphChange small(TakeGraphSnapshot(), 16);
    MatrixInitialisieren(2);
    MatrixNullen();
    // The limit of 16 bytes does not stop the undo itself: the 6 nodes come back, and what is
    // dropped is the 2-node graph.
    small.swap(matrixCells);
    QCOMPARE(CellTexts(matrixCells), all);
    // The largest size_t marks a change that holds nothing to go back to, and the next swap must
    // leave the graph as it is.
    QCOMPARE(small.bytes(), std::numeric_limits<std::size_t>::max());
    small.swap(matrixCells);
    QCOMPARE(CellTexts(matrixCells), all);
}

// Needs no display: the cell stores are used here without a view.
QTEST_GUILESS_MAIN(TestGraphShape)
#include "tst_graphshape.moc"
