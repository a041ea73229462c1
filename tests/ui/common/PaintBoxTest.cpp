// A paint box copies the last picture its owner gave it at every paint, and
// tells its owner when its size changes.

#include "ui/common/PaintBox.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>

namespace paint_box_test {

TEST(PaintBoxTest, EveryPaintCopiesTheLastPictureAndANewSizeIsToldOnce)
{
    PaintBox box(nullptr, "pbAverageBeatGrid");
    box.resize(60, 40);
    box.show();
    // Set up after the first resize and show, so it counts just the later changes of size.
    QSignalSpy resized(&box, &PaintBox::resized);

    // The image starts red, so a pixel the box left unpainted would show as red and fail the
    // colour checks.
    const auto shown = [&box] {
        QImage image(box.size(), QImage::Format_RGB32);
        image.fill(Qt::red);
        box.render(&image);
        return image;
    };
    const QColor boxColour = box.palette().color(QPalette::Window);
    EXPECT_EQ(shown().pixelColor(30, 20), boxColour) << "no picture yet: the box's colour";

    // Smaller than the 60 by 40 box: its last pixel is (39, 29), so (45, 35) lies outside it and
    // keeps the box's colour.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    box.setPicture(picture);
    // Painted more than once to show that a paint does not use the picture up.
    for (int paint = 0; paint < 3; ++paint) {
        const QImage image = shown();
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::darkGreen)) << paint;
        EXPECT_EQ(image.pixelColor(39, 29), QColor(Qt::darkGreen)) << paint;
        EXPECT_EQ(image.pixelColor(45, 35), boxColour) << "beyond the picture, paint " << paint;
    }
    EXPECT_EQ(resized.count(), 0) << "painting never asks for a new picture";

    box.resize(80, 50);
    EXPECT_EQ(resized.count(), 1);
    box.setTag(7);
    EXPECT_EQ(box.tag(), 7);
}

}  // namespace paint_box_test
