#include "classification/classes/TypeLabels.h"

#include <gtest/gtest.h>

#include <string>

namespace type_labels_test {

namespace {

// The translation catalogue's message ids differ from the class file's ids
// for type 4 ("%U" here, "%P" in the file).
TEST(TypeLabels, MessageIdsOfTheTypeLabelsDomain)
{
    EXPECT_STREQ(typeLabelDomain, "TypeLabels");
    const char* ids[] = {"%N", "%V", "%F", "%S", "%U"};
    for (int type = 0; type < 5; ++type)
        EXPECT_STREQ(typeLabelMessageId(type), ids[type]) << type;
    EXPECT_EQ(typeLabelMessageId(-1), nullptr);
    EXPECT_EQ(typeLabelMessageId(5), nullptr);
}

TEST(TypeLabels, WithoutACatalogueTheIdIsTheLabel)
{
    EXPECT_EQ(translateTypeLabel(0), "%N");
    EXPECT_EQ(translateTypeLabel(4), "%U");
    EXPECT_EQ(translateTypeLabel(5), "");
    EXPECT_EQ(translateTypeLabel(-1), "");
}

}  // namespace

}  // namespace type_labels_test
