// The report headings dialog through its widgets, on the real database in a
// temporary data folder: the list and fields it shows, what adding, editing,
// deleting and choosing the default write to the heading table and to the
// seven settings the reports print, the names it refuses, the pictures it
// previews, and a failed save that leaves everything as it was.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "JpegEncoder.h"
#include "platform/AtomicFile.h"
#include "platform/RegistryFile.h"
#include "storage/SettingsStore.h"
#include "storage/VclErgoDatabase.h"
#include "support/ScriptedFileDialogs.h"
#include "support/ScriptedNotifier.h"
#include "support/TempFolder.h"
#include "support/ThrownMessage.h"
#include "support/TraceLines.h"
#include "support/WindowTestSettings.h"
#include "ui/settings/FormInstitutionDataConfig.h"

namespace Ergo {
// Failures name the heading's fields.
void PrintTo(const HeadingData& h, std::ostream* out)
{
    *out << "{" << h.name << " | " << h.department << " | " << h.data0 << " | " << h.data1 << " | " << h.logo << " | "
         << h.sign << " | " << h.printSign << " | " << h.selected << "}";
}
}  // namespace Ergo

namespace form_institution_data_config_test {

namespace {

using Dialog = TFormInstitutionDataConfig;
using Settings = std::vector<std::pair<std::string, std::string>>;

// Must be the key that SettingsStore writes under: the tests store settings through SettingsStore
// and read them back from here with RegistryFile.
constexpr const char* kConfigKey = "Software\\Ulvetta\\Ostreline Zozodazavu\\DB\\Config";
// The order matters. Settings is a vector of pairs and is compared position by position, so the
// expected lists in the tests below follow this same order.
const char* const kHeadingKeys[] = {"institution/name",     "institution/department", "institution/data[0]",
                                    "institution/data[1]",  "institution/logo",       "institution/sign",
                                    "institution/printSign"};

// OSTRELINE_REGISTRY has to be set before the tests run, because a std::string cannot be built
// from the null pointer that getenv returns for an unset variable.
std::string registryPath()
{
    return std::getenv("OSTRELINE_REGISTRY");
}

// The seven heading settings as a later reader of the registry file finds them ("(none)" when absent).
Settings storedHeadingSettings()
{
    Settings settings;
    const RegistryFile registry(registryPath());
    for (const char* key : kHeadingKeys) {
        const std::optional<RegistryValue> value = registry.readValue(kConfigKey, key);
        // The marker keeps an absent value apart from one stored as empty text. The deletion test
        // relies on this: it expects "" for the name, which a removed value would not give.
        settings.push_back({key, value ? value->text : "(none)"});
    }
    return settings;
}

// The parameters are ordered by how often tests vary them, not as the struct is. HeadingData is
// filled by position: name, department, logo, sign, printSign, data0, data1, selected. All eight
// are text, so two swapped values would still compile. With just a name, the result has no
// pictures, an unprinted signature and is not the default.
Ergo::HeadingData heading(const char* name, const char* selected = "false", const char* data0 = "Calle 1",
                          const char* data1 = "Tel. 555", const char* printSign = "0")
{
    return {name, std::string("Cardiología de ") + name, "", "", printSign, data0, data1, selected};
}

// A single-tone picture with three bytes per pixel, all 90: 40 by 30 gives 3600 bytes. The cast
// makes the whole product a std::size_t, and 4000 by 3000 comes to 36,000,000 bytes.
DecodedPicture flatPicture(int width, int height)
{
    return {width, height, std::vector<unsigned char>(static_cast<std::size_t>(width) * height * 3, 90)};
}

// Gives each test its own database, starting without a registry file or a heading file. The
// fixture owns the database; the global ergoDatabase merely points to it and has to be moved along
// whenever the database is replaced.
class FormInstitutionDataConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Goes before writeWindowTestSettings, since removing the file afterwards would also
        // delete whatever that call stored in it.
        std::filesystem::remove(registryPath());
        writeWindowTestSettings();
        // Has to precede the construction of the database, so that it finds no headings to read.
        // remove_all copes with a file, a folder or nothing at that path; the failed save test
        // puts a folder there.
        std::filesystem::remove_all(headingsFile());
        database = std::make_unique<TVclErgoDatabase>();
        ergoDatabase = database.get();
    }

