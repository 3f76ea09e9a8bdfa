/*
 * Drives a DrawingView shown over a grid store through its canvas, buttons and signals. A test
 * fills the cells with names and weights, shows the view and waits until its layout has ended,
 * then clicks, edits or saves and looks at the drawing, the message or the files written. Layout,
 * painting and saving finish later than the call that starts them, so the checks poll for the end
 * of each. Recorders stand in for the file dialogs and message boxes. The view refers to the
 * cells, which therefore have to outlive it.
 */
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include "BoxRecorder.h"
#include "FileDialogRecorder.h"
#include "GraphCells.h"
#include "GuiHelpers.h"
#include "document/CodePage1252.h"
#include "toolkit/DrawingView.h"
#include "toolkit/FileDialog.h"

// The drawing view as the user works it: clicks on nodes and lines, the choice of
// layout, saving the drawing, and a graph too large to draw.
class TestDrawingView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void clickingANodeOrALine_data();
    void clickingANodeOrALine();
    void theCanvasShowsTheDrawing();
    void aBurstOfEditsIsLaidOutOnce();
    void theHierarchicalLayout();
    void tooLargeToDraw_data();
    void tooLargeToDraw();
    void grownTooLargeWhileLaidOut();
    void savingAsPngAndSvg();
    void savingFailsWithAMessage();
    void aLongLayoutCanBeCancelled();
    void aLayoutTooLongIsStopped();

private:
    // Returns a result because a failed check inside a helper leaves just the helper. The test
    // wraps the call in QVERIFY so that it stops as well.
    [[nodiscard]] bool showView(const QStringList& names, const std::vector<GraphWeight>& weights);

    // Declared before the view, so that the view is destroyed first. cleanup keeps the same order.
    std::unique_ptr<IntegerCells> cells_;
    std::unique_ptr<DrawingView> view_;
};

namespace {

// The names carry characters with a meaning of their own in dot or in markup: quotes, a backslash,
// \N, which dot replaces by the node's name, and tags. They have to come out as plain text.
const QStringList kNames{QStringLiteral("Anfang"), QStringLiteral("B \"zwei\""),
                         QStringLiteral("C:\\N"), QStringLiteral("<b>D</b>")};
// A loop, opposite equal weights, opposite different weights, a negative weight.
const std::vector<GraphWeight> kWeights{{0, 0, 2}, {0, 1, 5}, {1, 0, 5},
                                        {1, 2, 3}, {2, 1, 4}, {2, 3, -7}};

// The middle of an edge's line: of its middle piece, halfway.
QPointF middleOf(const DrawnEdge& edge) {
    // A path is a start point followed by three points for each cubic piece. Seven points make two
    // pieces, and the one from index 3 is taken. Halfway along a cubic the weights are 1, 3, 3 and
    // 1, over 8.
    const std::size_t pieces = (edge.path.size() - 1) / 3;
    const std::size_t first = 3 * (pieces / 2);
    const QPointF p0 = edge.path[first], p1 = edge.path[first + 1], p2 = edge.path[first + 2],
                  p3 = edge.path[first + 3];
    return (p0 + 3 * p1 + 3 * p2 + p3) / 8;
}

// count weights, each between another pair of nodes and one way only, so that
// each is a line of its own.
std::vector<GraphWeight> OneWayWeights(int nodes, int count) {
    // Taking just pairs with a < b leaves out loops and opposite directions. Four nodes and a
    // count of 5 give 0-1, 0-2, 0-3, 1-2 and 1-3. The weight lies between 1 and 7, never 0, which
    // would be no line. When the pairs run out, the list is shorter than count.
    std::vector<GraphWeight> weights;
    for (int a = 0; a < nodes && int(weights.size()) < count; ++a)
        for (int b = a + 1; b < nodes && int(weights.size()) < count; ++b)
            weights.push_back({a, b, (a + b) % 7 + 1});
    return weights;
}

}  // namespace

