// The beat colour sets dialog through its widgets, on the real database in a
// temporary data folder: the set it opens on, the lists and swatches it
// shows, new sets, renames and deletions with the names it refuses, what
// "Aceptar" and "Aplicar" save and what "Cancelar" puts back, a failed save,
// and a missing demonstration recording.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "displays/LinearEcgDisplay.h"
#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "platform/RegistryFile.h"
#include "sample-studies/DisplayRecording.h"
#include "signal/core/Signal.h"
#include "storage/SettingsStore.h"
#include "storage/VclErgoDatabase.h"
#include "support/ScriptedColorDialogs.h"
#include "support/ScriptedNotifier.h"
#include "support/SourceTree.h"
#include "support/TempFolder.h"
#include "support/ThrownMessage.h"
#include "support/TraceLines.h"
#include "support/WindowTestSettings.h"
#include "ui/common/ColorSet.h"
#include "ui/settings/FormColorCodeConfig.h"

namespace form_color_code_config_test {

namespace {

using Dialog = TFormColorCodeConfig;

constexpr const char* kConfigKey = "Software\\Ulvetta\\Ostreline Zozodazavu\\DB\\Config";

std::string registryPath()
{
    // The variable must be set before the tests run, because a std::string cannot be built from a
    // null pointer.
    return std::getenv("OSTRELINE_REGISTRY");
}

// Opens the registry file anew on each call, so it reports what has been stored and not what a
// dialog holds. A value that is absent reads as "(none)", which is no set's name in these tests.
std::string storedGroupName()
{
    const std::optional<RegistryValue> value = RegistryFile(registryPath()).readValue(kConfigKey, "colorGroup/name");
    return value ? value->text : "(none)";
}

std::vector<std::string> shownNames(const Dialog& dialog)
{
    std::vector<std::string> names;
    for (int i = 0; i < dialog.cbGroupName->count(); ++i)
        names.push_back(dialog.cbGroupName->itemText(i).toStdString());
    return names;
}

// Every set of the database, by name, as the dialog's database holds it now.
std::vector<Ergo::EcgColorData> groupsOf(TErgoDatabase& database)
{
    // The sets are copied, so the result is a snapshot that later changes in the database do not
    // touch.
    std::vector<Ergo::EcgColorData> groups;
    // The database itself keeps the place of this walk, so a second walk must not begin before
    // this one ends.
    for (const char* name = database.getFirstColorGroupName(); name != nullptr; name = database.getNextColorGroupName())
        groups.push_back(*database.getColorGroup(std::string(name).c_str()));
    return groups;
}

// The recording the build writes beside the program.
const std::string kDemoFolder = buildTreeFile("bin/DemoColores");

int pixelsOf(const QImage& picture, TColor colour)
{
    // A TColor has red in its lowest byte (0x0000FF is red), while a QRgb has blue there, so the
    // colour is converted before comparing. The masks below leave out the alpha byte, and only
    // exact matches count, not blended edge pixels.
    const QRgb wanted = displays::toQColor(colour).rgb();
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += (picture.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF);
    return count;
}

// The order of the sets counts as well as their names and their four colour lists.
bool sameGroups(const std::vector<Ergo::EcgColorData>& a, const std::vector<Ergo::EcgColorData>& b)
{
    // The loop indexes both vectors by the size of the first, so different sizes must be ruled out
    // beforehand.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].colorBase != b[i].colorBase || a[i].colorClass != b[i].colorClass ||
            a[i].colorPoint != b[i].colorPoint || a[i].colorMonitor != b[i].colorMonitor)
            return false;
    return true;
}

// A database whose colour sets cannot be read while failing is set.
class FailingColourDatabase : public TVclErgoDatabase {
public:
    Ergo::EcgColorData* getColorGroup(const char* name) override
    {
        if (failing) throw Exception("sin acceso a los colores");
        return TVclErgoDatabase::getColorGroup(name);
    }
    // Starts off, so that a dialog can open normally before a test makes the reads fail.
    bool failing = false;
};

// Each test begins without stored settings or a colour file, so the database offers its built-in
// sets. The dialog is not handed a database: the fixture publishes its own through the global
// ergoDatabase, which must be set before a dialog is opened.
class FormColorCodeConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Done first, so that a set name stored by an earlier test does not decide which set a
        // dialog opens on.
        std::filesystem::remove(registryPath());
        writeWindowTestSettings();
        // The main window sets the beat types' labels at start-up; a classification is opened with them.
        displayrecording::installTypeLabels();
        // remove_all also clears a directory, which one test puts in the file's place. It has to
        // come before openDatabase, since the colour file is read when the database is built.
        std::filesystem::remove_all(colorsFile());
        openDatabase();
    }

    void TearDown() override
    {
        std::filesystem::remove_all(registryPath() + ".lock");
        // The global pointer is cleared before the database it points to is destroyed, so it is at
        // no time left dangling.
        ergoDatabase = nullptr;
        database.reset();
        std::filesystem::remove_all(colorsFile());
    }

    // Also used in the middle of a test to read back what was saved. The old database is released
    // before the new one is built; assigning the new one directly would have both alive at once,
    // and only one may hold the data folder.
    void openDatabase()
    {
        ergoDatabase = nullptr;
        database.reset();
        database = std::make_unique<TVclErgoDatabase>();
        ergoDatabase = database.get();
    }

    static std::string colorsFile() { return TVclErgoDatabase::dataFolderPath() + "/COLORS"; }

    // Without an argument the dialog gets the empty temporary folder, so its previews have nothing
    // to draw. Tests that look at the previews pass kDemoFolder.
    std::unique_ptr<Dialog> shown(const std::string& demoFolder = {})
    {
        auto dialog = std::make_unique<Dialog>(nullptr, demoFolder.empty() ? demo.path() : demoFolder);
        dialog->show();
        return dialog;
    }

    // Setting the index from code does not emit activated, which Qt keeps for a user's choice, so
    // the signal is emitted by hand. A failed ASSERT leaves only this helper, not the test that
    // called it.
    static void choose(Dialog& dialog, const QString& name)
    {
        const int index = dialog.cbGroupName->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        dialog.cbGroupName->setCurrentIndex(index);
        emit dialog.cbGroupName->activated(index);
    }

    // The combo box has a line edit only while it is editable, so a naming must have been started
    // first.
    static void typeName(Dialog& dialog, const QString& name)
    {
        dialog.cbGroupName->lineEdit()->selectAll();
        dialog.cbGroupName->lineEdit()->insert(name);
    }

    // The naming through the new-set or rename button, accepted.
    static void name(Dialog& dialog, QToolButton* button, const QString& typed)
    {
        // This click makes the combo box editable, which typeName depends on, and brings up the
        // confirming button pressed last.
        QTest::mouseClick(button, Qt::LeftButton);
        typeName(dialog, typed);
        QTest::mouseClick(dialog.sbColorListOk, Qt::LeftButton);
    }

    // Brings the page to the front as well as selecting the row, because btChangeColor is shared
    // by the pages. The lists have the same numbering as the tabs.
    static void selectItem(Dialog& dialog, int page, int row)
    {
        dialog.PageControl->setCurrentIndex(page);
        dialog.colorLists[page]->setCurrentRow(row);
    }

    TempFolder demo;  // no recording in it
    ScriptedNotifier notifier;
    std::unique_ptr<TVclErgoDatabase> database;
};

