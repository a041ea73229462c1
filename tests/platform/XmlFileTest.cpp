#include "platform/XmlFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Exception.h"
#include "support/TempFolder.h"

namespace xml_file_test {

using namespace std::string_literals;

namespace {

class XmlFileTest : public ::testing::Test {
protected:
    void write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }

    TempFolder folder_;
    const std::string path_ = folder_.file("document.xml");
    tinyxml2::XMLDocument document_;
};

// Accented letters, the characters Windows-1252 keeps in 0x80 to 0x9F, the XML
// specials and characters beyond the code page, written as an exchanged file
// holds them and read back unchanged.
TEST_F(XmlFileTest, SavesIndentedWindows1252AndReadsItBack)
{
    const std::string text = "<a & b> ñ € œ Ω 😀";
    auto* root = document_.NewElement("root");
    document_.InsertEndChild(root);
    auto* child = root->InsertNewChildElement("child");
    child->SetAttribute("text", text.c_str());
    child->SetText(text.c_str());
    root->InsertNewChildElement("empty");
    saveXmlFile(path_, document_);

    EXPECT_EQ(readFileBytes(path_),
              "<root>\n"
              "    <child text=\"&lt;a &amp; b&gt; \xF1 \x80 \x9C &#937; &#128512;\">"
              "&lt;a &amp; b&gt; \xF1 \x80 \x9C &#937; &#128512;</child>\n"
              "    <empty/>\n"
              "</root>\n");

    tinyxml2::XMLDocument loaded;
    const XmlFileLoad load = loadXmlFile(path_, loaded);
    ASSERT_EQ(load.state, XmlFileState::Loaded) << load.error;
    EXPECT_EQ(load.bytes, readFileBytes(path_));
    EXPECT_TRUE(load.error.empty());
    const auto* read = loaded.RootElement()->FirstChildElement("child");
    EXPECT_STREQ(read->Attribute("text"), text.c_str());
    EXPECT_STREQ(read->GetText(), text.c_str());
}

// The bytes 0x80 to 0x9F are Windows-1252's letters and signs; the five it
// leaves undefined read as the control characters of the same value, and go
// back to disk as the same bytes.
TEST_F(XmlFileTest, ReadsEveryByteOfTheCodePage)
{
    std::string text;
    for (int byte = 0x80; byte <= 0x9F; ++byte)
        text += static_cast<char>(byte);
    write("<r>" + text + "</r>");

    ASSERT_EQ(loadXmlFile(path_, document_).state, XmlFileState::Loaded);
    const std::string read = document_.RootElement()->GetText();
    EXPECT_EQ(read.substr(0, 3), "€");
    EXPECT_EQ(read.substr(3, 2), "\xC2\x81");
    saveXmlFile(path_, document_);
    EXPECT_EQ(readFileBytes(path_), "<r>" + text + "</r>\n");
}

TEST_F(XmlFileTest, KeepsWhiteSpaceAndAnExistingDeclaration)
{
    write("<?xml version='1.0' encoding='ISO-8859-1'?>\n<r><t>  two  spaces\nand a line </t></r>");
    ASSERT_EQ(loadXmlFile(path_, document_).state, XmlFileState::Loaded);
    EXPECT_STREQ(document_.RootElement()->FirstChildElement("t")->GetText(), "  two  spaces\nand a line ");

    saveXmlFile(path_, document_);
    EXPECT_EQ(readFileBytes(path_),
              "<?xml version='1.0' encoding='ISO-8859-1'?>\n<r>\n    <t>  two  spaces\nand a line </t>\n</r>\n");
}

// A missing file, one that cannot be read and one that is no XML document
// are told apart; the bytes come back whenever they could be read, and the
// document is left empty.
TEST_F(XmlFileTest, TellsMissingUnreadableAndUnparseableApart)
{
    std::ofstream(folder_.file("plain")) << "plain";
    std::filesystem::create_directory(folder_.file("folder"));
    struct Case {
        const char* name;
        std::string path;
        std::string bytes;  // written to the path first unless empty and the path is no file
        XmlFileState state;
        bool hasError;
    };
    const Case cases[] = {
        {"missing", folder_.file("none.xml"), "", XmlFileState::Missing, false},
        {"below a plain file", folder_.file("plain/none.xml"), "", XmlFileState::Missing, false},
        {"a folder", folder_.file("folder"), "", XmlFileState::Unreadable, true},
        {"empty", path_, "", XmlFileState::DoesNotParse, true},
        {"blanks", path_, " \n\t", XmlFileState::DoesNotParse, true},
        {"cut short", path_, "<r><e key=\"a\">text</e", XmlFileState::DoesNotParse, true},
        {"plain text", path_, "not xml", XmlFileState::DoesNotParse, true},
        {"a NUL byte", path_, "<r/>\0<garbage"s, XmlFileState::DoesNotParse, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.path == path_) write(c.bytes);
        document_.Parse("<previous/>");

        const XmlFileLoad load = loadXmlFile(c.path, document_);
        EXPECT_EQ(load.state, c.state);
        EXPECT_EQ(load.bytes, c.bytes);
        EXPECT_EQ(load.error.empty(), !c.hasError) << load.error;
        EXPECT_EQ(document_.FirstChild(), nullptr);
    }

    write("<r><e>text</e");
    EXPECT_NE(loadXmlFile(path_, document_).error.find("XML_ERROR"), std::string::npos) << "the parser's own text";
    EXPECT_EQ(loadXmlFile(folder_.file("folder"), document_).error, "Es una carpeta");
}

TEST_F(XmlFileTest, AFailedSaveThrowsTheWritersException)
{
    document_.InsertEndChild(document_.NewElement("new"));
    const std::string path = folder_.file("none/document.xml");
    try {
        saveXmlFile(path, document_);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& failure) {
        EXPECT_EQ(failure.message(), "No se pudo guardar el archivo '" + path + "': No existe el archivo o la carpeta");
    }
}

}  // namespace

}  // namespace xml_file_test
