/*
 * Builds the text of the page pictures. whitePage gives a white RGB canvas with its density set.
 * dejaVu gives a pixel-sized font that must really be the asked-for family. bindPhrases makes
 * brace-marked phrases unbreakable. TextColumn lays text out with QTextLayout below a vertical
 * cursor y_. Each TextColumn call draws at y_ and then moves y_ down by the space it used, so the
 * calls must come in reading order from top to bottom, and y() tells the caller where the next
 * block will start.
 */
#include "text_column.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <stdexcept>
#include <string>

namespace {
// 96 dots per inch in the unit QImage keeps: 96 / 0.0254 dots per metre,
// which the JPEG writer rounds back to 96.
constexpr int kDotsPerMetre = 3780;
}

QImage whitePage(int width, int height)
{
    QImage page(width, height, QImage::Format_RGB32);
    page.fill(Qt::white);
    page.setDotsPerMeterX(kDotsPerMetre);
    page.setDotsPerMeterY(kDotsPerMetre);
    return page;
}

QFont dejaVu(const QString &family, int pixelSize, bool bold, bool italic)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias
                                               | QFont::NoFontMerging));
    font.setHintingPreference(QFont::PreferFullHinting);
    // QFontInfo reports the family the font actually matched, so a fallback family makes this
    // throw instead of drawing with a substitute.
    if (QFontInfo(font).family() != family)
        throw std::runtime_error("font " + family.toStdString()
                                 + " is missing (Debian package fonts-dejavu-core)");
    return font;
}

QString bindPhrases(const QString &text)
{
    QString bound;
    bound.reserve(text.size());
    bool inPhrase = false;
    for (const QChar c : text) {
        if (c == u'{')
            inPhrase = true;
        else if (c == u'}')
            inPhrase = false;
        else
            bound.append(inPhrase && c == u' ' ? QChar(0x00A0) : c);
    }
    // This replacement runs after the brace pass, so a space before a dash is bound whether or not
    // it stood inside braces.
    return bound.replace(QStringLiteral(" \u2014"), QStringLiteral("\u00A0\u2014"));
}

TextColumn::TextColumn(QPainter &painter, int left, int top, int width)
    : painter_(painter), left_(left), width_(width), y_(top)
{
}

void TextColumn::paragraph(const QString &text, const QFont &font, int lineHeight, int indent,
                           const QString &marker)
{
    const QFontMetrics metrics(font);
    // Centre the glyphs' height in the line so that the spacing above and
    // below each line is even.
    const int firstTop = y_ + (lineHeight - metrics.height()) / 2;

    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Every line gets the width left after the indent, and it is positioned at an integer
        // offset of lineHeight from firstTop.
        line.setLineWidth(width_ - indent);
        line.setPosition(QPointF(left_ + indent, firstTop + lines * lineHeight));
        ++lines;
    }
    layout.endLayout();

    painter_.setPen(Qt::black);
    // The lines were given absolute page positions above, so the layout is drawn at the origin.
    layout.draw(&painter_, QPointF(0, 0));
    if (!marker.isEmpty()) {
        painter_.setFont(font);
        // A line's top plus the ascent is its baseline, so the marker shares the first line's
        // baseline.
        painter_.drawText(QPointF(left_, firstTop + metrics.ascent()), marker);
    }
    y_ += lines * lineHeight;
}

void TextColumn::line(const QString &text, const QFont &font, int lineHeight, int indent)
{
    const int advance = QFontMetrics(font).horizontalAdvance(text);
    // The width is checked before paragraph is called, because paragraph would otherwise wrap the
    // text silently.
    if (advance > width_ - indent)
        throw std::runtime_error("line " + std::to_string(advance) + " pixels wide, room for "
                                 + std::to_string(width_ - indent) + ": " + text.toStdString());
    paragraph(text, font, lineHeight, indent);
}

void TextColumn::skip(int pixels)
{
    y_ += pixels;
}

void TextColumn::rule(const QColor &colour, int thickness)
{
    // The cursor moves down by the thickness, so the next block starts below the rule.
    painter_.fillRect(left_, y_, width_, thickness, colour);
    y_ += thickness;
}
