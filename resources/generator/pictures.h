// The pictures and icons of velmora, each drawn from scratch in its final size.
#pragma once

#include <QByteArray>
#include <QImage>

QImage drawAlgorithmPage();  // 659 x 742: the method of the window, in Russian
QImage drawDatedPage();      // 513 x 395: the anecdote that the date rule reveals
QImage drawDecorative();     // 105 x 120: a builder with a laptop before a web page
QImage drawWindowIcon();     // 150 x 113, RGB: buildings under a blue sky
QImage drawProgramIcon();    // 32 x 32, Indexed8 with a 16-colour table, index 0 transparent
QImage drawSmallProgramIcon(); // 16 x 16, likewise
QImage drawProgramIconAt(int size);  // size x size, ARGB, antialiased from the vector drawing
QByteArray programIconSvg();         // the vector drawing as an SVG file

// The product's web address, written on the algorithm page and the decorative
// picture. The .example domain is reserved, so it can never lead anyone astray.
inline constexpr char kWebAddress[] = "https://velmora.example";
inline constexpr char kWebHost[] = "velmora.example";