void TestDrawingView::init() {
    cells_ = std::make_unique<IntegerCells>(2, 2);
}

void TestDrawingView::cleanup() {
    view_.reset();
    cells_.reset();
}

bool TestDrawingView::showView(const QStringList& names, const std::vector<GraphWeight>& weights) {
    // The cells are filled before the view exists, so its first layout already sees the whole
    // graph.
    FillGraphCells(*cells_, names, weights);
    view_ = std::make_unique<DrawingView>(*cells_);
    view_->resize(700, 500);
    view_->show();
    HELPER_VERIFY(QTest::qWaitForWindowExposed(view_.get()));
    // True means that the layout has ended, not that there is a drawing: a graph that is too large
    // ends here as well, with a message in place of the drawing.
    HELPER_VERIFY(QTest::qWaitFor([this] { return !view_->layoutPending(); }, 20000));
    return true;
}

void TestDrawingView::clickingANodeOrALine_data() {
    QTest::addColumn<int>("node");  // from 1, or 0 for a line
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");

    // Nodes and line ends are numbered from 1 in these rows, as in the signals, while the
    // drawing's own indexes start at 0.
    for (int node = 1; node <= 4; ++node) QTest::addRow("node %d", node) << node << 0 << 0;
    QTest::newRow("a loop") << 0 << 1 << 1;
    QTest::newRow("one line for two equal weights") << 0 << 1 << 2;
    QTest::newRow("the other of the two equal weights") << 0 << 2 << 1;
    QTest::newRow("one of two different weights") << 0 << 2 << 3;
    QTest::newRow("the other of two different weights") << 0 << 3 << 2;
    QTest::newRow("a negative weight") << 0 << 3 << 4;
}

void TestDrawingView::clickingANodeOrALine() {
    QFETCH(int, node);
    QFETCH(int, from);
    QFETCH(int, to);
    QVERIFY(showView(kNames, kWeights));
    const GraphDrawing* drawing = view_->drawing();
    QVERIFY(drawing);
    // The spies are attached after the view has settled, so they hold nothing but the clicks made
    // below.
    QSignalSpy nodes(view_.get(), &DrawingView::nodeClicked);
    QSignalSpy edges(view_.get(), &DrawingView::edgeClicked);

    QPointF at;
    if (node > 0) {
        at = drawing->nodes[std::size_t(node - 1)].center;
    } else {
        // Opposite equal weights share one line without an arrow, so asking for 2 to 1 may give
        // the line drawn for 1 to 2. The expected ends are then taken from the line found.
        const DrawnEdge* edge = drawing->edgeFor(from - 1, to - 1);
        QVERIFY(edge);
        at = middleOf(*edge);
        // The one line of two equal weights answers with the weight it was drawn for.
        if (!edge->arrow) std::tie(from, to) = std::pair(edge->from + 1, edge->to + 1);
    }
    QTest::mouseClick(view_->canvas(), Qt::LeftButton, {}, view_->canvasPointOf(at).toPoint());
    if (node > 0) {
        QCOMPARE(nodes.count(), 1);
        QCOMPARE(nodes.at(0).at(0).toInt(), node);
        QCOMPARE(edges.count(), 0);
    } else {
        QCOMPARE(nodes.count(), 0);
        QCOMPARE(edges.count(), 1);
        QCOMPARE(edges.at(0).at(0).toInt(), from);
        QCOMPARE(edges.at(0).at(1).toInt(), to);
    }

    // Off the drawing nothing answers; dragging moves the drawing, with no click.
    QTest::mouseClick(view_->canvas(), Qt::LeftButton, {}, QPoint(2, 2));
    // The press starts on the very spot that answered a click before, so it is the movement that
    // keeps this one from counting. The signals still add up to 1, and the spot has moved by
    // exactly the distance dragged.
    const QPoint p = view_->canvasPointOf(at).toPoint();
    QTest::mousePress(view_->canvas(), Qt::LeftButton, {}, p);
    QTest::mouseMove(view_->canvas(), p + QPoint(30, 20));
    QTest::mouseRelease(view_->canvas(), Qt::LeftButton, {}, p + QPoint(30, 20));
    QCOMPARE(nodes.count() + edges.count(), 1);
    QCOMPARE(view_->canvasPointOf(at).toPoint(), p + QPoint(30, 20));
}