    void TearDown() override
    {
        // The failed save test leaves a folder in place of the lock file. Left behind, it would
        // make the settings writes of a following test fail.
        std::filesystem::remove_all(registryPath() + ".lock");
        // Cleared before the database is destroyed, so the global never points to a dead object.
        ergoDatabase = nullptr;
        database.reset();
        std::filesystem::remove_all(headingsFile());
    }

    static std::string headingsFile() { return TVclErgoDatabase::dataFolderPath() + "/HEADINGS"; }

    // Sets the table in memory and writes it to the file, so the open database and one created
    // later agree. Tests call it before shown(), so that the dialog opens on these headings.
    void storeHeadings(const std::vector<Ergo::HeadingData>& headings)
    {
        database->getHeadingTable() = headings;
        database->saveHeadings();
    }

    // Uses show() and not a modal loop, so control returns at once and the test can work the
    // widgets. The dialog must really be shown, because isVisible() on a preview is false while
    // its window is hidden. With no parent, the returned pointer is the sole owner.
    std::unique_ptr<Dialog> shown()
    {
        auto dialog = std::make_unique<Dialog>(nullptr);
        dialog->show();
        return dialog;
    }

    // The heading table a fresh database reads from the files; it stays the one the dialog works on.
    std::vector<Ergo::HeadingData> savedHeadings()
    {
        reopenDatabase();
        return database->getHeadingTable();
    }

    // Dropping the old object first means that whatever the new one holds came from the files and
    // not from memory. A reference taken earlier from getHeadingTable() must not be used after
    // this call.
    void reopenDatabase()
    {
        ergoDatabase = nullptr;
        database.reset();
        database = std::make_unique<TVclErgoDatabase>();
        ergoDatabase = database.get();
    }

    // The row is also the heading's index in the table, as the list keeps the table's order.
    static void select(Dialog& dialog, int row)
    {
        dialog.lvHeadings->setCurrentItem(dialog.lvHeadings->topLevelItem(row));
    }

    // Replaces the whole text the way a user would: insert() overwrites the selection and respects
    // the field's validator and length limit. Inserting empty text therefore clears the field,
    // which the refused names test uses.
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        edit->insert(text);
    }

    // Bold comes from the list's delegate at drawing time, so the test asks the delegate for the
    // style option it would draw with. No painting is needed. The department column stands for the
    // row.
    static bool bold(const Dialog& dialog, int row)
    {
        QStyleOptionViewItem option;
        dialog.headingDelegate->initStyleOption(&option, dialog.lvHeadings->model()->index(row, Dialog::colDepartment));
        return option.font.bold();
    }

    // The dialog is in one of two states: fields and OK enabled with the list and Add locked, or
    // the reverse. Edit, Delete and Default are left out because they also depend on whether a row
    // is selected.
    static void expectEditing(const Dialog& dialog, bool editing)
    {
        EXPECT_EQ(dialog.edName->isEnabled(), editing);
        EXPECT_EQ(dialog.btOK->isEnabled(), editing);
        EXPECT_EQ(dialog.lvHeadings->isEnabled(), !editing);
        EXPECT_EQ(dialog.btAdd->isEnabled(), !editing);
    }

    TempFolder files;
    // Stands in for the message boxes. Each expect() has to come before the click that raises the
    // message, since the click does not return until the message has been answered.
    ScriptedNotifier notifier;
    std::unique_ptr<TVclErgoDatabase> database;
};

// SetUp has removed the heading file, so the table is empty. Add is the one action that needs no
// row.
TEST_F(FormInstitutionDataConfigTest, TheFirstRunShowsAnEmptyListWithOnlyAddEnabled)
{
    auto dialog = shown();
    EXPECT_EQ(dialog->windowTitle(), "Datos institucionales");
    EXPECT_EQ(dialog->lvHeadings->topLevelItemCount(), 0);
    EXPECT_TRUE(dialog->btAdd->isEnabled());
    EXPECT_FALSE(dialog->btEdit->isEnabled());
    EXPECT_FALSE(dialog->btDel->isEnabled());
    EXPECT_FALSE(dialog->btDefault->isEnabled());
    expectEditing(*dialog, false);
}

