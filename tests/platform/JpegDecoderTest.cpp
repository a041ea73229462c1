// The JPEG decoder on pictures made by libjpeg's compressor: every colour
// layout a logo comes in decodes to its colours, a large picture decodes at a
// reduced scale, and every damaged input gives libjpeg's message as an
// Exception instead of ending the process.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "JpegEncoder.h"
#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/JpegDecoder.h"
#include "support/TempFolder.h"

namespace jpeg_decoder_test {

namespace {

struct Rgb {
    int r, g, b;
};

// Four flat quadrants, so that the colours survive the compression's blocks.
const Rgb kQuadrants[4] = {{200, 30, 40}, {30, 180, 60}, {40, 60, 200}, {230, 230, 230}};

// Builds the source picture: three bytes a pixel, rows from the top with no padding between them.
DecodedPicture quadrants(int width, int height)
{
    DecodedPicture picture{width, height, {}};
    picture.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The index counts left to right, then down: in a 64 x 48 picture, pixel (40, 10)
            // gives 0 + 1, the top right colour, and (8, 40) gives 2, the bottom left.
            const Rgb& c = kQuadrants[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)];
            unsigned char* p = &picture.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = static_cast<unsigned char>(c.r);
            p[1] = static_cast<unsigned char>(c.g);
            p[2] = static_cast<unsigned char>(c.b);
        }
    return picture;
}

Rgb pixel(const DecodedPicture& picture, int x, int y)
{
    const unsigned char* p = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
    return {p[0], p[1], p[2]};
}

// Without a target the size is 0 x 0, which asks for the whole picture.
DecodedPicture decoded(const std::string& bytes, JpegTargetSize target = {})
{
    return decodeJpeg(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), target);
}

// Returns a text of its own when nothing is thrown, so a caller can tell that from an exception
// with any other message.
std::string thrownBy(const std::string& bytes)
{
    try {
        decoded(bytes);
    } catch (const Exception& e) {
        return e.message();
    }
    return "(nothing thrown)";
}

void expectNear(const Rgb& actual, const Rgb& expected, const std::string& where)
{
    // JPEG is lossy and converts between colour spaces, so each channel may drift a little; the
    // quadrant colours lie much further apart than this.
    constexpr int kTolerance = 12;
    EXPECT_NEAR(actual.r, expected.r, kTolerance) << where;
    EXPECT_NEAR(actual.g, expected.g, kTolerance) << where;
    EXPECT_NEAR(actual.b, expected.b, kTolerance) << where;
}

TEST(JpegDecoderTest, DecodesEveryColourLayoutToTheColoursOfEachQuadrant)
{
    struct Case {
        const char* name;
        JpegEncoding encoding;
        bool grey;
    };
    const Case cases[] = {
        {"baseline", {90, false, JpegColour::rgb}, false},
        {"progressive", {90, true, JpegColour::rgb}, false},
        {"greyscale", {90, false, JpegColour::grey}, true},
        {"Adobe CMYK", {90, false, JpegColour::cmyk}, false},
    };
    const DecodedPicture source = quadrants(64, 48);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedPicture picture = decoded(encodeJpeg(source, c.encoding));
        ASSERT_EQ(picture.width, 64);
        ASSERT_EQ(picture.height, 48);
        ASSERT_EQ(picture.rgb.size(), 64u * 48u * 3u);
        // The sample points lie well inside the quadrants, whose borders are at x = 32 and y = 24,
        // so blurring along the edges cannot reach them. Quadrant 2 is read at (8, 40).
        const int xs[] = {8, 56};
        const int ys[] = {8, 40};
        for (int quadrant = 0; quadrant < 4; ++quadrant) {
            Rgb expected = kQuadrants[quadrant];
            // The greyscale picture is expected to carry the green value in all three channels:
            // (200, 30, 40) comes back near (30, 30, 30).
            if (c.grey) expected = {expected.g, expected.g, expected.g};
            expectNear(pixel(picture, xs[quadrant % 2], ys[quadrant / 2]), expected,
                       "quadrant " + std::to_string(quadrant));
        }
    }
}