void TestDrawingView::theCanvasShowsTheDrawing() {
    QVERIFY(showView(kNames, kWeights));
    const DrawnNode node = view_->drawing()->nodes[0];
    // Inside the ellipse, beside the name.
    const QPointF inside = node.center + QPointF(0.42 * node.size.width(), 0);
    // Maps the drawing point to the canvas anew on each call. After the drag it therefore samples
    // the same spot of the node at its new place.
    auto shownAt = [this](QPointF drawingPoint) {
        const QPoint p = view_->canvasPointOf(drawingPoint).toPoint();
        return view_->canvas()->grab().toImage().pixel(p);
    };
    const QRgb fill = qRgb(0xFF, 0xF8, 0xDC);
    QTRY_VERIFY(!view_->rendering());
    QCOMPARE(shownAt(inside), fill);
    QCOMPARE(view_->canvas()->grab().toImage().pixel(1, 1), qRgb(255, 255, 255));

    // Moved: the picture follows at once, and is painted anew.
    const QPoint p = view_->canvasPointOf(node.center).toPoint();
    QTest::mousePress(view_->canvas(), Qt::LeftButton, {}, p);
    QTest::mouseMove(view_->canvas(), p + QPoint(-40, 25));
    QTest::mouseRelease(view_->canvas(), Qt::LeftButton, {}, p + QPoint(-40, 25));
    // Checked without waiting, so the moved picture must already be right before the new one is
    // ready. The second check, after the wait, looks at the new one.
    QCOMPARE(shownAt(inside), fill);
    QTRY_VERIFY(!view_->rendering());
    QCOMPARE(shownAt(inside), fill);
}

void TestDrawingView::aBurstOfEditsIsLaidOutOnce() {
    QVERIFY(showView(kNames, kWeights));
    QSignalSpy shown(view_.get(), &DrawingView::drawingShown);
    // Through the cells, as the grid writes them: each edit tells the view.
    cells_->setText(2 + 3, 2 + 0, u"11");  // Anfang -> D
    cells_->setText(2 + 0, 2 + 3, u"12");  // D -> Anfang
    cells_->setText(2 + 2, 2 + 1, u"0");   // B -> C gone
    cells_->setText(0, 2 + 3, u"Dora");
    QTRY_VERIFY_WITH_TIMEOUT(!view_->layoutPending(), 20000);
    // All four edits fall into one turn of the event loop, with no waiting between them, and must
    // lead to a single new drawing.
    QCOMPARE(shown.count(), 1);
    const GraphDrawing* drawing = view_->drawing();
    QVERIFY(drawing->edgeFor(0, 3) && drawing->edgeFor(0, 3)->label == QStringLiteral("11"));
    // The weights 11 and 12 differ, so the two directions are lines of their own with an arrow
    // each.
    QVERIFY(drawing->edgeFor(3, 0) && drawing->edgeFor(3, 0)->arrow);
    // The weight 0 removed this line. The one from C back to B remains, and it must not be handed
    // out for the other direction.
    QVERIFY(!drawing->edgeFor(1, 2));
    QCOMPARE(drawing->nodes[3].label, QStringLiteral("Dora"));
}

