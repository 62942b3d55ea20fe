// velmora-pictures OUTPUT_DIR
// Draws every picture and icon of the program into OUTPUT_DIR/pictures and
// OUTPUT_DIR/icons (normally resources/ itself; see resources/generate.sh).
// The program icon goes to OUTPUT_DIR/icons/hicolor, in the theme's layout.
// The same fonts and Qt give the same bytes on every run.

#include "image_files.h"
#include "pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

const int kProgramIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

} // namespace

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

        // The program icon in every size a software centre or a desktop asks
        // for, laid out as the hicolor theme installs it: pixel drawings at
        // 16 and 32 px, the vector drawing at the others and as SVG.
        const QImage programIcon = drawProgramIcon();
        for (const int size : kProgramIconSizes) {
            const QString folder = QStringLiteral("icons/hicolor/%1x%1/apps").arg(size);
            if (!out.mkpath(folder))
                throw std::runtime_error("cannot create " + folder.toStdString());
            const QImage icon = size == 32 ? programIcon
                                : size == 16 ? drawSmallProgramIcon()
                                             : drawProgramIconAt(size);
            writePng(icon, out.filePath(folder + "/velmora.png"));
        }
        if (!out.mkpath("icons/hicolor/scalable/apps"))
            throw std::runtime_error("cannot create icons/hicolor/scalable/apps");
        writeFile(programIconSvg(), out.filePath("icons/hicolor/scalable/apps/velmora.svg"));
        writeIco16(programIcon, out.filePath("icons/velmora.ico"));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "velmora-pictures: %s\n", error.what());
        return 1;
    }
    return 0;
}