TEST(JpegDecoderTest, DecodesALargePictureAtTheSmallestScaleThatStillCoversTheTarget)
{
    struct Case {
        JpegTargetSize target;
        int width, height;
    };
    // Both sides must be covered. For 500 x 10, half scale gives 400 x 300, tall enough but too
    // narrow, so the picture stays whole. For 127 x 42, 1/8 gives a width of 100, so 1/4 is used.
    // A width exactly equal to the target, as in 100 x 70, is enough.
    const Case cases[] = {
        {{0, 0}, 800, 600},      // no target: whole
        {{102, 102}, 200, 150},  // 1/4: 1/8 would give 75 rows
        {{100, 70}, 100, 75},    // 1/8 covers it
        {{500, 10}, 800, 600},   // half the width is too little
        {{127, 42}, 200, 150},
    };
    const std::string bytes = encodeJpeg(quadrants(800, 600));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.target.width) + " x " + std::to_string(c.target.height));
        const DecodedPicture picture = decoded(bytes, c.target);
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        // A pixel near the last corner shows that the reduced picture is filled to its end, not
        // only given the right size.
        expectNear(pixel(picture, picture.width - 2, picture.height - 2), kQuadrants[3], "bottom right");
    }
}

TEST(JpegDecoderTest, DamagedInputRaisesLibjpegsMessage)
{
    const std::string good = encodeJpeg(quadrants(64, 48));
    // The precision follows the two marker bytes and the two length bytes, hence the offset of 4
    // from the marker.
    std::string badHeader = good;
    // The frame header's sample precision: libjpeg takes 8 bits only.
    badHeader[good.find("\xFF\xC0") + 4] = 7;

    struct Case {
        const char* name;
        std::string bytes;
        const char* message;  // part of libjpeg's text
    };
    // An empty message part matches any text, so those rows ask only that something is thrown. The
    // picture cut in its data matters most: libjpeg itself merely warns there and fills in the
    // rest, so the decoder has to turn the warning into an exception.
    const Case cases[] = {
        {"empty", "", "Empty input file"},
        {"not a JPEG", "GIF89a not a picture at all", "Not a JPEG file"},
        {"SOI only", good.substr(0, 2), ""},
        {"cut in the header", good.substr(0, 100), ""},
        {"cut in the data", good.substr(0, good.size() / 2), "Premature end of JPEG file"},
        {"damaged frame header", badHeader, "Unsupported JPEG data precision 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = thrownBy(c.bytes);
        // Needed for the rows with an empty message part, which the search below would accept even
        // if nothing had been thrown.
        EXPECT_NE(message, "(nothing thrown)");
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

TEST(JpegDecoderTest, AForgedHugeSizeIsRefusedBeforeAnythingIsAllocated)
{
    std::string bytes = encodeJpeg(quadrants(16, 16));
    const std::size_t frame = bytes.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    // SOF0: length (2), precision (1), height (2), width (2): 60000 x 60000, within libjpeg's own limit.
    for (std::size_t i : {frame + 5, frame + 7}) {
        // The sizes are stored high byte first: 0xEA60 is 60000. At three bytes a pixel the
        // decoded picture would take 10.8 GB.
        bytes[i] = static_cast<char>(0xEA);
        bytes[i + 1] = static_cast<char>(0x60);
    }
    // This is the decoder's own message, not one of libjpeg's.
    EXPECT_EQ(thrownBy(bytes), "La imagen es demasiado grande");
}

TEST(JpegDecoderTest, FilesThatCannotBeReadAreNamedAndPicturesInFilesDecode)
{
    TempFolder folder;
    const std::string logo = folder.file("logo.jpg");
    writeFileAtomically(logo, encodeJpeg(quadrants(32, 32)));
    EXPECT_EQ(decodeJpegFile(logo).width, 32);
    // The second path is a folder, which must be reported like a missing file, with its path in
    // the message.
    for (const std::string& path : {folder.file("missing.jpg"), folder.path()}) {
        try {
            decodeJpegFile(path);
            ADD_FAILURE() << path << " decoded";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), "No se puede leer el archivo " + path);
        }
    }
}

}  // namespace

}  // namespace jpeg_decoder_test