TEST_F(FormInstitutionDataConfigTest, ShowsTheHeadingsInTableOrderWithTheFirstInTheFields)
{
    // The default is deliberately the second heading: the checks below show that the dialog opens
    // on the first row of the table, not on the default one.
    storeHeadings({heading("Hospital Ñandú", "false", "", "Tel. 555 — ☎", "TRUE"), heading("Clínica", "true")});
    auto dialog = shown();
    ASSERT_EQ(dialog->lvHeadings->topLevelItemCount(), 2);
    const QTreeWidgetItem* first = dialog->lvHeadings->topLevelItem(0);
    EXPECT_EQ(first->text(Dialog::colName), "Hospital Ñandú");
    EXPECT_EQ(first->text(Dialog::colData1), "Tel. 555 — ☎");
    EXPECT_EQ(dialog->lvHeadings->currentItem(), first);
    EXPECT_EQ(dialog->edName->text(), "Hospital Ñandú");
    EXPECT_EQ(dialog->edDepartment->text(), "Cardiología de Hospital Ñandú");
    // An empty first line is not shown: the second line comes first.
    EXPECT_EQ(dialog->memoData->toPlainText(), "Tel. 555 — ☎");
    EXPECT_EQ(dialog->memoData->textCursor().position(), 0);
    // Older tables wrote "true" for a printed signature.
    EXPECT_TRUE(dialog->cbPrintSign->isChecked());
    EXPECT_TRUE(dialog->btEdit->isEnabled() && dialog->btDel->isEnabled() && dialog->btDefault->isEnabled());
    EXPECT_FALSE(bold(*dialog, 0));
    EXPECT_TRUE(bold(*dialog, 1));
    EXPECT_TRUE(dialog->lvHeadings->isColumnHidden(Dialog::colLogo));
    EXPECT_EQ(dialog->lvHeadings->columnWidth(Dialog::colDepartment), 200);

    // Deselecting disables the buttons that act on a row.
    dialog->lvHeadings->clearSelection();
    // The three are joined with "or", so the check fails if even one of them stays enabled.
    EXPECT_FALSE(dialog->btEdit->isEnabled() || dialog->btDel->isEnabled() || dialog->btDefault->isEnabled());
}

TEST_F(FormInstitutionDataConfigTest, AnAddedHeadingIsAppendedSelectedAndSaved)
{
    storeHeadings({heading("Hospital", "true")});
    auto dialog = shown();
    QTest::mouseClick(dialog->btAdd, Qt::LeftButton);
    expectEditing(*dialog, true);
    EXPECT_TRUE(dialog->adding);
    // The fields showed the first heading until now; adding starts from blank ones.
    EXPECT_TRUE(dialog->edName->text().isEmpty());
    EXPECT_FALSE(dialog->imgLogo->isVisible());
    // Letters beyond the file's code page are kept as character references.
    type(dialog->edName, "Sanatorio Ñuñoa");
    type(dialog->edDepartment, "Ergometría — Łódź ☎");
    dialog->memoData->setPlainText("Av. Siempreviva 742\nTel. 4444");
    dialog->cbPrintSign->setChecked(true);
    QTest::mouseClick(dialog->btOK, Qt::LeftButton);

    expectEditing(*dialog, false);
    ASSERT_EQ(dialog->lvHeadings->topLevelItemCount(), 2);
    EXPECT_EQ(dialog->lvHeadings->currentItem(), dialog->lvHeadings->topLevelItem(1));
    // The memo's first line becomes data0 and its second data1, the ticked box is stored as "1",
    // and a new heading is not made the default.
    const Ergo::HeadingData added{"Sanatorio Ñuñoa",     "Ergometría — Łódź ☎", "",     "", "1",
                                  "Av. Siempreviva 742", "Tel. 4444",           "false"};
    // The table in memory is checked first, because savedHeadings() on the next line replaces this
    // database with one read from the file.
    EXPECT_EQ(database->getHeadingTable(), (std::vector<Ergo::HeadingData>{heading("Hospital", "true"), added}));
    EXPECT_EQ(savedHeadings(), (std::vector<Ergo::HeadingData>{heading("Hospital", "true"), added}));
}

// The stored heading has an empty data0 and "Tel. 555" in data1. The memo shows that as a single
// line, so pressing OK without typing anything moves "Tel. 555" to data0 and leaves data1 empty.
TEST_F(FormInstitutionDataConfigTest, EditingStoresTheMemosLinesAsTheTwoDataLines)
{
    storeHeadings({heading("Hospital", "false", "", "Tel. 555")});
    auto dialog = shown();
    QTest::mouseClick(dialog->btEdit, Qt::LeftButton);
    EXPECT_FALSE(dialog->adding);
    QTest::mouseClick(dialog->btOK, Qt::LeftButton);
    EXPECT_EQ(database->getHeadingTable()[0].data0, "Tel. 555");
    EXPECT_EQ(database->getHeadingTable()[0].data1, "");
    EXPECT_EQ(savedHeadings()[0].data0, "Tel. 555");
}

