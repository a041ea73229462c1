/*
 * Checks that the product version has three numeric parts, that the file version extends it by a
 * fourth, and that unknown names give an empty string.
 */
#include "platform/VersionInfo.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace version_info_test {

namespace {

TEST(VersionInfoTest, ProductAndFileVersionAgree)
{
    const std::string product = getVersionInfoString("ProductVersion");
    const std::string file = getVersionInfoString("FileVersion");
    EXPECT_TRUE(std::regex_match(product, std::regex(R"(\d+\.\d+\.\d+)"))) << product;
    EXPECT_TRUE(std::regex_match(file, std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << file;
    EXPECT_EQ(file.rfind(product + ".", 0), 0u) << product << " vs " << file;
}

TEST(VersionInfoTest, UnknownNamesAreEmpty)
{
    // The trailing blank and line break show that names must match exactly.
    for (const char* name : {"", "CompanyName", "ProductName", "Version", "ProductVersion ", "FileVersion\n"})
        EXPECT_EQ(getVersionInfoString(name), "") << name;
}

}  // namespace

}  // namespace version_info_test
