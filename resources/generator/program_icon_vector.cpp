// The program icon as a vector drawing on a 32-unit square, the grid of the
// 32 px pixel drawing: the window's rectangles, and the root sign and the x
// as strokes turned into outlines. The PNGs from 24 px up and the SVG are
// made from the same shapes; only the PNGs put the rectangles' edges on
// whole pixels, so that the window's frame and title bar stay sharp at sizes
// that are no multiple of 32.

#include "pictures.h"
#include "program_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <stdexcept>
#include <vector>

namespace {

using namespace program_icon;

constexpr double kGrid = 32;

struct Shape {
    QPainterPath outline;  // filled with the winding rule
    Colour colour;
    bool box = false;      // a rectangle, whose edges a bitmap puts on pixels
};

Shape rectangle(double x, double y, double w, double h, Colour colour)
{
    QPainterPath path;
    path.addRect(x, y, w, h);
    return {path, colour, true};
}

// A line through `points`, `width` wide, with flat ends. Corners are mitred,
// but one whose miter would reach out more than twice the width (the bottom
// of the root sign) is bevelled, as SVG's miter limit 2 does it.
QPainterPath stroke(const QPolygonF &points, double width)
{
    QPainterPath line;
    line.addPolygon(points);
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::SvgMiterJoin);
    stroker.setMiterLimit(2);
    return stroker.createStroke(line).simplified();
}

std::vector<Shape> shapes()
{
    return {
        rectangle(3, 5, 29, 26, Shadow),
        rectangle(1, 3, 29, 26, Frame),
        rectangle(2, 4, 27, 5, Title),
        rectangle(3, 6, 9, 1, TitleLight),
        rectangle(17, 5, 3, 3, Face),
        rectangle(21, 5, 3, 3, Face),
        rectangle(25, 5, 3, 3, Red),
        rectangle(2, 9, 27, 19, White),
        // The small 3: top, right side, bottom, and its middle stroke.
        {stroke({{5, 12.5}, {7.5, 12.5}, {7.5, 16.5}, {5, 16.5}}, 1), Glyph},
        {stroke({{6, 14.5}, {7.5, 14.5}}, 1), Glyph},
        // The tick, then one line down, up and along the bar.
        {stroke({{5, 20.9}, {8.8, 19.3}}, 1.2), Glyph},
        {stroke({{9, 19.4}, {11.6, 24.6}, {16, 12}, {28, 12}}, 2), Glyph},
        // The x under the bar.
        {stroke({{19, 15.2}, {25, 23.8}}, 1.8), Glyph},
        {stroke({{25, 15.2}, {19, 23.8}}, 1.8), Glyph},
    };
}

QString number(double value)
{
    // Three decimals are far below a pixel at any size a desktop shows.
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

QString svgPathData(const QPainterPath &path)
{
    QString data;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isCurveTo())
            throw std::runtime_error("program icon: the outlines hold no curves");
        if (!data.isEmpty())
            data += u' ';
        data += (e.isMoveTo() ? u'M' : u'L') + number(e.x) + u' ' + number(e.y);
        const bool subpathEnds = i + 1 == path.elementCount() || path.elementAt(i + 1).isMoveTo();
        if (subpathEnds)
            data += QStringLiteral(" Z");
    }
    return data;
}

QString hexColour(Colour c)
{
    return QColor::fromRgba(colourTable()[c]).name(QColor::HexRgb);
}

} // namespace

QImage drawProgramIconAt(int size)
{
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    const double scale = size / kGrid;
    for (const Shape &shape : shapes()) {
        const QColor colour = QColor::fromRgba(colourTable()[shape.colour]);
        if (shape.box) {
            // Each edge on the nearest pixel edge, and no rectangle thinner
            // than a pixel.
            const QRectF r = shape.outline.boundingRect();
            const int left = qRound(r.left() * scale), top = qRound(r.top() * scale);
            const int width = qMax(1, qRound(r.right() * scale) - left);
            const int height = qMax(1, qRound(r.bottom() * scale) - top);
            p.fillRect(left, top, width, height, colour);
            continue;
        }
        QPainterPath outline = shape.outline;
        outline.setFillRule(Qt::WindingFill);
        p.fillPath(QTransform::fromScale(scale, scale).map(outline), colour);
    }
    p.end();
    return icon.convertToFormat(QImage::Format_ARGB32);
}

QByteArray programIconSvg()
{
    QString svg = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- The velmora program icon, drawn by resources/generator. -->\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
        "viewBox=\"0 0 32 32\">\n");
    for (const Shape &shape : shapes())
        svg += QStringLiteral("  <path fill=\"%1\" d=\"%2\"/>\n")
                   .arg(hexColour(shape.colour), svgPathData(shape.outline));
    svg += QStringLiteral("</svg>\n");
    return svg.toUtf8();
}