void TestDrawingView::theHierarchicalLayout() {
    // A chain: in ranks, every arrow points down.
    QVERIFY(showView(NumberedNames(5), {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}}));
    // Canvas coordinates grow downwards, so in ranks each node of the chain must lie clearly below
    // the one before, by more than 20 units.
    Click(view_->findChild<QRadioButton*>(QStringLiteral("hierarchicalLayout")));
    QCOMPARE(view_->layoutStyle(), LayoutStyle::Hierarchical);
    QTRY_VERIFY_WITH_TIMEOUT(!view_->layoutPending(), 20000);
    const GraphDrawing* drawing = view_->drawing();
    QVERIFY(drawing);
    for (int i = 1; i < 5; ++i)
        QVERIFY(drawing->nodes[std::size_t(i)].center.y() >
                drawing->nodes[std::size_t(i - 1)].center.y() + 20);
}

void TestDrawingView::tooLargeToDraw_data() {
    QTest::addColumn<int>("nodes");
    QTest::addColumn<int>("edges");
    QTest::addColumn<bool>("hierarchical");

    // One line more than the limit for forces, and in the next row one node more than the limit
    // for ranks. The second graph can still be drawn by forces, so the outcome depends on the
    // layout chosen.
    QTest::newRow("lines") << 700 << LimitsFor(LayoutStyle::Force).edges + 1 << false;
    QTest::newRow("for ranks, not for forces")
        << LimitsFor(LayoutStyle::Hierarchical).nodes + 1 << 10 << true;
}

void TestDrawingView::tooLargeToDraw() {
    QFETCH(int, nodes);
    QFETCH(int, edges);
    QFETCH(bool, hierarchical);
    QVERIFY(showView(NumberedNames(nodes), OneWayWeights(nodes, edges)));
    if (hierarchical) {
        // The graph is drawn by forces first. Changing to ranks must then take that drawing away
        // and not leave it standing under the message.
        QVERIFY(view_->drawing());
        Click(view_->findChild<QRadioButton*>(QStringLiteral("hierarchicalLayout")));
        QTRY_VERIFY_WITH_TIMEOUT(!view_->layoutPending(), 20000);
    }
    const LayoutStyle style = hierarchical ? LayoutStyle::Hierarchical : LayoutStyle::Force;
    QVERIFY(!view_->drawing());
    QCOMPARE(view_->message(), TooLargeText(style, nodes, edges));
    QVERIFY(!view_->findChild<QPushButton*>(QStringLiteral("savePng"))->isEnabled());
    if (hierarchical) {
        // Going back shows that the refusal belongs to the layout and not to the graph: the
        // drawing returns without any edit.
        Click(view_->findChild<QRadioButton*>(QStringLiteral("forceLayout")));
        QTRY_VERIFY_WITH_TIMEOUT(view_->drawing(), 20000);
    }
}

void TestDrawingView::grownTooLargeWhileLaidOut() {
    // showView is of no use here, as it waits for the layout to end, and this test needs the
    // layout still running when the cells change.
    FillGraphCells(*cells_, NumberedNames(300), RandomWeights(300, 1000, 2));
    view_ = std::make_unique<DrawingView>(*cells_);
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
    // The layout of 300 nodes runs while the grid grows beyond what is drawn; its
    // result comes too late to be shown.
    QTRY_VERIFY(view_->layoutPending());
    const int lines = LimitsFor(LayoutStyle::Force).edges + 1;
    FillGraphCells(*cells_, NumberedNames(700), OneWayWeights(700, lines));
    QTRY_VERIFY_WITH_TIMEOUT(!view_->layoutPending(), 20000);
    // The message has to name the size of the new graph. A late result for the 300 nodes must
    // neither replace it nor appear as a drawing.
    QCOMPARE(view_->message(), TooLargeText(LayoutStyle::Force, 700, lines));
    QVERIFY(!view_->drawing());
}

