// The phrase library over a temporary data folder: the first run, the
// recovery from the backup with every damaged file kept aside, the encodings
// of files from elsewhere, labels kept as typed, and what a save writes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/XmlFile.h"
#include "study/MockErgoDatabase.h"
#include "support/ScriptedNotifier.h"
#include "support/TempFolder.h"
#include "support/TraceInTempFolder.h"
#include "support/TraceLines.h"
#include "ui/review/PhraseLibrary.h"
#include "ui/review/ShownTexts.h"

namespace phrase_library_test {

namespace {

using ::testing::Return;
using ::testing::StrEq;

// A load shows kBackupBox when the library cannot be used, and kOriginalBox after it when the
// backup cannot be used either. A script with just the first therefore stands for a recovery that
// worked.
const char* const kBackupBox = "Error al recuperar la lista de frases. Se intenta restaurar backup.";
const char* const kOriginalBox = "Error al recuperar restaurar backup. Se vuelve a configuración original.";

// Laid out as a save would write it: four spaces a level and a newline at the end. The image index
// is 3 and not 0, so a value that was read can be told from the default.
const char* const kGoodLibrary =
    "<sentences version=\"1\">\n"
    "    <item label=\"Isquemia\" imageIndex=\"0\">\n"
    "        <item label=\"Positiva\" imageIndex=\"3\" phrase=\"{\\rtf1 positiva\\par}\"/>\n"
    "    </item>\n"
    "</sentences>\n";

// Binary mode keeps the bytes as given, which the encoding tests and the byte-for-byte comparisons
// rely on. A file already there is replaced whole.
void writeFile(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before the caller goes on to load it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Each test gets its own folder, mock database and phrase tree. The tree finds its files through
// the global ergoDatabase, which SetUp points at the mock. The members are built before SetUp
// runs, so the pointer is set after phrases exists and before a test loads anything.
class PhraseLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ON_CALL(database, getDataFolder()).WillByDefault(Return(folder.path()));
        // The lambda reads the member at the time of the call, so a test may change language after
        // SetUp and before it loads. A plain Return here would have fixed the value at "es".
        ON_CALL(database, readConfig(StrEq("language/application"))).WillByDefault([this] { return language; });
        ergoDatabase = &database;
    }
    // The mock is destroyed with the fixture, after this call; clearing the global keeps it from
    // pointing at a dead object.
    void TearDown() override { ergoDatabase = nullptr; }

    // Built from language as it stands, with no change of case or default. A test that clears
    // language has to spell out the expected name itself.
    std::string library() const { return folder.file("SENTENCES." + language); }
    std::string backup() const { return folder.file("SENTENCESBACKUP." + language); }

    // The copies kept aside of a file, oldest name first.
    std::vector<std::string> keptCopies(const std::string& path) const
    {
        std::vector<std::string> copies;
        // For language "es" the library's copies start with "SENTENCES.es.damaged-" and the
        // backup's with "SENTENCESBACKUP.es.damaged-", so neither search picks up the other's
        // copies.
        const std::string prefix = std::filesystem::path(path).filename().string() + ".damaged-";
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            if (entry.path().filename().string().starts_with(prefix)) copies.push_back(readFileBytes(entry.path()));
        return copies;
    }

    // Label, phrase and children of every node, as a reader of the tree sees them.
    static std::string describe(const QStandardItem* node)
    {
        std::string out = node->text().toStdString();
        if (PhraseLibrary::carriesPhrase(node))
            out += "=" + node->data(PhraseLibrary::PhraseRole).toByteArray().toStdString();
        if (node->rowCount() > 0) {
            out += "(";
            for (int row = 0; row < node->rowCount(); ++row)
                out += (row ? "," : "") + describe(node->child(row));
            out += ")";
        }
        return out;
    }
    // Top nodes are parted by ";" and children by ",", so "A;B" is two groups. An empty tree gives
    // an empty string.
    std::string tree() const
    {
        std::string out;
        for (int row = 0; row < phrases.rowCount(); ++row)
            out += (row ? ";" : "") + describe(phrases.item(row));
        return out;
    }