TEST_F(FormColorCodeConfigTest, OpensOnTheSetTheSettingNamesElseOnTheFirst)
{
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {{"Negative", "Negative"}, {"Nada", "Blue"}, {"negative", "Blue"}, {"default", "default"}};
    // An unknown name falls back to the first set, and so does "negative": the stored name is
    // matched with its capitals, unlike the check for repeated names.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The setting is read when the dialog opens, so it must be written before that.
        SettingsStore().writeConfig("colorGroup/name", c.stored);
        auto dialog = shown();
        EXPECT_EQ(dialog->windowTitle(), "Colores de latidos según tipo");
        EXPECT_EQ(shownNames(*dialog), (std::vector<std::string>{"Blue", "Dark", "Green", "Negative", "default"}));
        EXPECT_EQ(dialog->cbGroupName->currentText().toStdString(), c.shown);
        ASSERT_NE(dialog->colorGroup, nullptr);
        EXPECT_EQ(dialog->colorGroup->name, c.shown);
        EXPECT_EQ(dialog->colorLists[Dialog::pageMonitor]->count(), 10);
        EXPECT_EQ(dialog->colorLists[Dialog::pageBase]->count(), 10);
        EXPECT_EQ(dialog->colorLists[Dialog::pagePoint]->count(), 5);
        EXPECT_EQ(dialog->colorLists[Dialog::pageClass]->count(), 4);
        EXPECT_FALSE(dialog->sbColorListOk->isVisible());
    }
}