TEST_F(FormInstitutionDataConfigTest, TheMemoKeepsTwoLinesWhateverIsPasted)
{
    // All three line endings count as one break each, so "\r\n" does not use up two lines. Text
    // past the second line is dropped, and a single line gets no break added.
    const struct {
        const char* pasted;
        const char* kept;
    } cases[] = {
        {"uno\ndos\ntres\ncuatro", "uno\ndos"},
        {"uno\r\ndos\r\ntres\r\ncuatro", "uno\ndos"},
        {"uno\rdos\rtres", "uno\ndos"},
        {"sólo una", "sólo una"},
    };
    auto dialog = shown();
    QTest::mouseClick(dialog->btAdd, Qt::LeftButton);
    for (const auto& c : cases) {
        // Each case starts from an empty memo; lines left by the previous case would count towards
        // the two allowed.
        dialog->memoData->clear();
        dialog->memoData->insertPlainText(c.pasted);
        EXPECT_EQ(dialog->memoData->toPlainText(), c.kept) << c.pasted;
    }
}

TEST_F(FormInstitutionDataConfigTest, EditingWritesTheSettingsOnlyForTheHeadingTheyCameFrom)
{
    // Either of two conditions makes an edit reach the settings: the heading is the default, even
    // if the settings name "Otro", or the settings hold its name, even if another heading is the
    // default. Editing "Hospital" while the settings name "Clínica" meets neither, so they stay as
    // they were.
    const struct {
        const char* name;
        int row;
        const char* storedName;  // "institution/name" before the edit
        bool written;
    } cases[] = {
        {"the default heading", 1, "Otro", true},
        {"another heading", 0, "Clínica", false},
        {"another heading the settings name", 0, "Hospital", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeHeadings({heading("Hospital"), heading("Clínica", "true")});
        SettingsStore().writeConfig("institution/name", c.storedName);
        // Taken anew for each case, because the registry file is not reset inside the loop and
        // still holds what the previous case wrote.
        const Settings before = storedHeadingSettings();
        auto dialog = shown();
        select(*dialog, c.row);
        QTest::mouseClick(dialog->btEdit, Qt::LeftButton);
        type(dialog->edDepartment, "Servicio nuevo");
        dialog->memoData->setPlainText("Línea A\nLínea B");
        type(dialog->edLogo, "/logos/logo.png");
        dialog->cbPrintSign->setChecked(true);
        QTest::mouseClick(dialog->btOK, Qt::LeftButton);

        const std::string name = c.row == 0 ? "Hospital" : "Clínica";
        const Settings edited{{"institution/name", name},
                              {"institution/department", "Servicio nuevo"},
                              {"institution/data[0]", "Línea A"},
                              {"institution/data[1]", "Línea B"},
                              {"institution/logo", "/logos/logo.png"},
                              {"institution/sign", ""},
                              {"institution/printSign", "1"}};
        EXPECT_EQ(storedHeadingSettings(), c.written ? edited : before);
        EXPECT_EQ(savedHeadings()[static_cast<std::size_t>(c.row)].department, "Servicio nuevo");
        reopenDatabase();
    }
}

TEST_F(FormInstitutionDataConfigTest, DeletingTheDefaultHeadingEmptiesTheSettings)
{
    storeHeadings({heading("Hospital", "true"), heading("Clínica")});
    // Fills all seven settings with something other than their emptied values, so the check after
    // the deletion cannot pass by accident.
    SettingsStore().writeConfigs(
        headingSettings({"Hospital", "Cardiología", "/l.jpg", "/s.jpg", "1", "a", "b", "true"}));
    auto dialog = shown();
    // Answering No must leave the row in place; the same click is then repeated with Yes.
    notifier.expect({"¿Desea eliminar este rótulo?", MessageButtons::YesNo, MessageAnswer::No, "Atención"});
    QTest::mouseClick(dialog->btDel, Qt::LeftButton);
    EXPECT_EQ(dialog->lvHeadings->topLevelItemCount(), 2);

    notifier.expect({"¿Desea eliminar este rótulo?", MessageButtons::YesNo, MessageAnswer::Yes, "Atención"});
    QTest::mouseClick(dialog->btDel, Qt::LeftButton);
    ASSERT_EQ(dialog->lvHeadings->topLevelItemCount(), 1);
    EXPECT_FALSE(bold(*dialog, 0)) << "no default until one is chosen";
    EXPECT_TRUE(dialog->edName->text().isEmpty());
    // The settings are emptied, not removed: the texts become "" and the signature flag "0". A
    // removed value would read as "(none)".
    EXPECT_EQ(storedHeadingSettings(), (Settings{{"institution/name", ""},
                                                 {"institution/department", ""},
                                                 {"institution/data[0]", ""},
                                                 {"institution/data[1]", ""},
                                                 {"institution/logo", ""},
                                                 {"institution/sign", ""},
                                                 {"institution/printSign", "0"}}));
    // The remaining heading keeps "false": deleting the default does not promote another one.
    EXPECT_EQ(savedHeadings(), std::vector<Ergo::HeadingData>{heading("Clínica")});
}

TEST_F(FormInstitutionDataConfigTest, TheDefaultHeadingIsDrawnInBoldAndIsWhatTheSettingsAndAFreshDatabaseHold)
{
    storeHeadings({heading("Hospital", "true"), heading("Clínica", "false", "Calle 2", ""), heading("Sanatorio")});
    auto dialog = shown();
    select(*dialog, 1);
    // Takes effect at once, without OK: the click alone updates the settings and the saved table.
    QTest::mouseClick(dialog->btDefault, Qt::LeftButton);
    EXPECT_FALSE(bold(*dialog, 0));
    EXPECT_TRUE(bold(*dialog, 1));
    EXPECT_FALSE(bold(*dialog, 2));
    EXPECT_EQ(storedHeadingSettings(), (Settings{{"institution/name", "Clínica"},
                                                 {"institution/department", "Cardiología de Clínica"},
                                                 {"institution/data[0]", "Calle 2"},
                                                 {"institution/data[1]", ""},
                                                 {"institution/logo", ""},
                                                 {"institution/sign", ""},
                                                 {"institution/printSign", "0"}}));
    // The mark moves from one heading to the other: "Hospital" goes from "true" to "false" in the
    // file as "Clínica" gets "true".
    EXPECT_EQ(savedHeadings(),
              (std::vector<Ergo::HeadingData>{heading("Hospital"), heading("Clínica", "true", "Calle 2", ""),
                                              heading("Sanatorio")}));
}

TEST_F(FormInstitutionDataConfigTest, NamesThatAreEmptyOrAnotherHeadingsAreRefusedAndEditingGoesOn)
{
    // Names are compared without surrounding blanks and without regard to case, accented letters
    // included: " hospital ÑANDÚ " is the same name as "Hospital Ñandú". Blanks and tabs alone
    // count as no name.
    const struct {
        const char* name;
        bool adding;
        const char* typed;
        const char* refusal;
    } cases[] = {
        {"empty, adding", true, "", "Debe ingresar un nombre válido"},
        {"blank, adding", true, "   ", "Debe ingresar un nombre válido"},
        {"blank, editing", false, " \t", "Debe ingresar un nombre válido"},
        {"another's in other capitals, adding", true, "HOSPITAL ñandú", "Ya existe un rótulo con ese nombre"},
        {"another's with blanks, editing", false, " hospital ÑANDÚ ", "Ya existe un rótulo con ese nombre"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeHeadings({heading("Hospital Ñandú", "true"), heading("Clínica")});
        SettingsStore().writeConfig("institution/name", "Hospital Ñandú");
        const Settings settingsBefore = storedHeadingSettings();
        auto dialog = shown();
        select(*dialog, 1);
        QTest::mouseClick(c.adding ? dialog->btAdd : dialog->btEdit, Qt::LeftButton);
        type(dialog->edName, c.typed);
        notifier.expect({c.refusal});
        QTest::mouseClick(dialog->btOK, Qt::LeftButton);
        expectEditing(*dialog, true);
        // The text stays exactly as typed, blanks included, so the user can correct it.
        EXPECT_EQ(dialog->edName->text(), c.typed);
        EXPECT_EQ(savedHeadings(),
                  (std::vector<Ergo::HeadingData>{heading("Hospital Ñandú", "true"), heading("Clínica")}));
        EXPECT_EQ(storedHeadingSettings(), settingsBefore);
    }
    // A heading may keep its own name in other capitals, and a long name is kept whole.
    auto dialog = shown();
    // The table still holds the two headings of the last case. Renaming "Clínica" to "CLÍNICA" is
    // accepted because the heading being edited is not compared with itself.
    select(*dialog, 1);
    QTest::mouseClick(dialog->btEdit, Qt::LeftButton);
    type(dialog->edName, "CLÍNICA");
    QTest::mouseClick(dialog->btOK, Qt::LeftButton);
    expectEditing(*dialog, false);
    // 300 letters that take two bytes each in UTF-8, so the stored name is 600 bytes long. It is
    // the third heading, hence index 2 below.
    const QString longName(300, QChar(u'é'));
    QTest::mouseClick(dialog->btAdd, Qt::LeftButton);
    type(dialog->edName, longName);
    QTest::mouseClick(dialog->btOK, Qt::LeftButton);
    EXPECT_EQ(savedHeadings()[2].name, longName.toStdString());
}

TEST_F(FormInstitutionDataConfigTest, PicturesThatDoNotShowHideTheirPreviewAndKeepThePath)
{
    const std::string jpeg = files.file("logo.jpg");
    writeFileAtomically(jpeg, encodeJpeg(flatPicture(40, 30)));
    const std::string png = files.file("firma.png");
    ASSERT_TRUE(QImage(25, 8, QImage::Format_RGB32).save(QString::fromStdString(png)));
    const std::string big = files.file("grande.jpg");
    writeFileAtomically(big, encodeJpeg(flatPicture(4000, 3000), {60}));
    const std::string truncated = files.file("cortado.jpg");
    // Keeps just the first 300 bytes: the file starts as a JPEG but breaks off before the picture
    // is complete.
    writeFileAtomically(truncated, encodeJpeg(flatPicture(40, 30)).substr(0, 300));
    const std::string text = files.file("texto.jpg");
    writeFileAtomically(text, "no es una imagen");
    const std::string empty = files.file("vacio.bmp");
    writeFileAtomically(empty, "");

    // A path with no file to read, such as a missing file, a folder or a Windows path, hides the
    // preview silently. A file that exists but cannot be decoded also leaves a trace line.
    const struct {
        std::string path;
        bool shown;
        bool traced;
    } cases[] = {
        {jpeg, true, false},          {png, true, false},
        {big, true, false},           {files.file("falta.jpg"), false, false},
        {files.path(), false, false}, {"C:\\Logos\\logo.bmp", false, false},
        {truncated, false, true},     {text, false, true},
        {empty, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Ergo::HeadingData logo = heading("Hospital");
        // Both pictures use the same path, so each case tests the two previews together and a
        // traced failure yields two lines.
        logo.logo = logo.sign = c.path;
        storeHeadings({logo});
        // Must exist before the dialog is opened, because the previews are loaded while it opens.
        // A new one for each case keeps the counts apart.
        const TraceLines trace;
        auto dialog = shown();
        EXPECT_EQ(dialog->imgLogo->isVisible(), c.shown);
        EXPECT_EQ(dialog->imgSign->isVisible(), c.shown);
        EXPECT_EQ(dialog->edLogo->text().toStdString(), c.path);
        EXPECT_EQ(dialog->edSign->text().toStdString(), c.path);
        // The preview is stretched over its box.
        if (c.shown) {
            // Pictures of 40 by 30, 25 by 8 and 4000 by 3000 all end up in the same 100 by 100
            // box, whatever their proportions.
            EXPECT_EQ(dialog->imgLogo->size(), QSize(100, 100));
        }
        int lines = 0;
        for (const std::string& line : trace.texts())
            if (line.find(c.path) != std::string::npos) ++lines;
        EXPECT_EQ(lines, c.traced ? 2 : 0) << "one line for each of the two previews";
    }
}

TEST_F(FormInstitutionDataConfigTest, ThePictureDialogStartsOnTheCurrentFileAndItsChoiceIsShown)
{
    const std::string logo = files.file("logo.jpg");
    writeFileAtomically(logo, encodeJpeg(flatPicture(40, 30)));
    const std::string sign = files.file("firma.jpg");
    writeFileAtomically(sign, encodeJpeg(flatPicture(50, 16)));
    Ergo::HeadingData withLogo = heading("Hospital");
    withLogo.logo = logo;
    // This file is never created, so the signature starts with a path that leads nowhere.
    withLogo.sign = files.file("borrada.jpg");
    storeHeadings({withLogo});
    auto dialog = shown();
    QTest::mouseClick(dialog->btEdit, Qt::LeftButton);
    // Answers are used in order: the first dialog is cancelled and the second returns the new
    // signature picture.
    ScriptedFileDialogs dialogs({std::nullopt, sign});
    QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    EXPECT_EQ(dialog->edLogo->text().toStdString(), logo) << "cancelled";
    QTest::mouseClick(dialog->Button2, Qt::LeftButton);
    // The logo's file exists, so its dialog starts there. The signature's file is missing, so its
    // dialog gets an empty start file instead of a dead path.
    EXPECT_EQ(dialogs.openStartFiles, (std::vector<std::string>{logo, ""}));
    EXPECT_EQ(dialog->edSign->text().toStdString(), sign);
    EXPECT_TRUE(dialog->imgSign->isVisible());
    QTest::mouseClick(dialog->btOK, Qt::LeftButton);
    EXPECT_EQ(savedHeadings()[0].sign, sign);
}

TEST_F(FormInstitutionDataConfigTest, AFailedSaveIsShownAndLeavesTheDialogTheTableAndTheFilesAsBefore)
{
    const std::vector<Ergo::HeadingData> headings{heading("Hospital", "true"), heading("Clínica")};
    storeHeadings(headings);
    // Makes the settings match the default heading, which is the one edited below, so the edit
    // would change them if the save succeeded.
    SettingsStore().writeConfigs(headingSettings(headings[0]));
    const Settings settingsBefore = storedHeadingSettings();
    const std::string fileBefore = readFileBytes(headingsFile());
    auto dialog = shown();

    // The heading table cannot be replaced: a folder stands where its file was.
    std::filesystem::remove(headingsFile());
    std::filesystem::create_directory(headingsFile());
    // Provokes the same failure directly to learn its message, which the dialog is expected to
    // show and trace unchanged. It also proves that the folder really blocks the save. The trace
    // starts afterwards, so it records what the dialog does.
    const std::string saveFailure = thrownMessage([&] { database->saveHeadings(); });
    ASSERT_NE(saveFailure, "(nothing thrown)");
    const TraceLines trace;
    QTest::mouseClick(dialog->btEdit, Qt::LeftButton);
    type(dialog->edName, "Hospital Central");
    notifier.expect({saveFailure, MessageButtons::Ok});
    QTest::mouseClick(dialog->btOK, Qt::LeftButton);
    expectEditing(*dialog, true);
    EXPECT_EQ(dialog->edName->text(), "Hospital Central");
    EXPECT_EQ(dialog->lvHeadings->topLevelItem(0)->text(Dialog::colName), "Hospital");
    EXPECT_EQ(database->getHeadingTable(), headings);
    EXPECT_EQ(storedHeadingSettings(), settingsBefore) << "the default's settings put back";
    EXPECT_EQ(trace.count("fInstitutionDataConfig.Error al guardar los rótulos: " + saveFailure), 1);
    // Leaves the editing state, in which the list is locked, so that another row can be chosen
    // below.
    QTest::mouseClick(dialog->btCancel, Qt::LeftButton);

    // The settings cannot be written: a folder stands where the registry's lock file goes.
    std::filesystem::remove(headingsFile());
    writeFileAtomically(headingsFile(), fileBefore);
    std::filesystem::remove(registryPath() + ".lock");
    std::filesystem::create_directory(registryPath() + ".lock");
    // As above, the message is obtained first and the obstacle is shown to work.
    const std::string writeFailure = thrownMessage([] { SettingsStore().writeConfig("institution/name", "x"); });
    ASSERT_NE(writeFailure, "(nothing thrown)");
    select(*dialog, 1);
    notifier.expect({writeFailure});
    QTest::mouseClick(dialog->btDefault, Qt::LeftButton);
    // The default mark is back on "Hospital" in the list, in memory and in the file, which is
    // compared byte for byte.
    EXPECT_FALSE(bold(*dialog, 1));
    EXPECT_TRUE(bold(*dialog, 0));
    EXPECT_EQ(database->getHeadingTable(), headings);
    EXPECT_EQ(readFileBytes(headingsFile()), fileBefore);
}

}  // namespace

}  // namespace form_institution_data_config_test