    TempFolder folder;
    // What the mock database answers as the application's language, and the ending of the names
    // library() and backup() give.
    std::string language = "es";
    ::testing::NiceMock<MockErgoDatabase> database;
    PhraseLibrary phrases;
};

TEST_F(PhraseLibraryTest, FirstRunCreatesAnEmptyLibraryAndItsBackup)
{
    // With no language configured the load falls back to "ES", in capitals, which the file names
    // below show too.
    language.clear();
    ScriptedNotifier boxes;
    TraceLines trace;
    phrases.loadPhrases();
    EXPECT_EQ(phrases.languageCode, "ES");
    EXPECT_EQ(phrases.libraryPath(), folder.file("SENTENCES.ES"));
    EXPECT_EQ(readFileBytes(folder.file("SENTENCES.ES")), "<sentences version=\"1\"/>\n");
    EXPECT_EQ(readFileBytes(folder.file("SENTENCESBACKUP.ES")), "<sentences version=\"1\"/>\n");
    EXPECT_EQ(phrases.rowCount(), 0);
    // The whole list is compared, so the load has to trace these two lines in this order and no
    // others.
    EXPECT_EQ(trace.texts(), (std::vector<std::string>{
                                 "Creará el archivo. No encontró el arbol de frases: " + folder.file("SENTENCES.ES"),
                                 "Conclusiones.Archivo de frases cargado con éxito."}));
}

// The program runs read-only and said so at its start: a library missing in its language is not created, no box
// follows, and the tree starts empty.
TEST_F(PhraseLibraryTest, AMissingLibraryInAFolderThatCannotBeWrittenStartsEmptyWithNoFileAndNoBox)
{
    // The data folder taken for one that cannot be written: the tests may run as root, whom its mode does not stop.
    class ReadOnlyFolder : public MockErgoDatabase {
    public:
        std::string getReadOnlyReason() const override { return "no se puede escribir en la carpeta"; }
    };
    ::testing::NiceMock<ReadOnlyFolder> readOnly;
    ON_CALL(readOnly, getDataFolder()).WillByDefault(Return(folder.path()));
    ON_CALL(readOnly, readConfig(StrEq("language/application"))).WillByDefault(Return("en"));
    // Replaces the fixture's mock for this test. Both answer with the same folder, so library()
    // and backup() still look in the right place.
    ergoDatabase = &readOnly;
    // The tree gets "en" from the mock above; this assignment serves the two path helpers, which
    // would otherwise check for files ending in "es".
    language = "en";
    ScriptedNotifier boxes;
    phrases.loadPhrases();
    EXPECT_EQ(phrases.rowCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(library()));
    EXPECT_FALSE(std::filesystem::exists(backup()));
}

TEST_F(PhraseLibraryTest, ADamagedLibraryIsKeptAsideAndTheBackupShown)
{
    // Cut inside an attribute value, so it is not well-formed XML and the load cannot take even a
    // part of it.
    writeFile(library(), "<sentences><item label=\"cut");
    writeFile(backup(), kGoodLibrary);
    ScriptedNotifier boxes({{kBackupBox, MessageButtons::Ok, MessageAnswer::Ok, "Atención"}});
    phrases.loadPhrases();
    EXPECT_EQ(tree(), "Isquemia(Positiva={\\rtf1 positiva\\par})");
    EXPECT_EQ(phrases.item(0)->child(0)->data(PhraseLibrary::ImageIndexRole).toInt(), 3);
    EXPECT_EQ(keptCopies(library()), std::vector<std::string>{"<sentences><item label=\"cut"});
    // Recovery puts the backup's bytes back in the library file as well as in the tree, so the
    // file on disk is whole again.
    EXPECT_EQ(readFileBytes(library()), kGoodLibrary);
}

TEST_F(PhraseLibraryTest, BothFilesDamagedAreKeptAsideBeforeTheEmptyLibraryReplacesThem)
{
    writeFile(library(), "years of phrases, damaged");
    writeFile(backup(), "the backup, damaged too");
    {
        // The inner block ends this script before the second load, which runs under a notifier of
        // its own with no boxes scripted.
        ScriptedNotifier boxes({{kBackupBox, MessageButtons::Ok, MessageAnswer::Ok, "Atención"},
                                {kOriginalBox, MessageButtons::Ok, MessageAnswer::Ok, "Atención"}});
        phrases.loadPhrases();
    }
    EXPECT_EQ(phrases.rowCount(), 0);
    EXPECT_EQ(keptCopies(library()), std::vector<std::string>{"years of phrases, damaged"});
    EXPECT_EQ(keptCopies(backup()), std::vector<std::string>{"the backup, damaged too"});
    // The next good load refreshes the backup from the empty library; the damaged bytes stay kept.
    ScriptedNotifier none;
    // The library on disk is now the empty one written by the first load. It reads well, so this
    // load copies it over the backup and sets nothing more aside: the backup still has one kept
    // copy.
    phrases.loadPhrases();
    EXPECT_EQ(readFileBytes(backup()), "<sentences version=\"1\"/>\n");
    EXPECT_EQ(keptCopies(backup()), std::vector<std::string>{"the backup, damaged too"});
}

TEST_F(PhraseLibraryTest, FilesInTheirEncodingReadWithTheirAccentsAndSaveAsWindows1252)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The label in UTF-8: C3 B3 is the accented o and E2 89 A5 the greater-or-equal sign.
    const std::string body =
        "<sentences version=\"1\"><item label=\"Depresi\xC3\xB3n \xE2\x89\xA5 1 mm\"/></sentences>";
    // The same label in Windows-1252, where the accented o is the single byte F3. That code page
    // has no greater-or-equal sign, so it stands as the character reference 8805, which is
    // hexadecimal 2265.
    const std::string cp1252 = "<sentences version=\"1\"><item label=\"Depresi\xF3n &#8805; 1 mm\"/></sentences>";
    // The last case names no encoding and has to be told by its bytes: F3 would open a four-byte
    // sequence in UTF-8, and the "n" after it cannot continue one.
    const Case cases[] = {
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + body},
        {"UTF-8 without one", body},
        {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body},
        {"ISO-8859-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + cp1252},
        {"Windows-1252 undeclared", cp1252},
    };
    for (const Case& c : cases) {
        writeFile(library(), c.bytes);
        ScriptedNotifier none;
        phrases.loadPhrases();
        EXPECT_EQ(tree(), "Depresión ≥ 1 mm") << c.what;
        // Whatever encoding came in, the save has to give the same bytes: F3 for the accent and
        // the numeric reference for the sign.
        phrases.savePhrases();
        const std::string saved = readFileBytes(library());
        EXPECT_NE(saved.find("Depresi\xF3n &#8805; 1 mm"), std::string::npos) << c.what << ": " << saved;
    }
}

