// The decorative picture: a builder in a white hard hat holds an open laptop
// in front of a web page; the product's address runs along the bottom.

#include "pictures.h"
#include "text_column.h"

#include <QPainter>
#include <QPainterPath>
#include <stdexcept>

namespace {

constexpr int kWidth = 105;
constexpr int kHeight = 120;

const QColor kOutline(60, 64, 76);
const QColor kSkin(240, 198, 162);
const QColor kShirt(44, 86, 168);
const QColor kVest(246, 132, 32);
const QColor kTrousers(46, 52, 74);

// The browser window behind the figure, with a header band and grey lines
// standing for text.
void drawWebPage(QPainter &p)
{
    const QRectF frame(3.5, 3.5, 98, 92);
    p.setPen(QPen(QColor(128, 136, 156), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(frame, 3, 3);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(226, 230, 238));
    p.drawRect(QRectF(4, 4, 97, 10));
    const QColor lights[] = {QColor(232, 84, 76), QColor(240, 190, 60), QColor(90, 180, 90)};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(lights[i]);
        p.drawEllipse(QPointF(9 + 5 * i, 9), 1.8, 1.8);
    }
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(180, 186, 200), 1));
    p.drawRoundedRect(QRectF(25.5, 5.5, 72, 7), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 160, 180));
    p.drawRect(QRectF(28, 8, 30, 2));

    p.setBrush(QColor(58, 108, 200));
    p.drawRect(QRectF(4, 14, 97, 11));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 18, 26, 3));

    // Columns of text on both sides of the figure.
    p.setBrush(QColor(196, 202, 214));
    for (int row = 0; row < 11; ++row) {
        const qreal y = 30 + 6 * row;
        p.drawRect(QRectF(8, y, row % 3 == 2 ? 16 : 24, 2));
        p.drawRect(QRectF(76, y, row % 4 == 3 ? 12 : 20, 2));
    }
}

void drawBuilder(QPainter &p)
{
    p.setPen(QPen(kOutline, 1));

    // Legs and shoes, below the laptop.
    p.setBrush(kTrousers);
    p.drawRect(QRectF(43.5, 84.5, 7, 15));
    p.drawRect(QRectF(54.5, 84.5, 7, 15));
    p.setBrush(QColor(30, 30, 34));
    p.drawRoundedRect(QRectF(40.5, 98.5, 11, 4), 2, 2);
    p.drawRoundedRect(QRectF(53.5, 98.5, 11, 4), 2, 2);

    // Body: shirt with the safety vest over it.
    p.setBrush(kShirt);
    p.drawRoundedRect(QRectF(38.5, 49.5, 28, 37), 6, 6);
    p.setBrush(kVest);
    p.drawRect(QRectF(42.5, 50.5, 20, 35));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 236, 120));
    p.drawRect(QRectF(43, 54, 20, 2));
    p.setPen(QPen(kOutline, 1));

    // Head under the hard hat, with a friendly face.
    p.setBrush(kSkin);
    p.drawRect(QRectF(49.5, 45.5, 6, 5));
    p.drawEllipse(QPointF(52.5, 38.5), 8, 8.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 48));
    p.drawEllipse(QPointF(49.5, 38.5), 1.1, 1.3);
    p.drawEllipse(QPointF(55.5, 38.5), 1.1, 1.3);
    p.setPen(QPen(QColor(150, 70, 60), 1.1));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(49, 39.5, 7, 5), 200 * 16, 140 * 16);

    // The white hard hat: dome, ridge and brim.
    p.setPen(QPen(QColor(120, 124, 136), 1));
    p.setBrush(Qt::white);
    QPainterPath dome;
    dome.moveTo(41.5, 33.5);
    dome.arcTo(QRectF(41.5, 22.5, 22, 22), 180, -180);
    dome.closeSubpath();
    p.drawPath(dome);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(224, 226, 232));
    p.drawRect(QRectF(51, 23, 3, 10));
    p.setPen(QPen(QColor(120, 124, 136), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(38.5, 32.5, 28, 4), 2, 2);
}

// The open laptop, its screen towards the viewer, held by both hands.
void drawLaptop(QPainter &p)
{
    // Arms come from the shoulders down to the hands at the laptop's sides.
    p.setPen(QPen(kOutline, 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(40, 54), QPointF(31, 76));
    p.drawLine(QPointF(65, 54), QPointF(74, 76));
    p.setPen(QPen(kShirt, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(40, 54), QPointF(31, 76));
    p.drawLine(QPointF(65, 54), QPointF(74, 76));

    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(70, 76, 90));
    p.drawRoundedRect(QRectF(32.5, 57.5, 40, 24), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(206, 228, 252));
    p.drawRect(QRectF(35, 60, 35, 19));
    p.setPen(QColor(28, 60, 150));
    p.setFont(dejaVu("DejaVu Sans", 14, true));
    p.drawText(QRectF(35, 59, 35, 19), Qt::AlignCenter, QStringLiteral("\u221Bx"));

    // The keyboard half, seen from its front edge.
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(186, 192, 204));
    QPolygonF base;
    base << QPointF(32.5, 81.5) << QPointF(72.5, 81.5) << QPointF(76.5, 85.5) << QPointF(28.5, 85.5);
    p.drawPolygon(base);

    p.setBrush(kSkin);
    p.drawEllipse(QPointF(29.5, 80.5), 3.2, 3.2);
    p.drawEllipse(QPointF(75.5, 80.5), 3.2, 3.2);
}

} // namespace

QImage drawDecorative()
{
    QImage picture = whitePage(kWidth, kHeight);
    QPainter p(&picture);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    drawWebPage(p);
    drawBuilder(p);
    drawLaptop(p);

    const QFont font = dejaVu("DejaVu Sans", 10, true);
    const QString address = QLatin1String(kWebHost);
    if (QFontMetrics(font).horizontalAdvance(address) > kWidth - 4)
        throw std::runtime_error("the address does not fit the decorative picture");
    p.setFont(font);
    p.setPen(QColor(24, 52, 140));
    p.drawText(QRect(0, 104, kWidth, 14), Qt::AlignCenter, address);
    return picture;
}
