// The program icon: a plain application window, title bar and all, with the
// cube-root sign in it. The small sizes are drawn pixel for pixel in a fixed
// 16-colour table, so that the PNG and the Windows icon hold the very same
// image; the other sizes come from the vector drawing (program_icon_vector.cpp).

#include "pictures.h"
#include "program_icon.h"

#include <QHash>
#include <QPainter>
#include <functional>
#include <stdexcept>

namespace program_icon {

const QList<QRgb> &colourTable()
{
    static const QList<QRgb> table = {
        qRgba(0, 0, 0, 0),     // Clear: shows the desktop through
        qRgb(40, 44, 60),      // Frame
        qRgb(128, 128, 128),   // Shadow
        qRgb(212, 208, 200),   // Face: the window's buttons
        qRgb(255, 255, 255),   // White: the client area
        qRgb(0, 56, 168),      // Title
        qRgb(150, 190, 250),   // TitleLight: the caption
        qRgb(20, 40, 120),     // Glyph: the root sign
        qRgb(160, 164, 176),   // Grey
        qRgb(200, 48, 40),     // Red: the close box
        // Unused entries, kept so that the table has its sixteen colours.
        qRgb(0, 128, 0), qRgb(128, 128, 0), qRgb(0, 128, 128), qRgb(128, 0, 128),
        qRgb(255, 255, 0), qRgb(0, 255, 255),
    };
    return table;
}

} // namespace program_icon

namespace {

using namespace program_icon;

// The pencil of the pixel drawings: rectangles and one-pixel lines in the
// table's colours, without antialiasing.
class Pixels {
public:
    explicit Pixels(QPainter &p) : p_(p) {}
    void fill(int x, int y, int w, int h, Colour c)
    {
        p_.fillRect(x, y, w, h, QColor::fromRgba(colourTable()[c]));
    }
    void line(int x1, int y1, int x2, int y2, Colour c)
    {
        p_.setPen(QColor::fromRgba(colourTable()[c]));
        p_.drawLine(x1, y1, x2, y2);
    }

private:
    QPainter &p_;
};

// Paints `draw` on a square ARGB canvas, then looks every pixel up in the
// table; a colour outside it would mean a drawing mistake.
QImage drawIndexed(int size, const std::function<void(Pixels &)> &draw)
{
    const QList<QRgb> &table = colourTable();
    QImage canvas(size, size, QImage::Format_ARGB32);
    canvas.fill(table[Clear]);
    QPainter p(&canvas);
    Pixels pixels(p);
    draw(pixels);
    p.end();

    QHash<QRgb, uchar> index;
    for (int i = 0; i < table.size(); ++i)
        index.insert(table[i], uchar(i));
    QImage icon(size, size, QImage::Format_Indexed8);
    icon.setColorTable(table);
    for (int y = 0; y < size; ++y) {
        const QRgb *from = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        uchar *to = icon.scanLine(y);
        for (int x = 0; x < size; ++x) {
            const auto found = index.constFind(qAlpha(from[x]) == 0 ? table[Clear] : from[x]);
            if (found == index.constEnd())
                throw std::runtime_error("program icon: a colour outside its table");
            to[x] = *found;
        }
    }
    return icon;
}

} // namespace

QImage drawProgramIcon()
{
    return drawIndexed(32, [](Pixels &p) {
        p.fill(3, 5, 29, 26, Shadow);           // drop shadow to the lower right
        p.fill(1, 3, 29, 26, Frame);            // window: x 1..29, y 3..28
        p.fill(2, 4, 27, 5, Title);
        p.fill(3, 6, 9, 1, TitleLight);         // a hint of the caption
        p.fill(17, 5, 3, 3, Face);              // minimise, maximise, close
        p.fill(21, 5, 3, 3, Face);
        p.fill(25, 5, 3, 3, Red);
        p.fill(2, 9, 27, 19, White);

        // The cube-root sign over an x: index 3, tick, stroke down, stroke up, bar.
        p.line(5, 12, 7, 12, Glyph);            // the small 3
        p.line(7, 13, 7, 13, Glyph);
        p.line(6, 14, 7, 14, Glyph);
        p.line(7, 15, 7, 15, Glyph);
        p.line(5, 16, 7, 16, Glyph);
        p.line(5, 20, 7, 19, Glyph);
        p.line(8, 19, 10, 24, Glyph);
        p.line(9, 19, 11, 24, Glyph);
        p.line(11, 24, 15, 11, Glyph);
        p.line(12, 24, 16, 11, Glyph);
        p.line(16, 11, 27, 11, Glyph);
        p.line(16, 12, 27, 12, Glyph);
        p.line(18, 15, 24, 23, Glyph);          // the x
        p.line(24, 15, 18, 23, Glyph);
        p.line(19, 15, 25, 23, Grey);
        p.line(25, 15, 19, 23, Grey);
    });
}

QImage drawSmallProgramIcon()
{
    // The same window at half the size, drawn pixel by pixel: scaled down,
    // the one-pixel lines of the larger drawings would turn to grey.
    //   # frame  s shadow  t title  l caption  f button  r close box
    //   w client area  g root sign  . transparent
    static const char *const kPixels[16] = {
        "................",
        "................",
        "###############.",
        "#ttttttttttttt#s",
        "#tlllltttftftr#s",
        "#ttttttttttttt#s",
        "#wwwwwwwwwwwww#s",
        "#wggwwwwgggggw#s",
        "#wwgwwwwgwwwww#s",
        "#wggwwwggwwwww#s",
        "#wwwwwwgwwgwgw#s",
        "#wggwwggwwwgww#s",
        "#wwwgwgwwwgwgw#s",
        "#wwwwggwwwwwww#s",
        "###############s",
        ".sssssssssssssss",
    };
    static const QHash<char, Colour> kColours = {
        {'.', Clear}, {'#', Frame}, {'s', Shadow}, {'t', Title}, {'l', TitleLight},
        {'f', Face}, {'r', Red}, {'w', White}, {'g', Glyph},
    };
    return drawIndexed(16, [](Pixels &p) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                p.fill(x, y, 1, 1, kColours.value(kPixels[y][x], Grey));
    });
}