TEST_F(FormColorCodeConfigTest, ADamagedColourFileIsToldAndTheDialogOpensOnTheBuiltInSets)
{
    // The closing tags are missing, so the file cannot be parsed. The setting names this file's
    // only set, and opening on "Blue" then shows that nothing of "Mine" was taken over.
    const std::string damaged = "<ecgColorTable version='1'><colorGroup name='Mine'>";
    writeFileAtomically(colorsFile(), damaged);
    SettingsStore().writeConfig("colorGroup/name", "Mine");
    // The message appears while the database is being built, so it has to be expected before
    // openDatabase.
    notifier.expect({"Error al recuperar la configuración de colores. Se reestablece la configuración."});
    openDatabase();
    EXPECT_TRUE(notifier.allShown());

    auto dialog = shown();
    EXPECT_EQ(shownNames(*dialog), (std::vector<std::string>{"Blue", "Dark", "Green", "Negative", "default"}));
    EXPECT_EQ(dialog->cbGroupName->currentText(), "Blue");
    EXPECT_EQ(dialog->colorLists[Dialog::pageBase]->count(), 10);
    QTest::mouseClick(dialog->btOK, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    // Accepting stores the name of the set on show, which replaces the "Mine" that no longer
    // exists.
    EXPECT_EQ(storedGroupName(), "Blue");

    // The damaged file is kept beside the rebuilt one, byte for byte.
    std::vector<std::string> kept;
    // Only the start of the name is compared, so whatever follows "COLORS.damaged" does not
    // matter.
    for (const auto& entry : std::filesystem::directory_iterator(TVclErgoDatabase::dataFolderPath()))
        if (entry.path().filename().string().starts_with("COLORS.damaged")) kept.push_back(entry.path().string());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readFileBytes(kept.front()), damaged);
    // TearDown removes only COLORS itself; a copy left here would make a later run count two.
    std::filesystem::remove(kept.front());
    openDatabase();
    EXPECT_EQ(groupsOf(*database).size(), 5u);
}

TEST_F(FormColorCodeConfigTest, ASetThatCannotBeReadIsTracedAndTheNextChoiceShowsAgain)
{
    // One database at a time holds the data folder.
    ergoDatabase = nullptr;
    database.reset();
    auto failing = std::make_unique<FailingColourDatabase>();
    // The reference stays valid after the move below, which hands over the pointer and leaves the
    // object where it is.
    FailingColourDatabase& colours = *failing;
    database = std::move(failing);
    ergoDatabase = database.get();
    auto dialog = shown();
    const TraceLines trace;
    colours.failing = true;
    choose(*dialog, "Dark");
    EXPECT_EQ(trace.count("fColorCodeConfig.cbGroupNameChange: sin acceso a los colores"), 1);
    // The lists are left empty, so the colours of the previous set do not appear under the name of
    // "Dark".
    EXPECT_EQ(dialog->colorLists[Dialog::pageBase]->count(), 0);
    EXPECT_TRUE(dialog->isVisible());

    colours.failing = false;
    choose(*dialog, "Negative");
    EXPECT_EQ(dialog->colorLists[Dialog::pageBase]->count(), 10);
    // Compares addresses: the dialog works on the database's own set, not on a copy.
    EXPECT_EQ(dialog->colorGroup, database->getColorGroup("Negative"));
}

TEST_F(FormColorCodeConfigTest, ASetWithMissingNamesOrAValueThatIsNoNumberShowsWhatItHasAndTracesTheRest)
{
    // A reference into the database, so the changes below are what the dialog finds when it opens;
    // they are not saved.
    Ergo::EcgColorData& dark = *database->getColorGroup("Dark");
    // Stepping back after a removal keeps the entry that moved into the gap from being skipped. At
    // index 0 the unsigned counter wraps round and the loop's increment brings it back to 0.
    for (std::size_t i = 0; i < dark.colorBase.count(); ++i)
        if (dark.colorBase.name(i) == "Grid") dark.colorBase.remove(i--);
    dark.colorBase.setValue("Signal", "rojo");
    SettingsStore().writeConfig("colorGroup/name", "Dark");
    const TraceLines trace;
    auto dialog = shown(kDemoFolder);
    QListWidget* review = dialog->colorLists[Dialog::pageBase];
    // Of the 10 entries only the removed "Grid" lacks a row. "Signal" keeps its row although its
    // value is no number.
    ASSERT_EQ(review->count(), 9);
    EXPECT_EQ(review->item(0)->data(ColorItemDelegate::nameRole).toString(), "Signal");
    EXPECT_EQ(review->item(2)->data(ColorItemDelegate::nameRole).toString(), "WeakSignal");
    EXPECT_EQ(trace.count("Color inválido omitido: Signal=rojo"), 1);
    // The review preview keeps a trace colour of its own for the value it could not read.
    EXPECT_NE(dialog->ecgReview->colorTable().find("Signal"), std::nullopt);
}

