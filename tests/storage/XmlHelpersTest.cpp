/*
 * Pins down how the XML helpers write child elements and read text, attributes and rows of numbers
 * back. Documents are built or parsed in memory with tinyxml2, and written ones are compared as
 * one compact string. Absent things read as an empty string, so callers cannot tell a missing
 * child or attribute from an empty one.
 */
#include "storage/XmlHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace xml_helpers_test {

namespace {

std::string printed(const tinyxml2::XMLDocument& document)
{
    // With no file the printer collects its output in memory, and compact mode leaves out line
    // breaks and indentation. The text belongs to the printer, so it is copied into the returned
    // string before the printer goes.
    tinyxml2::XMLPrinter printer(nullptr, true);
    document.Print(&printer);
    return printer.CStr();
}

TEST(XmlHelpersTest, TextAndIntegerChildrenAreWrittenAndReadByName)
{
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* root = document.NewElement("root");
    document.InsertEndChild(root);
    addXmlTextElement(root, "empty", "");
    addXmlTextElement(root, "name", "Ñandú <&>");
    addXmlIntElement(root, "negative", -42);
    addXmlIntElement(root, "zero", 0);

    EXPECT_EQ(printed(document),
              "<root><empty></empty><name>Ñandú &lt;&amp;&gt;</name><negative>-42</negative><zero>0</zero></root>");
    EXPECT_EQ(getXmlChildText(root, "name"), "Ñandú <&>");
    EXPECT_EQ(getXmlChildText(root, "negative"), "-42");
    EXPECT_EQ(getXmlChildText(root, "empty"), "");
    EXPECT_EQ(getXmlChildText(root, "missing"), "");
}

TEST(XmlHelpersTest, ChildTextIsTheFirstChildsTextOnly)
{
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse("<r><a><b>inner</b>after</a><c/><d>first</d><d>second</d></r>"), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* root = document.RootElement();
    // The first child of "a" is the element "b", so neither "inner" nor the later "after" counts
    // as its text.
    EXPECT_EQ(getXmlChildText(root, "a"), "");
    EXPECT_EQ(getXmlChildText(root, "c"), "");
    EXPECT_EQ(getXmlChildText(root, "d"), "first");
    EXPECT_EQ(getXmlChildText(root, "D"), "");
    EXPECT_EQ(getXmlText(root->FirstChildElement("a")), "");
    EXPECT_EQ(getXmlText(root->FirstChildElement("d")), "first");
}

TEST(XmlHelpersTest, AMissingAttributeReadsEmpty)
{
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse("<r name='Peña' empty=''/>"), tinyxml2::XML_SUCCESS);
    EXPECT_EQ(getXmlAttribute(document.RootElement(), "name"), "Peña");
    EXPECT_EQ(getXmlAttribute(document.RootElement(), "empty"), "");
    EXPECT_EQ(getXmlAttribute(document.RootElement(), "missing"), "");
}

TEST(XmlHelpersTest, NumberAndFlagRowsTakeEachTokensNumericPrefix)
{
    double numbers[10] = {};
    // "x" has no numeric prefix, yet it takes a place in the list as 0, which keeps the 4 in its
    // own column.
    EXPECT_EQ(parseNumberList("1 2 x 4", 10, numbers), 4);
    EXPECT_EQ(std::vector<double>(numbers, numbers + 4), (std::vector<double>{1, 2, 0, 4}));

    double two[2] = {};
    EXPECT_EQ(parseNumberList("1 2 x 4", 2, two), 2);
    EXPECT_EQ(two[1], 2.0);

    double prefixed[3] = {};
    // Tabs and line breaks separate tokens as spaces do; "2.5kg" gives 2.5 and "-1e1" gives -10.
    EXPECT_EQ(parseNumberList("\t 2.5kg\n-1e1  7", 3, prefixed), 3);
    EXPECT_EQ(std::vector<double>(prefixed, prefixed + 3), (std::vector<double>{2.5, -10, 7}));
    EXPECT_EQ(parseNumberList("   ", 3, prefixed), 0);
    EXPECT_EQ(parseNumberList("1 2", 0, prefixed), 0);
    // A count read from a file may be huge: the list is as long as the numbers found.
    EXPECT_EQ(parseNumberList("1 2 x 4", 2147483647), (std::vector<double>{1, 2, 0, 4}));
    // A negative count gives an empty list.
    EXPECT_EQ(parseNumberList("1 2 x 4", -5), std::vector<double>{});

    bool flags[13] = {};
    // Seven tokens are found although 13 would fit. "0.5" is true because it is not zero, "x"
    // reads as 0 and so false, and the trailing space adds no token.
    EXPECT_EQ(parseFlagList("1 0 1 1 0 0.5 x ", 13, flags), 7);
    EXPECT_EQ(std::vector<bool>(flags, flags + 7), (std::vector<bool>{true, false, true, true, false, true, false}));
}

}  // namespace

}  // namespace xml_helpers_test
