// The window icon: a street of buildings under a blue sky, drawn in flat
// colours with lit and dark windows.

#include "pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace {

constexpr int kWidth = 150;
constexpr int kHeight = 113;
constexpr int kStreet = 99;   // top of the pavement

struct Building {
    int left, width, top;
    QColor wall;
};

// Front row, left to right; the tall glass tower stands in the middle.
const Building kFront[] = {
    {2, 24, 60, QColor(196, 178, 150)},
    {24, 20, 42, QColor(128, 140, 160)},
    {46, 26, 24, QColor(72, 112, 166)},
    {73, 21, 52, QColor(186, 104, 84)},
    {96, 25, 36, QColor(156, 158, 170)},
    {123, 25, 62, QColor(210, 190, 140)},
};

void drawSky(QPainter &p)
{
    QLinearGradient sky(0, 0, 0, kStreet);
    sky.setColorAt(0, QColor(26, 88, 196));
    sky.setColorAt(1, QColor(150, 200, 246));
    p.fillRect(0, 0, kWidth, kStreet, sky);

    QRadialGradient glow(QPointF(126, 20), 16);
    glow.setColorAt(0, QColor(255, 246, 190, 200));
    glow.setColorAt(1, QColor(255, 246, 190, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(QPointF(126, 20), 16, 16);
    p.setBrush(QColor(255, 222, 100));
    p.drawEllipse(QPointF(126, 20), 8, 8);

    p.setBrush(QColor(255, 255, 255, 230));
    const QPointF puffs[] = {{20, 22}, {28, 18}, {36, 22}, {70, 13}, {78, 9}, {86, 13}};
    for (const QPointF &centre : puffs)
        p.drawEllipse(centre, 8, 5.5);
}

// The windows follow a fixed pattern of lit and dark panes, so the
// picture is the same on every run.
void drawWindows(QPainter &p, const Building &b)
{
    const QColor lit(250, 236, 170);
    const QColor dark = b.wall.darker(170);
    int row = 0;
    for (int y = b.top + 5; y + 4 <= kStreet - 4; y += 7, ++row) {
        int column = 0;
        for (int x = b.left + 4; x + 3 <= b.left + b.width - 3; x += 6, ++column)
            p.fillRect(x, y, 3, 4, (row * 5 + column * 3 + b.left) % 7 == 0 ? lit : dark);
    }
}

void drawCity(QPainter &p)
{
    // A hazy row further back gives the street depth.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(164, 186, 214));
    const QRect back[] = {{10, 50, 18, 49}, {36, 34, 14, 65}, {62, 44, 20, 55},
                          {88, 28, 14, 71}, {110, 46, 22, 53}, {134, 40, 14, 59}};
    for (const QRect &r : back)
        p.drawRect(r);

    // The tower's antenna, drawn before the tower so that it stands on the roof.
    p.fillRect(58, 9, 2, 15, QColor(70, 74, 86));
    p.setBrush(QColor(230, 60, 50));
    p.drawEllipse(QPointF(59, 9), 1.8, 1.8);

    for (const Building &b : kFront) {
        p.fillRect(b.left, b.top, b.width, kStreet - b.top, b.wall);
        p.fillRect(b.left, b.top, b.width, 2, b.wall.darker(130));     // roof edge
        p.fillRect(b.left + b.width - 1, b.top, 1, kStreet - b.top, b.wall.darker(125));
        drawWindows(p, b);
    }
}

void drawStreet(QPainter &p)
{
    p.fillRect(0, kStreet, kWidth, 4, QColor(176, 176, 172));
    p.fillRect(0, kStreet + 4, kWidth, kHeight - kStreet - 4, QColor(78, 82, 88));
    for (int x = 4; x < kWidth; x += 16)
        p.fillRect(x, kStreet + 9, 8, 1, QColor(236, 236, 230));

    // Round trees on the pavement.
    p.setPen(Qt::NoPen);
    const int trees[] = {22, 72, 121};
    for (int x : trees) {
        p.fillRect(x - 1, kStreet - 6, 2, 8, QColor(110, 80, 50));
        p.setBrush(QColor(60, 140, 70));
        p.drawEllipse(QPointF(x, kStreet - 9), 5, 5);
    }
}

} // namespace

QImage drawWindowIcon()
{
    QImage icon(kWidth, kHeight, QImage::Format_RGB888);
    icon.fill(Qt::white);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    drawSky(p);
    drawCity(p);
    drawStreet(p);
    return icon;
}