TEST_F(FormColorCodeConfigTest, EachSwatchShowsItsEntrysColour)
{
    SettingsStore().writeConfig("colorGroup/name", "Dark");
    auto dialog = shown();
    const Ergo::EcgColorData& dark = *database->getColorGroup("Dark");
    // Indexed by page number, so the order here must be that of the dialog's page constants.
    const StringList* lists[] = {&dark.colorMonitor, &dark.colorBase, &dark.colorPoint, &dark.colorClass};
    for (int page = 0; page < Dialog::pageCount; ++page) {
        dialog->PageControl->setCurrentIndex(page);
        QListWidget* list = dialog->colorLists[page];
        // Item views put off their layout until events are handled; forcing it now makes the row
        // rectangles below valid.
        list->doItemsLayout();
        const QImage shot = list->viewport()->grab().toImage();
        for (int row = 0; row < list->count(); ++row) {
            const QRect rect = list->visualItemRect(list->item(row));
            const TColor expected = static_cast<TColor>(*numbertext::parseInt(lists[page]->valueFromIndex(row)));
            // The swatch is at the right end of the row, so a point 12 pixels in from that edge,
            // at half height, falls inside it.
            const QPoint inSwatch(rect.right() - 12, rect.center().y());
            // The picture is measured in device pixels and the rectangle in logical ones: at a
            // ratio of 2, the point (100, 10) is read at (200, 20).
            EXPECT_EQ(QColor(shot.pixel(inSwatch * shot.devicePixelRatio())), displays::toQColor(expected))
                << "page " << page << " row " << row;
        }
    }
}

TEST_F(FormColorCodeConfigTest, ANewSetCopiesItsSourceAndChangingItLeavesTheSourceAlone)
{
    auto dialog = shown();
    choose(*dialog, "Blue");
    // A copy and not a reference, so it still holds the source's colours if the dialog were to
    // change them.
    const Ergo::EcgColorData blue = *database->getColorGroup("Blue");
    QTest::mouseClick(dialog->sbColorListAdd, Qt::LeftButton);
    EXPECT_TRUE(dialog->cbGroupName->isEditable());
    EXPECT_TRUE(dialog->cbGroupName->currentText().isEmpty());
    EXPECT_TRUE(dialog->sbColorListOk->isVisible());
    // While a name is being typed the colour pages, accepting and renaming are all off, so the
    // naming has to be finished or cancelled first.
    EXPECT_FALSE(dialog->PageControl->isEnabled());
    EXPECT_FALSE(dialog->btOK->isEnabled());
    EXPECT_FALSE(dialog->sbColorListEdit->isEnabled());
    typeName(*dialog, "Celeste");
    QTest::mouseClick(dialog->sbColorListOk, Qt::LeftButton);

    EXPECT_FALSE(dialog->cbGroupName->isEditable());
    EXPECT_EQ(dialog->cbGroupName->currentText(), "Celeste");
    ASSERT_NE(dialog->colorGroup, nullptr);
    EXPECT_EQ(dialog->colorGroup->name, "Celeste");
    EXPECT_EQ(dialog->colorGroup->colorMonitor, blue.colorMonitor);
    EXPECT_TRUE(dialog->PageControl->isEnabled());

    ScriptedColorDialogs colours({0x00FF00});
    selectItem(*dialog, Dialog::pageMonitor, 0);
    QTest::mouseClick(dialog->btChangeColor, Qt::LeftButton);
    // The colour dialog opens on the entry's present colour, here the one copied from "Blue".
    EXPECT_EQ(colours.initialColours,
              std::vector<TColor>{static_cast<TColor>(*numbertext::parseInt(blue.colorMonitor.valueFromIndex(0)))});
    // Colours are stored as decimal text: 0x00FF00 is 255 * 256 = 65280.
    EXPECT_EQ(database->getColorGroup("Celeste")->colorMonitor.valueFromIndex(0), "65280");
    EXPECT_EQ(database->getColorGroup("Blue")->colorMonitor, blue.colorMonitor);
}

