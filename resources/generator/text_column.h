// Text on the page pictures: fixed DejaVu fonts and a column of wrapped
// paragraphs that grows downwards.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

class QPainter;

// A white RGB page of the given size at 96 dots per inch, the density the
// JPEG header records.
QImage whitePage(int width, int height);

// A DejaVu font at a pixel size, so that the result does not depend on the
// screen's dots per inch. Grey antialiasing only: coloured subpixel fringes
// would smear in the JPEG. Throws when the family is not installed, because a
// substitute font would silently change every picture.
QFont dejaVu(const QString &family, int pixelSize, bool bold = false, bool italic = false);

// Marks the phrases that must not be broken across lines: every space inside
// {braces} becomes a no-break space and the braces go. A dash after a space
// is bound to the word before it, as Russian typesetting wants.
QString bindPhrases(const QString &text);

class TextColumn {
public:
    TextColumn(QPainter &painter, int left, int top, int width);

    // Writes text word-wrapped to the column. Every line starts at indent;
    // marker (a list number or bullet), when given, sits at the column's left
    // edge on the first line. Lines are lineHeight pixels apart, on whole
    // pixels so that the hinted glyphs stay sharp.
    void paragraph(const QString &text, const QFont &font, int lineHeight,
                   int indent = 0, const QString &marker = {});
    // One line that must not wrap; throws when it is wider than the column,
    // so that no text can run off the picture unnoticed.
    void line(const QString &text, const QFont &font, int lineHeight, int indent = 0);
    void skip(int pixels);
    // A horizontal line across the whole column, its top edge at the cursor.
    void rule(const QColor &colour, int thickness);
    int y() const { return y_; }

private:
    QPainter &painter_;
    int left_;
    int width_;
    int y_;
};