void TestDrawingView::savingAsPngAndSvg() {
    QStringList names = kNames;
    // A name in code page 1252 with ö, ß and €, to see that they reach the SVG file. The literal
    // is split because the e would be read as part of the escape before it.
    names << FromCodePage(
        "Gr\xF6\xDF"
        "e \x80");
    QVERIFY(showView(names, kWeights));
    QTemporaryDir dir;
    FileDialogRecorder dialogs;
    dialogs.choose = [&](const FileDialogRecorder::Asked& dialog) {
        // Without a suffix: the view adds it.
        return dialog.mode == FileDialogMode::Save
                   ? std::optional(
                         FileChoice{dir.filePath(QStringLiteral("zeichnung")), dialog.filters[0]})
                   : std::nullopt;
    };
    const auto asked = [&] {
        const FileDialogRecorder::Asked& last = dialogs.asked.constLast();
        return last.caption + u' ' + last.filters.join(u';');
    };

    QSignalSpy saved(view_.get(), &DrawingView::saved);
    Click(view_->findChild<QPushButton*>(QStringLiteral("savePng")));
    QCOMPARE(dialogs.asked.size(), 1);
    QCOMPARE(asked(), QStringLiteral("Zeichnung speichern als PNG PNG-Bilder (*.png)"));
    QTRY_COMPARE(saved.count(), 1);
    QImage png(dir.filePath(QStringLiteral("zeichnung.png")), "PNG");
    QVERIFY(!png.isNull());
    const QRectF bounds = view_->drawing()->bounds;
    // The picture has a margin on both sides and two pixels for each drawing unit, rounded up.
    // Bounds 100 wide with a margin of 10 would give (100 + 20) * 2 = 240 pixels.
    QCOMPARE(png.width(), int(std::ceil((bounds.width() + 2 * DrawingMargin) * 2)));
    // Ink where a node is, white in the margin.
    const QPointF node = view_->drawing()->nodes[0].center;
    int dark = 0;
    // Looks along 41 points across the node's centre, placed with the same margin and factor as
    // the width above. One dark pixel from the name or the outline is enough.
    for (int dx = -20; dx <= 20; ++dx) {
        const QRgb pixel = png.pixel(int((node.x() + DrawingMargin + dx) * 2),
                                     int((node.y() + DrawingMargin) * 2));
        dark += qGray(pixel) < 128;
    }
    QVERIFY(dark > 0);
    QCOMPARE(png.pixel(1, 1), qRgb(255, 255, 255));

    Click(view_->findChild<QPushButton*>(QStringLiteral("saveSvg")));
    QCOMPARE(dialogs.asked.size(), 2);
    QCOMPARE(asked(), QStringLiteral("Zeichnung speichern als SVG SVG-Bilder (*.svg)"));
    QTRY_COMPARE(saved.count(), 2);
    QFile svg(dir.filePath(QStringLiteral("zeichnung.svg")));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svg);
    QStringList texts;
    // Reading the file as XML shows that it is well formed, and it turns escaped characters back,
    // so "<b>D</b>" must be found as text and not as an element.
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"text")
            texts << xml.readElementText();
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    for (const QString& name : names) QVERIFY2(texts.contains(name), qPrintable(name));
    for (const char* weight : {"2", "5", "3", "4", "-7"})
        QVERIFY(texts.contains(QLatin1String(weight)));
    // Exactly two files: the suffixes were added, and no temporary file is left beside them.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             (QStringList{QStringLiteral("zeichnung.png"), QStringLiteral("zeichnung.svg")}));

    // Cancelled: nothing written.
    dialogs.choose = {};
    BoxRecorder boxes;
    Click(view_->findChild<QPushButton*>(QStringLiteral("savePng")));
    QVERIFY(!view_->saving());
    QCOMPARE(saved.count(), 2);
    QVERIFY(boxes.boxes.empty());
}