TEST_F(PhraseLibraryTest, AFileInAnEncodingNotTakenTakesTheBackupRoad)
{
    // "<s/>" in UTF-16, little-endian, behind its byte-order mark: 2 bytes and then 4 characters
    // of 2 bytes make 10. The length is passed because the string would otherwise end at the first
    // zero byte.
    writeFile(library(), std::string("\xFF\xFE<\0s\0/\0>\0", 10));
    writeFile(backup(), kGoodLibrary);
    ScriptedNotifier boxes({{kBackupBox, MessageButtons::Ok, MessageAnswer::Ok, "Atención"}});
    phrases.loadPhrases();
    EXPECT_EQ(tree(), "Isquemia(Positiva={\\rtf1 positiva\\par})");
    EXPECT_EQ(keptCopies(library()).size(), 1u);
}

TEST_F(PhraseLibraryTest, LabelsComeBackAsTyped)
{
    writeFile(library(), "<sentences/>");
    ScriptedNotifier none;
    phrases.loadPhrases();
    const QString labels[] = {"ST < 1 mm", "A & B > C", "\"citado\" y 'simple'"};
    // A null parent adds a top node; passing the group adds a child under it.
    QStandardItem* group = phrases.addNode(nullptr);
    group->setText("Grupo & <otro>");
    for (const QString& label : labels)
        phrases.addNode(group)->setText(label);
    phrases.savePhrases();
    // Reads the saved file back, so the comparison below covers the escaping on the way out and
    // its undoing on the way in. The children show a bare "=" because they carry a phrase that is
    // still empty.
    phrases.loadPhrases();
    EXPECT_EQ(tree(), "Grupo & <otro>(ST < 1 mm=,A & B > C=,\"citado\" y 'simple'=)");
    // A label replaced by an older version of the program reads as it stands.
    writeFile(library(), "<sentences><item label=\"ST Menor  1 mm\"/></sentences>");
    phrases.loadPhrases();
    EXPECT_EQ(tree(), "ST Menor  1 mm");
}