TEST_F(FormColorCodeConfigTest, ASecondClickOnThePressedNamingButtonCancelsTheNaming)
{
    SettingsStore().writeConfig("colorGroup/name", "Green");
    auto dialog = shown();
    // Both buttons must end the same way, with "Green" selected again and the typed "Otro" used
    // neither for a new set nor as a new name.
    for (QToolButton* button : {dialog->sbColorListAdd, dialog->sbColorListEdit}) {
        SCOPED_TRACE(button->objectName().toStdString());
        QTest::mouseClick(button, Qt::LeftButton);
        typeName(*dialog, "Otro");
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(button->isChecked());
        EXPECT_FALSE(dialog->cbGroupName->isEditable());
        EXPECT_EQ(dialog->cbGroupName->currentText(), "Green");
        EXPECT_EQ(shownNames(*dialog), (std::vector<std::string>{"Blue", "Dark", "Green", "Negative", "default"}));
        EXPECT_TRUE(dialog->btOK->isEnabled());
        EXPECT_FALSE(dialog->sbColorListOk->isVisible());
    }
    EXPECT_EQ(database->getColorGroup("Otro"), nullptr);
}

TEST_F(FormColorCodeConfigTest, NamesThatAreEmptyOrAnotherSetsAreRefusedAndTheNamingStaysOpen)
{
    // "BLUE" clashes with "Blue" whatever the capitals, and " negative " clashes once its outer
    // spaces are ignored. Names of spaces alone count as empty.
    const struct {
        const char* name;
        bool rename;
        const char* typed;
        const char* refusal;
    } cases[] = {
        {"empty new set", false, "", "Debe ingresar un nombre válido"},
        {"blank new set", false, "   ", "Debe ingresar un nombre válido"},
        {"blank rename", true, " ", "Debe ingresar un nombre válido"},
        {"another's in other capitals", false, "BLUE", "Ya existe una configuración de colores con ese nombre"},
        {"rename to another's", true, " negative ", "Ya existe una configuración de colores con ese nombre"},
    };
    SettingsStore().writeConfig("colorGroup/name", "Green");
    auto dialog = shown();
    const std::vector<Ergo::EcgColorData> before = groupsOf(*database);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QToolButton* button = c.rename ? dialog->sbColorListEdit : dialog->sbColorListAdd;
        QTest::mouseClick(button, Qt::LeftButton);
        typeName(*dialog, c.typed);
        // The refusal is shown during the click, so it must be expected beforehand.
        notifier.expect({c.refusal});
        QTest::mouseClick(dialog->sbColorListOk, Qt::LeftButton);
        EXPECT_TRUE(dialog->cbGroupName->isEditable());
        // The text stays exactly as typed, spaces included, so the user can correct it.
        EXPECT_EQ(dialog->cbGroupName->currentText(), c.typed);
        EXPECT_TRUE(button->isChecked());
        // Ends the naming that the refusal left open, so the next case starts from "Green" again.
        QTest::mouseClick(dialog->sbColorListCl, Qt::LeftButton);
        EXPECT_TRUE(sameGroups(groupsOf(*database), before));
    }
    // A set may take its own name in other capitals; long names and names holding "=" are kept whole.
    name(*dialog, dialog->sbColorListEdit, "GREEN");
    EXPECT_EQ(dialog->cbGroupName->currentText(), "GREEN");
    // Each "ñ" takes two bytes in UTF-8, so this name is 400 bytes long when it reaches the
    // database.
    const QString longName(200, QChar(u'ñ'));
    for (const QString& kept : {longName, QString("a=b")}) {
        name(*dialog, dialog->sbColorListAdd, kept);
        EXPECT_EQ(dialog->cbGroupName->currentText(), kept);
        EXPECT_NE(database->getColorGroup(kept.toStdString().c_str()), nullptr);
    }
}