void TestDrawingView::savingFailsWithAMessage() {
    QVERIFY(showView(kNames, kWeights));
    QTemporaryDir dir;
    // The folder "fehlt" does not exist, so the file cannot be created there.
    const QString name = dir.filePath(QStringLiteral("fehlt/zeichnung.svg"));
    FileDialogRecorder dialogs;
    dialogs.choose = [&](const FileDialogRecorder::Asked& dialog) {
        return std::optional(FileChoice{name, dialog.filters[0]});
    };
    BoxRecorder boxes;
    Click(view_->findChild<QPushButton*>(QStringLiteral("saveSvg")));
    QTRY_VERIFY(!view_->saving());
    QCOMPARE(boxes.boxes.size(), std::size_t(1));
    QCOMPARE(boxes.boxes[0].kind, BoxKind::Error);
    // Just the beginning is compared, up to the colon, as the reason that follows is not fixed by
    // this test. The folder must still be empty afterwards, so the missing one was not created
    // either.
    QVERIFY2(boxes.boxes[0].text.startsWith(
                 QStringLiteral("Die Zeichnung lässt sich nicht in \u201E%1\u201C speichern: ")
                     .arg(name)),
             qPrintable(boxes.boxes[0].text));
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestDrawingView::aLongLayoutCanBeCancelled() {
    // Drawn by forces at once; in ranks, dot takes many seconds over random edges.
    const int n = LimitsFor(LayoutStyle::Hierarchical).nodes;
    QVERIFY(showView(NumberedNames(n),
                     RandomWeights(n, LimitsFor(LayoutStyle::Hierarchical).edges, 3)));
    QVERIFY(view_->drawing());
    QVERIFY(!view_->progressShown());
    // Kept as a pointer, so the comparisons below show that the very same drawing stays, and not
    // an equal one laid out again.
    const GraphDrawing* before = view_->drawing();
    Click(view_->findChild<QRadioButton*>(QStringLiteral("hierarchicalLayout")));
    QVERIFY(view_->layoutPending());
    // Quiet for half a second, then the bar and "Abbrechen"; the drawing before stays.
    QVERIFY(!view_->progressShown());
    QTRY_VERIFY(view_->progressShown());
    QCOMPARE(view_->drawing(), before);
    auto* cancel = view_->findChild<QPushButton*>(QStringLiteral("cancelLayout"));
    QCOMPARE(cancel->text(), QStringLiteral("Abbrechen"));
    Click(cancel);
    QTRY_VERIFY(!view_->layoutPending());
    QVERIFY(!view_->progressShown());
    QCOMPARE(view_->drawing(), before);
    // Cancelling is the user's choice and no failure, so it leaves no message behind.
    QCOMPARE(view_->message(), QString());
}

void TestDrawingView::aLayoutTooLongIsStopped() {
    const int n = LimitsFor(LayoutStyle::Hierarchical).nodes;
    QVERIFY(showView(NumberedNames(n),
                     RandomWeights(n, LimitsFor(LayoutStyle::Hierarchical).edges, 3)));
    // Shortens the limit to 1500 milliseconds, well below the 10 seconds that the test waits.
    view_->setLayoutTimeLimit(1500);
    Click(view_->findChild<QRadioButton*>(QStringLiteral("hierarchicalLayout")));
    QTRY_VERIFY_WITH_TIMEOUT(!view_->layoutPending(), 10000);
    // Unlike cancelling, running out of time takes the drawing away and puts the message in its
    // place.
    QVERIFY(!view_->drawing());
    QCOMPARE(view_->message(), DrawingView::TimedOutText(LayoutStyle::Hierarchical));
    QVERIFY(!view_->progressShown());
    // TimedOutText is given the layout and not the limit, so the wording speaks of 30 seconds
    // under the shortened limit too.
    QVERIFY(view_->message().startsWith(
        QStringLiteral("Die Anordnung dauerte länger als 30 Sekunden und wurde abgebrochen.")));
}

// Unlike the document tests this needs a full QApplication, as widgets cannot be created without
// one.
QTEST_MAIN(TestDrawingView)
#include "tst_drawingview.moc"
