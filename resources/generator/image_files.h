// Writing the pictures and icons in the exact file formats the program carries.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Baseline JFIF 1.01 with three YCbCr components and the image's density (the
// pages are made at 96 dpi). Qt's writer is libjpeg's, with its standard
// Huffman tables, so the same image always gives the same bytes.
void writeJpeg(const QImage &image, const QString &path);

void writePng(const QImage &image, const QString &path);

// Any other file, as it stands (the SVG icon).
void writeFile(const QByteArray &bytes, const QString &path);

// A Windows icon file with one 4-bit (16-colour) image, the classic form of a
// program icon. Qt's own ICO writer stores 32 bits per pixel only, so the few
// fixed headers are written here. image: Indexed8 with at most 16 colours;
// an index whose colour is fully transparent goes into the AND mask.
void writeIco16(const QImage &image, const QString &path);
