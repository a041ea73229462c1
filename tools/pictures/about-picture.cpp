// about-picture FILE: writes the about box's picture as a JPEG file.

#include <QGuiApplication>
#include <cstdio>
#include <string>

#include "AboutPicture.h"
#include "JpegEncoder.h"
#include "platform/AtomicFile.h"
#include "platform/Exception.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: about-picture FILE\n");
        return 2;
    }
    const std::string path = argv[1];
    // The product's name is drawn in a font.
    QGuiApplication application(argc, argv);
    try {
        writeFileAtomically(path, encodeJpeg(drawAboutPicture()));
    } catch (const Exception& e) {
        std::fprintf(stderr, "about-picture: %s\n", e.what());
        return 1;
    }
    return 0;
}