TEST_F(PhraseLibraryTest, WhatASaveWrites)
{
    // Each oddity here has its counterpart in the saved text: version 7 becomes 1, the image index
    // "x" becomes 0, the phrase on the top node G is dropped, and the foreign element goes with
    // the item inside it. Q, which has neither attribute, gets both. P keeps its phrase although
    // it has a child.
    writeFile(library(),
              "<sentences version=\"7\">\n"
              "  <item label=\"G\" imageIndex=\"x\" phrase=\"{\\rtf1 no}\">\n"
              "    <foreign><item label=\"hidden\"/></foreign>\n"
              "    <item label=\"P\" imageIndex=\"5\" phrase=\"{\\rtf1 p}\">\n"
              "      <item label=\"deeper\" phrase=\"{\\rtf1 d}\"/>\n"
              "    </item>\n"
              "    <item label=\"Q\"/>\n"
              "  </item>\n"
              "</sentences>");
    ScriptedNotifier none;
    phrases.loadPhrases();
    EXPECT_EQ(tree(), "G(P={\\rtf1 p}(deeper={\\rtf1 d}),Q=)");
    EXPECT_EQ(phrases.item(0)->data(PhraseLibrary::ImageIndexRole).toInt(), 0);
    phrases.savePhrases();
    // G, P, deeper and Q; the item inside the foreign element is not counted, as it never entered
    // the tree.
    EXPECT_EQ(phrases.writtenNodeCount, 4);
    EXPECT_EQ(readFileBytes(library()),
              "<sentences version=\"1\">\n"
              "    <item label=\"G\" imageIndex=\"0\">\n"
              "        <item label=\"P\" imageIndex=\"5\" phrase=\"{\\rtf1 p}\">\n"
              "            <item label=\"deeper\" imageIndex=\"0\" phrase=\"{\\rtf1 d}\"/>\n"
              "        </item>\n"
              "        <item label=\"Q\" imageIndex=\"0\" phrase=\"\"/>\n"
              "    </item>\n"
              "</sentences>\n");
    EXPECT_NE(TraceInTempFolder::tracedText().find("Guardando el arbol de frases. Cantidad de nodos: 4"),
              std::string::npos);
}

TEST_F(PhraseLibraryTest, AnEmptyTreeLeavesTheFileAsItIs)
{
    // A valid root without items, so the load gives an empty tree. Had the save written it, the
    // file would hold the bare versioned root and the foreign element would be lost.
    writeFile(library(), "<sentences><foreign/></sentences>");
    ScriptedNotifier none;
    phrases.loadPhrases();
    phrases.savePhrases();
    EXPECT_EQ(readFileBytes(library()), "<sentences><foreign/></sentences>");
}

