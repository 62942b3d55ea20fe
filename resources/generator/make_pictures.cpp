// velmora-pictures OUTPUT_DIR
// Draws every picture and icon of the program into OUTPUT_DIR/pictures and
// OUTPUT_DIR/icons (normally resources/ itself; see resources/generate.sh).
// The same fonts and Qt give the same bytes on every run.

#include "image_files.h"
#include "pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>
#include <exception>
#include <stdexcept>

int main(int argc, char **argv)
{
    // No display is needed, and none may change the rendering: the offscreen
    // platform draws text the same way wherever the generator runs.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmora-pictures OUTPUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    try {
        if (!out.mkpath("pictures") || !out.mkpath("icons"))
            throw std::runtime_error("cannot create the folders under " + out.path().toStdString());

        writeJpeg(drawAlgorithmPage(), out.filePath("pictures/algorithm.jpg"));
        writeJpeg(drawDecorative(), out.filePath("pictures/decorative.jpg"));
        writeJpeg(drawDatedPage(), out.filePath("pictures/dated.jpg"));
        writePng(drawWindowIcon(), out.filePath("icons/window-icon.png"));

        const QImage programIcon = drawProgramIcon();
        writePng(programIcon, out.filePath("icons/velmora.png"));
        writeIco16(programIcon, out.filePath("icons/velmora.ico"));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "velmora-pictures: %s\n", error.what());
        return 1;
    }
    return 0;
}