TEST_F(FormColorCodeConfigTest, ARenamedSetIsFoundCopiedAndSavedUnderItsNewName)
{
    SettingsStore().writeConfig("colorGroup/name", "Green");
    auto dialog = shown();
    const StringList greenMonitor = database->getColorGroup("Green")->colorMonitor;
    name(*dialog, dialog->sbColorListEdit, "Verde");
    // The renamed set keeps the third place, where "Green" was.
    EXPECT_EQ(shownNames(*dialog), (std::vector<std::string>{"Blue", "Dark", "Verde", "Negative", "default"}));
    ASSERT_NE(database->getColorGroup("Verde"), nullptr);
    EXPECT_EQ(database->getColorGroup("Green"), nullptr);
    // A copy made from it by its new name.
    name(*dialog, dialog->sbColorListAdd, "Verde claro");
    EXPECT_EQ(database->getColorGroup("Verde claro")->colorMonitor, greenMonitor);
    // Adding a set selects it, so "Verde" is chosen again to be the name that accepting stores.
    choose(*dialog, "Verde");
    QTest::mouseClick(dialog->btOK, Qt::LeftButton);
    EXPECT_EQ(storedGroupName(), "Verde");
    // The checks after this read what was written to the file, not the sets the dialog worked on.
    openDatabase();
    ASSERT_NE(database->getColorGroup("Verde"), nullptr);
    EXPECT_EQ(database->getColorGroup("Verde")->colorMonitor, greenMonitor);
    EXPECT_NE(database->getColorGroup("Verde claro"), nullptr);
}

TEST_F(FormColorCodeConfigTest, DeletingTheLastSetSelectsTheNewLastAndTheOnlySetIsKept)
{
    SettingsStore().writeConfig("colorGroup/name", "default");
    auto dialog = shown();
    // Answering "No" must leave all five sets in place.
    notifier.expect(
        {"¿Desea eliminar esta configuración de colores?", MessageButtons::YesNo, MessageAnswer::No, "Atención"});
    QTest::mouseClick(dialog->SpeedButton3, Qt::LeftButton);
    EXPECT_EQ(dialog->cbGroupName->count(), 5);

    // The selected set is the last one each time: deleting "default" selects "Negative", and so on
    // until only "Blue" remains.
    for (const char* remaining : {"Negative", "Green", "Dark", "Blue"}) {
        notifier.expect(
            {"¿Desea eliminar esta configuración de colores?", MessageButtons::YesNo, MessageAnswer::Yes, "Atención"});
        QTest::mouseClick(dialog->SpeedButton3, Qt::LeftButton);
        EXPECT_EQ(dialog->cbGroupName->currentText().toStdString(), remaining);
        // The name is stored with each deletion, without waiting for "Aceptar" or "Aplicar".
        EXPECT_EQ(storedGroupName(), remaining);
        EXPECT_EQ(dialog->colorGroup, database->getColorGroup(remaining));
    }
    notifier.expect(
        {"¿Desea eliminar esta configuración de colores?", MessageButtons::YesNo, MessageAnswer::Yes, "Atención"});
    // The question is asked for the only set too, but even a "Yes" does not remove it.
    QTest::mouseClick(dialog->SpeedButton3, Qt::LeftButton);
    EXPECT_EQ(shownNames(*dialog), std::vector<std::string>{"Blue"});
    EXPECT_NE(database->getColorGroup("Blue"), nullptr);
}

