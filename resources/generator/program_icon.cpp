// The program icon: a plain application window, title bar and all, with the
// cube-root sign in it. Drawn pixel for pixel in a fixed 16-colour table, so
// that the PNG and the Windows icon hold the very same image.

#include "pictures.h"

#include <QHash>
#include <QPainter>
#include <stdexcept>

namespace {

constexpr int kSize = 32;

// The colours drawn with, by their index in the table below.
enum Colour : uchar { Clear, Frame, Shadow, Face, White, Title, TitleLight, Glyph, Grey, Red };

const QList<QRgb> kTable = {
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

} // namespace

QImage drawProgramIcon()
{
    // Painted without antialiasing on ARGB, then every pixel is looked up in the
    // table; a colour outside it would mean a drawing mistake.
    QImage canvas(kSize, kSize, QImage::Format_ARGB32);
    canvas.fill(kTable[Clear]);
    QPainter p(&canvas);
    const auto fill = [&](int x, int y, int w, int h, Colour c) {
        p.fillRect(x, y, w, h, QColor::fromRgba(kTable[c]));
    };
    const auto line = [&](int x1, int y1, int x2, int y2, Colour c) {
        p.setPen(QColor::fromRgba(kTable[c]));
        p.drawLine(x1, y1, x2, y2);
    };

    fill(3, 5, 29, 26, Shadow);           // drop shadow to the lower right
    fill(1, 3, 29, 26, Frame);            // window: x 1..29, y 3..28
    fill(2, 4, 27, 5, Title);
    fill(3, 6, 9, 1, TitleLight);         // a hint of the caption
    fill(17, 5, 3, 3, Face);              // minimise, maximise, close
    fill(21, 5, 3, 3, Face);
    fill(25, 5, 3, 3, Red);
    fill(2, 9, 27, 19, White);

    // The cube-root sign over an x: index 3, tick, stroke down, stroke up, bar.
    line(5, 12, 7, 12, Glyph);            // the small 3
    line(7, 13, 7, 13, Glyph);
    line(6, 14, 7, 14, Glyph);
    line(7, 15, 7, 15, Glyph);
    line(5, 16, 7, 16, Glyph);
    line(5, 20, 7, 19, Glyph);
    line(8, 19, 10, 24, Glyph);
    line(9, 19, 11, 24, Glyph);
    line(11, 24, 15, 11, Glyph);
    line(12, 24, 16, 11, Glyph);
    line(16, 11, 27, 11, Glyph);
    line(16, 12, 27, 12, Glyph);
    line(18, 15, 24, 23, Glyph);          // the x
    line(24, 15, 18, 23, Glyph);
    line(19, 15, 25, 23, Grey);
    line(25, 15, 19, 23, Grey);
    p.end();

    QHash<QRgb, uchar> index;
    for (int i = 0; i < kTable.size(); ++i)
        index.insert(kTable[i], uchar(i));
    QImage icon(kSize, kSize, QImage::Format_Indexed8);
    icon.setColorTable(kTable);
    for (int y = 0; y < kSize; ++y) {
        const QRgb *from = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        uchar *to = icon.scanLine(y);
        for (int x = 0; x < kSize; ++x) {
            const auto found = index.constFind(qAlpha(from[x]) == 0 ? kTable[Clear] : from[x]);
            if (found == index.constEnd())
                throw std::runtime_error("program icon: a colour outside its table");
            to[x] = *found;
        }
    }
    return icon;
}
