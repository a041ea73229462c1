// The one picture loader the heading previews and the printed report use: a
// JPEG and a PNG of the same picture load with the same colours, row by row
// whatever the width, a large JPEG loads reduced for a small box, and what
// cannot be shown gives a null image.

#include <gtest/gtest.h>

#include <QImage>

#include "JpegEncoder.h"
#include "platform/AtomicFile.h"
#include "platform/JpegDecoder.h"
#include "platform/qt/PictureLoader.h"
#include "support/TempFolder.h"
#include "support/TraceLines.h"

namespace picture_loader_test {

namespace {

const QRgb kQuadrants[4] = {qRgb(200, 30, 40), qRgb(30, 180, 60), qRgb(40, 60, 200), qRgb(230, 230, 230)};

// Four flat quadrants, so that the colours survive the compression's blocks.
DecodedPicture quadrants(int width, int height)
{
    DecodedPicture picture{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb c = kQuadrants[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)];
            picture.rgb.insert(picture.rgb.end(),
                               {static_cast<unsigned char>(qRed(c)), static_cast<unsigned char>(qGreen(c)),
                                static_cast<unsigned char>(qBlue(c))});
        }
    return picture;
}

void expectQuadrants(const QImage& image, int tolerance)
{
    ASSERT_FALSE(image.isNull());
    const int w = image.width(), h = image.height();
    const QPoint centres[4] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    for (int i = 0; i < 4; ++i) {
        const QRgb shown = image.pixel(centres[i]);
        EXPECT_NEAR(qRed(shown), qRed(kQuadrants[i]), tolerance) << "quadrant " << i;
        EXPECT_NEAR(qGreen(shown), qGreen(kQuadrants[i]), tolerance) << "quadrant " << i;
        EXPECT_NEAR(qBlue(shown), qBlue(kQuadrants[i]), tolerance) << "quadrant " << i;
    }
}

TEST(PictureLoaderTest, DecodedRowsBecomeTheSamePixelsWhateverTheWidth)
{
    // Widths whose rows of three bytes are not a multiple of four are padded in an image.
    for (int width : {1, 3, 5, 8, 13}) {
        SCOPED_TRACE(width);
        const DecodedPicture picture = quadrants(width, 6);
        const QImage image = toQImage(picture);
        ASSERT_EQ(image.size(), QSize(width, 6));
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = &picture.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
                ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, qRgb(p[0], p[1], p[2]) & 0xFFFFFF) << x << "," << y;
            }
    }
    EXPECT_TRUE(toQImage(DecodedPicture{0, 0, {}}).isNull());
}

TEST(PictureLoaderTest, AJpegAndAPngOfOnePictureShowItsColours)
{
    TempFolder files;
    const std::string jpeg = files.file("logo.jpg");
    writeFileAtomically(jpeg, encodeJpeg(quadrants(61, 47), {95}));
    const std::string png = files.file("logo.png");
    ASSERT_TRUE(toQImage(quadrants(61, 47)).save(QString::fromStdString(png)));

    const QImage fromJpeg = loadPicture(jpeg);
    EXPECT_EQ(fromJpeg.size(), QSize(61, 47));
    expectQuadrants(fromJpeg, 12);
    expectQuadrants(loadPicture(png), 0);
}

TEST(PictureLoaderTest, ALargeJpegLoadsReducedButStillCoversItsBox)
{
    TempFolder files;
    const std::string jpeg = files.file("grande.jpg");
    writeFileAtomically(jpeg, encodeJpeg(quadrants(1600, 1200), {80}));
    const QImage image = loadPicture(jpeg, QSize(102, 102));
    EXPECT_LT(image.width(), 1600);
    EXPECT_GE(image.width(), 102);
    EXPECT_GE(image.height(), 102);
    expectQuadrants(image, 12);
    EXPECT_EQ(loadPicture(jpeg).size(), QSize(1600, 1200));
}

TEST(PictureLoaderTest, WhatCannotBeShownIsNullAndOnlyADamagedFileIsTraced)
{
    TempFolder files;
    const std::string cut = files.file("cortado.jpg");
    writeFileAtomically(cut, encodeJpeg(quadrants(64, 64)).substr(0, 200));
    const struct {
        std::string path;
        bool traced;
    } cases[] = {{"", false},
                 {files.file("falta.png"), false},
                 {files.path(), false},
                 {"C:\\Logos\\logo.bmp", false},
                 {cut, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const TraceLines trace;
        EXPECT_TRUE(loadPicture(c.path).isNull());
        int lines = 0;
        for (const std::string& line : trace.texts())
            lines += line.starts_with("Imagen no mostrada: " + c.path + ": ");
        EXPECT_EQ(lines, c.traced ? 1 : 0);
    }
}

}  // namespace

}  // namespace picture_loader_test