TEST_F(FormColorCodeConfigTest, CancelPutsBackTheSetsAndTheNameOfTheOpeningOrTheLastApply)
{
    SettingsStore().writeConfig("colorGroup/name", "Dark");
    const std::vector<Ergo::EcgColorData> original = groupsOf(*database);
    auto dialog = shown();
    // The two answers are used in order: red for the change that is cancelled, green for the one
    // that is applied. The script therefore has to last through both dialogs.
    ScriptedColorDialogs colours({0x0000FF, 0x00FF00});
    selectItem(*dialog, Dialog::pageClass, 1);
    QTest::mouseClick(dialog->btChangeColor, Qt::LeftButton);
    name(*dialog, dialog->sbColorListAdd, "Nuevo");
    choose(*dialog, "Green");
    name(*dialog, dialog->sbColorListEdit, "Verde");
    choose(*dialog, "Blue");
    notifier.expect(
        {"¿Desea eliminar esta configuración de colores?", MessageButtons::YesNo, MessageAnswer::Yes, "Atención"});
    // With this, a recolouring, a new set, a rename and a deletion are all pending when the dialog
    // is cancelled.
    QTest::mouseClick(dialog->SpeedButton3, Qt::LeftButton);
    QTest::mouseClick(dialog->btCancel, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(sameGroups(groupsOf(*database), original));
    // Deleting "Blue" had already stored another name, so cancelling has to write the opening name
    // back as well as the sets.
    EXPECT_EQ(storedGroupName(), "Dark");

    // A later opening's "Aceptar" saves nothing that was rejected; "Aplicar" is what a cancel goes back to.
    dialog = shown();
    selectItem(*dialog, Dialog::pageClass, 1);
    QTest::mouseClick(dialog->btChangeColor, Qt::LeftButton);
    QTest::mouseClick(dialog->btApply, Qt::LeftButton);
    // Taken after "Aplicar", which leaves the dialog open and makes this the state a later cancel
    // returns to.
    const std::vector<Ergo::EcgColorData> applied = groupsOf(*database);
    EXPECT_EQ(database->getColorGroup("Dark")->colorClass.value("Ventricular"), "65280");
    name(*dialog, dialog->sbColorListAdd, "Otro");
    // Escape rejects a QDialog just as the cancel button does, so "Otro" must go while the applied
    // colour stays.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(sameGroups(groupsOf(*database), applied));
    // Reopening shows that the file holds the applied state too, and not only the memory of the
    // running database.
    openDatabase();
    EXPECT_TRUE(sameGroups(groupsOf(*database), applied));
}

TEST_F(FormColorCodeConfigTest, AFailedSaveIsShownAndTheDialogStaysOpenWithItsChanges)
{
    auto dialog = shown();
    ScriptedColorDialogs colours({0x123456});
    selectItem(*dialog, Dialog::pageBase, 2);
    QTest::mouseClick(dialog->btChangeColor, Qt::LeftButton);
    const std::vector<Ergo::EcgColorData> changed = groupsOf(*database);

    std::filesystem::remove(colorsFile());
    // A directory under the file's name makes the write fail.
    std::filesystem::create_directory(colorsFile());
    // Saving once directly gives the exact text of the failure on this system, which the dialog is
    // then expected to show and trace.
    const std::string failure = thrownMessage([&] { database->saveColorTable(); });
    ASSERT_NE(failure, "(nothing thrown)");
    // Begun after the direct save, so the single line counted below comes from the dialog.
    const TraceLines trace;
    notifier.expect({failure});
    QTest::mouseClick(dialog->btOK, Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    // The failed save must not undo the change: the user can try again or cancel.
    EXPECT_TRUE(sameGroups(groupsOf(*database), changed));
    EXPECT_EQ(trace.count("fColorCodeConfig.Error al guardar la configuración de colores: " + failure), 1);
}

TEST_F(FormColorCodeConfigTest, WithoutTheDemonstrationRecordingThePreviewsStayEmptyAndTheRestWorks)
{
    const std::string classFile = demo.file("demoColores.class");
    const struct {
        const char* name;
        std::vector<const char*> present;
        std::string named;  // the file the trace line names
    } cases[] = {
        {"no recording", {}, demo.file("demoColores.ecg")},
        {"beats without classes", {"demoColores.ecg", "demoColores.beats"}, classFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case copied; removing a file that does not exist is no error.
        for (const char* file : {"demoColores.ecg", "demoColores.beats", "demoColores.class"})
            std::filesystem::remove(demo.file(file));
        for (const char* file : c.present)
            std::filesystem::copy_file(kDemoFolder + "/" + file, demo.file(file));
        // The recording is looked for while the dialog opens, so tracing must begin before that.
        const TraceLines trace;
        auto dialog = shown();
        int naming = 0;
        for (const std::string& line : trace.texts())
            if (line.find(c.named) != std::string::npos) ++naming;
        // One line is enough for both previews; the absent file must not be reported once for
        // each.
        EXPECT_EQ(naming, 1);
        EXPECT_EQ(dialog->ecgReview->beatList(), nullptr);
        EXPECT_EQ(dialog->ecgMonitor->beatList(), nullptr);
        EXPECT_EQ(dialog->colorLists[Dialog::pageMonitor]->count(), 10);
        ScriptedColorDialogs colours({0x00FF00});
        selectItem(*dialog, Dialog::pagePoint, 0);
        QTest::mouseClick(dialog->btChangeColor, Qt::LeftButton);
        // Choosing colours must go on working when there is nothing to preview.
        EXPECT_EQ(dialog->colorGroup->colorPoint.value("PLabel"), "65280");
    }
    // A recording cut short previews what there is.
    const std::string whole = readFileBytes(kDemoFolder + "/demoColores.ecg");
    // Keeps a third of the file and 7 bytes more, so the signal breaks off well before its end.
    writeFileAtomically(demo.file("demoColores.ecg"), whole.substr(0, whole.size() / 3 + 7));
    // copy_file fails if the target exists, and the last case above left this file out. The beats
    // file that case copied is still in the folder.
    std::filesystem::copy_file(kDemoFolder + "/demoColores.class", classFile);
    auto dialog = shown();
    EXPECT_NE(dialog->ecgReview->beatList(), nullptr);
}

TEST_F(FormColorCodeConfigTest, ADoubleClickOnAPointLabelPresetsItsColourAndRecolorsTheReviewPreview)
{
    auto dialog = shown(kDemoFolder);
    ASSERT_NE(dialog->ecgReview->beatList(), nullptr);
    const TColor pLabel = static_cast<TColor>(*numbertext::parseInt(dialog->colorGroup->colorPoint.value("PLabel")));
    constexpr TColor chosen = 0x00C000;  // a green no set uses
    // Finding none of this green beforehand is what lets the later count prove that the new colour
    // was drawn.
    EXPECT_EQ(pixelsOf(dialog->ecgReview->picture(), chosen), 0);
    ScriptedColorDialogs colours({chosen});
    dialog->PageControl->setCurrentIndex(Dialog::pagePoint);
    QListWidget* points = dialog->colorLists[Dialog::pagePoint];
    points->doItemsLayout();
    const QRect first = points->visualItemRect(points->item(0));
    // A single click first makes the label's row the current one; the double click then asks for
    // its colour.
    QTest::mouseClick(points->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(points->viewport(), Qt::LeftButton, {}, first.center());
    // Holds only if the colour dialog opened exactly once and was preset with the label's own
    // colour.
    EXPECT_EQ(colours.initialColours, std::vector<TColor>{pLabel});
    EXPECT_GT(pixelsOf(dialog->ecgReview->picture(), chosen), 0);
    // Point label colours belong to the review preview, so the monitor preview must not pick up
    // the new one.
    EXPECT_EQ(pixelsOf(dialog->ecgMonitor->picture(), chosen), 0);
}

TEST_F(FormColorCodeConfigTest, AcceptedColoursReachTheFileAndLaterDisplaysAndCancelledOnesDoNot)
{
    SettingsStore().writeConfig("colorGroup/name", "Negative");
    constexpr TColor red = 0x0000FF;
    // A review pane's display made later in the run, coloured from the chosen set as the panes colour theirs.
    auto laterTraceIsRed = [&] {
        std::unique_ptr<TSignal> signal(
            database->openStudySignal((kDemoFolder + "/demoColores.ecg").c_str(), Dialog::demoLayout()));
        // Declared after the signal and therefore destroyed before it; the display is also
        // detached from it before returning.
        TLinearEcgDisplay display;
        display.resize(400, 150);
        display.setSignal(signal.get());
        display.setViewTime(3);
        // The set is found through the stored setting, as a display made later would do, without
        // asking the dialog.
        const Ergo::EcgColorData* group = database->getColorGroup(database->readConfig("colorGroup/name").c_str());
        applyColorList(group->colorBase, {[&](std::string_view name, TColor c) { display.setColorCode(name, c); }});
        display.updateGraphic();
        const bool drawnRed = pixelsOf(display.picture(), red) > 0;
        display.setSignal(nullptr);
        return drawnRed;
    };
    // Read before any dialog opens, to show below that a cancelled change leaves the file the same
    // byte for byte.
    const std::string fileBefore = readFileBytes(colorsFile());
    {
        auto dialog = shown(kDemoFolder);
        ScriptedColorDialogs colours({red});
        selectItem(*dialog, Dialog::pageBase, 0);  // "Signal"
        QTest::mouseClick(dialog->btChangeColor, Qt::LeftButton);
        QTest::mouseClick(dialog->btCancel, Qt::LeftButton);
    }
    EXPECT_EQ(readFileBytes(colorsFile()), fileBefore);
    // Also shows that the set draws no red of its own, so the red found at the end can only come
    // from the accepted change.
    EXPECT_FALSE(laterTraceIsRed());

    auto dialog = shown(kDemoFolder);
    ScriptedColorDialogs colours({red});
    selectItem(*dialog, Dialog::pageBase, 0);
    QTest::mouseClick(dialog->btChangeColor, Qt::LeftButton);
    QTest::mouseClick(dialog->btOK, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(storedGroupName(), "Negative");
    // From here on the colours come from the file: red, 0x0000FF, was saved as "255".
    openDatabase();
    EXPECT_EQ(database->getColorGroup("Negative")->colorBase.value("Signal"), "255");
    EXPECT_TRUE(laterTraceIsRed());
}

}  // namespace

}  // namespace form_color_code_config_test
