// Pictures the report code hands a picture object: a bad file gives a reason
// to report and leaves the picture as it was.

#include <gtest/gtest.h>

#include <cstdlib>

#include "reports/layer/PictureObject.h"

namespace picture_object_test {

namespace {

QString picture(const char* name)
{
    return QString::fromLocal8Bit(std::getenv("OSTRELINE_SOURCE_DIR")) + "/tests/reports/layer/pictures/" + name;
}

TEST(PictureObjectTest, AFileThatGivesNoImageIsRefusedWithAReason)
{
    PictureObject object(nullptr);
    ASSERT_EQ(object.loadFile(picture("small.png")), "");
    ASSERT_EQ(object.image.size(), QSize(8, 8));
    const QImage before = object.image;
    // Missing, not an image, cut short, and 30000 x 30000 (beyond Qt's allocation limit).
    for (const char* name : {"missing.png", "not-an-image.png", "truncated.png", "huge.png"}) {
        EXPECT_NE(object.loadFile(picture(name)), "") << name;
        EXPECT_EQ(object.image, before) << name;
    }
}

}  // namespace

}  // namespace picture_object_test
