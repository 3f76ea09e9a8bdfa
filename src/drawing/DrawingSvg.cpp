/*
 * Turns a finished layout into an SVG document in memory. Coordinates pass through unchanged,
 * since the layout is already in points with y growing downwards, as in SVG; the helpers only
 * format numbers, colours and texts. SVG paints in document order, so the sequence of writes is
 * the stacking: white ground, lines with arrowheads, weights, then nodes over everything.
 */
#include "drawing/DrawingSvg.h"

#include <QXmlStreamWriter>

#include "drawing/GraphLayout.h"

namespace {

// Fixed notation with two decimals and a period in any locale, so 0.5 gives 0.50 and no exponent
// appears.
QString number(qreal value) {
    return QString::number(value, 'f', 2);
}

// Zero-padded to six hex digits: 0xff becomes #0000ff. Bits above the lowest 24 would lengthen the
// result.
QString color(uint32_t rgb) {
    return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0'));
}

QString point(const QPointF& p) {
    return number(p.x()) + u',' + number(p.y());
}

// SVG 1.1 admits no control characters but tab and line feed, not even as
// references.
QString xmlText(const QString& text) {
    QString clean = text;
    // One replacement character for each forbidden one keeps the length; a carriage return is
    // replaced too.
    for (QChar& ch : clean)
        if (ch.unicode() < 0x20 && ch != u'\t' && ch != u'\n') ch = QChar(0xFFFD);
    return clean;
}

// Sets no fill: the text takes that of the enclosing group, or SVG's default black.
void writeText(QXmlStreamWriter& xml, const QPointF& center, qreal size, const QString& text) {
    xml.writeStartElement(QStringLiteral("text"));
    xml.writeAttribute(QStringLiteral("x"), number(center.x()));
    xml.writeAttribute(QStringLiteral("y"), number(center.y()));
    xml.writeAttribute(QStringLiteral("font-size"), number(size));
    xml.writeAttribute(QStringLiteral("text-anchor"), QStringLiteral("middle"));
    xml.writeAttribute(QStringLiteral("dominant-baseline"), QStringLiteral("central"));
    // Without this, viewers collapse runs of spaces in a name.
    xml.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    xml.writeCharacters(xmlText(text));
    xml.writeEndElement();
}

}  // namespace

QByteArray DrawingSvg(const GraphDrawing& drawing) {
    const QRectF area =
        drawing.bounds.adjusted(-DrawingMargin, -DrawingMargin, DrawingMargin, DrawingMargin);
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("svg"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    xml.writeAttribute(QStringLiteral("width"), number(area.width()) + QStringLiteral("pt"));
    xml.writeAttribute(QStringLiteral("height"), number(area.height()) + QStringLiteral("pt"));
    // The same numbers as width and height, so one user unit is one point. With bounds starting at
    // 0,0 the origin is negative by the margin.
    xml.writeAttribute(
        QStringLiteral("viewBox"),
        QStringLiteral("%1 %2 %3 %4")
            .arg(number(area.x()), number(area.y()), number(area.width()), number(area.height())));
    xml.writeAttribute(QStringLiteral("font-family"),
                       QStringLiteral("Liberation Sans, Helvetica, Arial, sans-serif"));

    xml.writeEmptyElement(QStringLiteral("rect"));
    xml.writeAttribute(QStringLiteral("x"), number(area.x()));
    xml.writeAttribute(QStringLiteral("y"), number(area.y()));
    xml.writeAttribute(QStringLiteral("width"), number(area.width()));
    xml.writeAttribute(QStringLiteral("height"), number(area.height()));
    xml.writeAttribute(QStringLiteral("fill"), QStringLiteral("white"));

    xml.writeStartElement(QStringLiteral("g"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("edges"));
    for (const DrawnEdge& edge : drawing.edges) {
        // The path must not be empty; readDrawing puts in a straight piece when Graphviz gives
        // none.
        QString d = QStringLiteral("M") + point(edge.path.front());
        // A start point, then three points for each cubic piece: with 7 points i is 1 and 4. An
        // incomplete last piece is left out.
        for (std::size_t i = 1; i + 2 < edge.path.size(); i += 3)
            d += QStringLiteral(" C") + point(edge.path[i]) + u' ' + point(edge.path[i + 1]) +
                 u' ' + point(edge.path[i + 2]);
        xml.writeEmptyElement(QStringLiteral("path"));
        xml.writeAttribute(QStringLiteral("d"), d);
        xml.writeAttribute(QStringLiteral("fill"), QStringLiteral("none"));
        xml.writeAttribute(QStringLiteral("stroke"), color(EdgeColor(edge)));
        // The curve stops at the head's base, and the triangle fills the gap to the tip.
        if (edge.arrow) {
            const ArrowHead head = ArrowHeadOf(edge);
            xml.writeEmptyElement(QStringLiteral("polygon"));
            xml.writeAttribute(QStringLiteral("points"),
                               point(head[0]) + u' ' + point(head[1]) + u' ' + point(head[2]));
            xml.writeAttribute(QStringLiteral("fill"), color(EdgeColor(edge)));
        }
    }
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("g"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("weights"));
    // A second pass over the edges, so that no later line crosses an earlier weight.
    for (const DrawnEdge& edge : drawing.edges) {
        // The group carries the edge's colour to its text.
        xml.writeStartElement(QStringLiteral("g"));
        xml.writeAttribute(QStringLiteral("fill"), color(EdgeColor(edge)));
        writeText(xml, edge.labelCenter, EdgeFontSize, edge.label);
        xml.writeEndElement();
    }
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("g"));
    xml.writeAttribute(QStringLiteral("class"), QStringLiteral("nodes"));
    for (const DrawnNode& node : drawing.nodes) {
        xml.writeEmptyElement(QStringLiteral("ellipse"));
        xml.writeAttribute(QStringLiteral("cx"), number(node.center.x()));
        xml.writeAttribute(QStringLiteral("cy"), number(node.center.y()));
        // SVG takes radii, the node holds full extents: a width of 54 gives 27.00.
        xml.writeAttribute(QStringLiteral("rx"), number(node.size.width() / 2));
        xml.writeAttribute(QStringLiteral("ry"), number(node.size.height() / 2));
        xml.writeAttribute(QStringLiteral("fill"), color(NodeFill));
        xml.writeAttribute(QStringLiteral("stroke"), QStringLiteral("black"));
        writeText(xml, node.center, NodeFontSize, node.label);
    }
    xml.writeEndElement();

    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}
