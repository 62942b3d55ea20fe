#include "image_files.h"

#include <QByteArray>
#include <QFile>
#include <QImageWriter>
#include <QtEndian>
#include <stdexcept>

namespace {

// Text is read at natural size: keep the letters' edges clean.
constexpr int kJpegQuality = 92;

void writeBytes(const QByteArray &bytes, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

void write(const QImage &image, const QString &path, const char *format, int quality)
{
    QImageWriter writer(path, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        throw std::runtime_error("cannot write " + path.toStdString() + ": "
                                 + writer.errorString().toStdString());
}

void appendLe16(QByteArray &bytes, quint16 value)
{
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

void appendLe32(QByteArray &bytes, quint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

} // namespace

void writeJpeg(const QImage &image, const QString &path)
{
    // An RGB format makes the writer use three components even for a page
    // that happens to hold only greys.
    write(image.convertToFormat(QImage::Format_RGB32), path, "jpg", kJpegQuality);
}

void writePng(const QImage &image, const QString &path)
{
    write(image, path, "png", -1);
}

void writeFile(const QByteArray &bytes, const QString &path)
{
    writeBytes(bytes, path);
}

void writeIco16(const QImage &image, const QString &path)
{
    const int width = image.width();
    const int height = image.height();
    const QList<QRgb> colours = image.colorTable();
    if (image.format() != QImage::Format_Indexed8 || colours.size() > 16 || width > 255
        || height > 255 || width % 8 != 0)
        throw std::runtime_error("writeIco16 takes an Indexed8 image of at most 16 colours");

    const int xorStride = (width / 2 + 3) / 4 * 4;        // 4 bits a pixel, rows padded to 32 bits
    const int andStride = (width / 8 + 3) / 4 * 4;        // 1 bit a pixel, likewise
    const int bitmapSize = 40 + 16 * 4 + (xorStride + andStride) * height;

    QByteArray bytes;
    // ICONDIR: reserved, type 1 (icon), one image.
    appendLe16(bytes, 0);
    appendLe16(bytes, 1);
    appendLe16(bytes, 1);
    // ICONDIRENTRY: size, colour count, reserved, planes, bits, bitmap size and offset.
    bytes.append(char(width));
    bytes.append(char(height));
    bytes.append(char(16));
    bytes.append(char(0));
    appendLe16(bytes, 1);
    appendLe16(bytes, 4);
    appendLe32(bytes, bitmapSize);
    appendLe32(bytes, 6 + 16);
    // BITMAPINFOHEADER; the height counts the colour rows and the mask rows.
    appendLe32(bytes, 40);
    appendLe32(bytes, width);
    appendLe32(bytes, 2 * height);
    appendLe16(bytes, 1);
    appendLe16(bytes, 4);
    appendLe32(bytes, 0);  // BI_RGB
    appendLe32(bytes, (xorStride + andStride) * height);
    appendLe32(bytes, 0);
    appendLe32(bytes, 0);
    appendLe32(bytes, 16);
    appendLe32(bytes, 0);
    // The colour table as blue, green, red, 0; a transparent entry reads black
    // so that the AND mask alone decides what shows through.
    for (int i = 0; i < 16; ++i) {
        const QRgb c = i < colours.size() && qAlpha(colours[i]) != 0 ? colours[i] : qRgb(0, 0, 0);
        bytes.append(char(qBlue(c)));
        bytes.append(char(qGreen(c)));
        bytes.append(char(qRed(c)));
        bytes.append(char(0));
    }
    // Both bitmaps run bottom row first; the left pixel of a pair is the high nibble.
    QByteArray andMask;
    for (int y = height - 1; y >= 0; --y) {
        const uchar *row = image.constScanLine(y);
        QByteArray xorRow(xorStride, '\0');
        QByteArray andRow(andStride, '\0');
        for (int x = 0; x < width; ++x) {
            const bool transparent = qAlpha(colours[row[x]]) == 0;
            const int index = transparent ? 0 : row[x];
            xorRow[x / 2] = char(xorRow[x / 2] | (x % 2 == 0 ? index << 4 : index));
            if (transparent)
                andRow[x / 8] = char(andRow[x / 8] | (0x80 >> (x % 8)));
        }
        bytes.append(xorRow);
        andMask.append(andRow);
    }
    bytes.append(andMask);
    writeBytes(bytes, path);
}