TEST_F(PhraseLibraryTest, AFailedSaveIsShownAndTheTreeKept)
{
    writeFile(library(), kGoodLibrary);
    {
        ScriptedNotifier none;
        phrases.loadPhrases();
    }
    // With its folder gone the file cannot be written, even by root, whom a read-only mode would
    // not stop.
    std::filesystem::remove_all(folder.path());
    ShownTexts shown;
    phrases.savePhrases();
    ASSERT_EQ(shown.texts.size(), 1u);
    // Only the start is compared: the cause that follows the path is left open.
    EXPECT_TRUE(shown.texts[0].starts_with("Atención: No se pudo guardar el archivo '" + library() + "': "))
        << shown.texts[0];
    EXPECT_EQ(tree(), "Isquemia(Positiva={\\rtf1 positiva\\par})");
}

TEST_F(PhraseLibraryTest, NestingBeyondTheLimitIsCutAndTheRestKept)
{
    std::string nested = "<sentences><item label=\"top\">";
    // With "top" this makes a chain of 81 levels, 17 more than the 64 that are read. "after" comes
    // behind the chain, to show that reading goes on past the cut.
    for (int i = 0; i < 80; ++i)
        nested += "<item label=\"n\">";
    for (int i = 0; i < 80; ++i)
        nested += "</item>";
    nested += "</item><item label=\"after\"/></sentences>";
    writeFile(library(), nested);
    ScriptedNotifier none;
    TraceLines trace;
    phrases.loadPhrases();
    ASSERT_EQ(phrases.rowCount(), 2);
    EXPECT_EQ(phrases.item(1)->text(), "after");
    int depth = 0;
    // Counts the steps down from "top", not the levels: 64 levels kept are 63 steps.
    for (const QStandardItem* node = phrases.item(0); node->rowCount() > 0; node = node->child(0))
        ++depth;
    EXPECT_EQ(depth, 63);
    EXPECT_EQ(trace.texts().at(0),
              "Conclusiones.El árbol de frases anida más de 64 niveles: no se leen los más profundos");
}

TEST_F(PhraseLibraryTest, NestingTheXmlReaderRefusesTakesTheBackupRoad)
{
    std::string nested = "<sentences>";
    // Far deeper than the 80 of the test above. Here the document is refused as a whole instead of
    // being cut at 64 levels, so it is treated as damaged and kept aside in full.
    for (int i = 0; i < 10000; ++i)
        nested += "<item label=\"n\">";
    for (int i = 0; i < 10000; ++i)
        nested += "</item>";
    nested += "</sentences>";
    writeFile(library(), nested);
    writeFile(backup(), kGoodLibrary);
    ScriptedNotifier boxes({{kBackupBox, MessageButtons::Ok, MessageAnswer::Ok, "Atención"}});
    phrases.loadPhrases();
    EXPECT_EQ(tree(), "Isquemia(Positiva={\\rtf1 positiva\\par})");
    EXPECT_EQ(keptCopies(library()), std::vector<std::string>{nested});
}

TEST_F(PhraseLibraryTest, ATwentyMegabyteLibraryLoadsAndSavesWhole)
{
    // Two hundred phrases of 100 kB of rich text each, as pasted pictures make them.
    const std::string rtf = "{\\rtf1 " + std::string(100000, 'x') + "\\par}";
    std::string bytes = "<sentences version=\"1\"><item label=\"Grande\">";
    for (int i = 0; i < 200; ++i)
        bytes += "<item label=\"f" + std::to_string(i) + "\" phrase=\"" + rtf + "\"/>";
    bytes += "</item></sentences>";
    ASSERT_GT(bytes.size(), 20'000'000u);
    writeFile(library(), bytes);
    ScriptedNotifier none;
    phrases.loadPhrases();
    ASSERT_EQ(phrases.rowCount(), 1);
    ASSERT_EQ(phrases.item(0)->rowCount(), 200);
    // The last child is the one to check, since a load that stopped early would lose it first.
    EXPECT_EQ(phrases.item(0)->child(199)->text(), "f199");
    EXPECT_EQ(phrases.item(0)->child(199)->data(PhraseLibrary::PhraseRole).toByteArray().toStdString(), rtf);
    // The load refreshes the backup with the library's own bytes, not with the tree written out
    // anew, which would be indented.
    EXPECT_EQ(readFileBytes(backup()), bytes);
    phrases.savePhrases();
    const std::string saved = readFileBytes(library());
    EXPECT_GT(saved.size(), bytes.size());  // the same phrases, indented
    EXPECT_NE(saved.find("label=\"f199\" imageIndex=\"0\" phrase=\"" + rtf + "\""), std::string::npos);
}

