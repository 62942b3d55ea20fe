// The program icon's colours and shapes, shared by its pixel drawings (16 and
// 32 px, and the Windows icon) and its vector drawing (the other sizes and
// the SVG).
#pragma once

#include <QList>
#include <QRgb>

namespace program_icon {

// The colours drawn with, by their index in colourTable().
enum Colour : uchar { Clear, Frame, Shadow, Face, White, Title, TitleLight, Glyph, Grey, Red };

// Sixteen colours, index 0 transparent: what a 4-bit Windows icon holds.
const QList<QRgb> &colourTable();

} // namespace program_icon