// A backup that is there but cannot be read may hold the only copy of the phrases (a permission to mend, a disk
// to check): it is never written over, neither on the way to the empty library nor by a later good load.
TEST_F(PhraseLibraryTest, ABackupThatIsAFolderOrCannotBeReadIsToldAndNeverWrittenOver)
{
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        // The symlink case asks about the link itself and not its target, so an ordinary file put
        // in its place would be noticed.
        std::function<bool(const std::string&)> untouched;
    };
    const Case cases[] = {
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); },
         [](const std::string& path) { return std::filesystem::is_directory(path); }},
        // A regular file that opens but whose every read fails, whoever reads it: the tests may run as root.
        {"unreadable", [](const std::string& path) { std::filesystem::create_symlink("/proc/self/mem", path); },
         [](const std::string& path) { return std::filesystem::is_symlink(path); }},
    };
    for (const Case& c : cases) {
        // Clears what the round before left. For a symlink this removes the link and leaves its
        // target alone, and a path that does not exist is no error.
        std::filesystem::remove_all(backup());
        c.make(backup());
        writeFile(library(), "years of phrases, damaged");
        {
            ScriptedNotifier boxes({{kBackupBox, MessageButtons::Ok, MessageAnswer::Ok, "Atención"},
                                    {kOriginalBox, MessageButtons::Ok, MessageAnswer::Ok, "Atención"}});
            phrases.loadPhrases();
        }
        EXPECT_EQ(phrases.rowCount(), 0) << c.what;
        // Both rounds damage the library with the same bytes, so the last copy listed matches
        // whichever round it came from.
        EXPECT_EQ(keptCopies(library()).back(), "years of phrases, damaged") << c.what;
        EXPECT_TRUE(c.untouched(backup())) << c.what;
        // The empty library now loads; the backup still is not replaced, and the phrases typed meanwhile are saved.
        ScriptedNotifier none;
        TraceLines trace;
        phrases.loadPhrases();
        // The node is needed for the save to write at all: an empty tree leaves the file as it is.
        phrases.addNode(nullptr)->setText("Nuevo");
        phrases.savePhrases();
        EXPECT_TRUE(c.untouched(backup())) << c.what;
        EXPECT_NE(readFileBytes(library()).find("Nuevo"), std::string::npos) << c.what;
        EXPECT_THAT(trace.texts(),
                    ::testing::Contains(::testing::StartsWith(
                        "Conclusiones.No se reemplaza el archivo de frases que no se puede leer: " + backup())))
            << c.what;
    }
}

TEST_F(PhraseLibraryTest, ALibraryThatCannotBeReadIsLeftAsItIsAndTheBackupShown)
{
    // Unlike a damaged library, one whose reads fail is not replaced from the backup. The tree
    // comes from the backup while the link stays where it was.
    std::filesystem::create_symlink("/proc/self/mem", library());
    writeFile(backup(), kGoodLibrary);
    ScriptedNotifier boxes({{kBackupBox, MessageButtons::Ok, MessageAnswer::Ok, "Atención"}});
    phrases.loadPhrases();
    EXPECT_EQ(tree(), "Isquemia(Positiva={\\rtf1 positiva\\par})");
    EXPECT_TRUE(std::filesystem::is_symlink(library()));
    // The backup is left as it was too: it is refreshed from a library that loaded, and this one
    // did not.
    EXPECT_EQ(readFileBytes(backup()), kGoodLibrary);
}

}  // namespace

}  // namespace phrase_library_test
