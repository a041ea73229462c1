// The report options dialog over a study's report file: what it shows for
// options written here and by other workstations, what OK writes (after
// every check, so a refused OK and Cancel change nothing), the defaults of
// the next study and a save that fails, which keeps the dialog open.

#include "ui/review/FormReportOptions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <map>

#include "study/ErgoStudy.h"
#include "study/MockErgoDatabase.h"
#include "study/StudyEdits.h"
#include "study/XmlFileErgoReportData.h"
#include "support/ScriptedNotifier.h"
#include "support/TempFolder.h"

namespace form_report_options_test {

namespace {

using ::testing::_;
using ::testing::Invoke;
using ::testing::Return;

// A database whose last save failure the test gives.
class Database : public ::testing::NiceMock<MockErgoDatabase> {
public:
    // The reference is to a member, so it stays valid as long as the mock, and the expected boxes
    // can be built from the same text.
    const std::string& getLastSaveFailure() const override { return reason; }
    std::string reason = "No se pudo guardar el archivo 'x': disco lleno";
};

// Told on OK when full disclosure is ticked and the factor is not a positive number; with the box
// unticked the factor is not checked.
constexpr const char* kFactorRefused = "Debe ingresar un número positivo para el factor de amplitud";

// Joins a study, its report file in a temporary folder and the mock database through StudyEdits.
// Tests put options into data, take a dialog from shown(), change its controls and press OK, then
// read data back with stored() or the file with a second reader. Anything the dialog reads on
// being made or shown, such as cm5, must be set before shown() is called.
class FormReportOptionsTest : public ::testing::Test {
protected:
    FormReportOptionsTest()
    {
        std::filesystem::create_directory(folder.file("study"));
        // The lambda reads cm5 at the time of the call, so a test can change it after the fixture
        // is built. Whatever flag is asked for gets the same answer.
        ON_CALL(database, readConfigFlag(_)).WillByDefault(Invoke([this](const char*) { return cm5; }));
        ergoDatabase = &database;
        study.setReportData(&data);
    }
    ~FormReportOptionsTest() override { ergoDatabase = nullptr; }

    // A dialog made now (it reads "show/CM5"), shown over the report data.
    std::unique_ptr<TFormReportOptions> shown(bool ergo = true)
    {
        auto dialog = std::make_unique<TFormReportOptions>(nullptr, database);
        // Both calls come before show, which is when the dialog reads the options of the report.
        dialog->setErgoOptionsEnabled(ergo);
        dialog->setEdits(edits);
        dialog->show();
        return dialog;
    }
    static void pressOK(TFormReportOptions& dialog)
    {
        QTest::mouseClick(dialog.findChild<QPushButton*>("btOK"), Qt::LeftButton);
    }
    // Reads the data in memory, not the file. Returning std::string makes the comparisons in the
    // tests compare text and not pointers.
    std::string stored(const char* key) const { return data.getOption(key); }
    static void checkLeads(TFormReportOptions& dialog, int count)
    {
        // Ticks the first count leads and unticks the rest: 1 leaves lead 0 alone, 0 leaves none.
        // Index 12 is CM5, whose box is set even when it is hidden.
        for (int lead = 0; lead < 13; ++lead)
            dialog.checkLeads[lead]->setChecked(lead < count);
    }

    Database database;
    bool cm5 = true;
    TempFolder folder;
    TXmlFileErgoReportData data{folder.file("study/1.report").c_str(), TXmlFileErgoReportData::createMode};
    TErgoStudy study;
    // Refers to study and database, so it is declared after both and destroyed before them.
    StudyEdits edits{study, database};
};

TEST_F(FormReportOptionsTest, ShowingReadsEachKeyAndOtherWorkstationsValuesSanely)
{
    // A report file without "printTwoColumns" and "rhythmIndex": one column and lead I.
    auto dialog = shown();
    EXPECT_TRUE(dialog->radioOneColumn->isChecked());
    EXPECT_EQ(dialog->cbRhythmLead->currentIndex(), 0);
    EXPECT_TRUE(dialog->checkProtocolTable->isChecked()) << "the built-in default";
    EXPECT_TRUE(dialog->radioEventStart->isChecked());
    EXPECT_FALSE(dialog->checkPrintFullDisclosure->isChecked());
    EXPECT_FALSE(dialog->cbChannel->isEnabled()) << "the details follow the full-disclosure box";
    EXPECT_EQ(dialog->cbChannel->count(), 13);
    EXPECT_EQ(dialog->cbRhythmLead->count(), 12);

    struct Case {
        const char* key;
        const char* value;
        std::function<bool(const TFormReportOptions&)> shows;
    };
    // Flags ignore case but not blanks: "TRUE" is true, while " true" and "yes" are false. Minutes
    // other than 10 fall back to 5. A lead position that is negative, not a number or past the end
    // selects the first: the rhythm box has 12 entries, so 11 is its last and 12 gives 0.
    const Case cases[] = {
        {"printTwoColumns", "TRUE", [](auto& d) { return d.radioTwoColumns->isChecked(); }},
        {"printTwoColumns", " true", [](auto& d) { return d.radioOneColumn->isChecked(); }},
        {"printCompleteEvent", "True", [](auto& d) { return d.radioEventComplete->isChecked(); }},
        {"printSTSlopeTable", "yes", [](auto& d) { return !d.checkSTSlopeTable->isChecked(); }},
        {"printFullDisclosure", "true", [](auto& d) { return d.cbChannel->isEnabled(); }},
        {"fullDisclosureMinutesPerPage", "10", [](auto& d) { return d.radio10Minutes->isChecked(); }},
        {"fullDisclosureMinutesPerPage", "15", [](auto& d) { return d.radio5Minutes->isChecked(); }},
        {"fullDisclosureMinutesPerPage", "", [](auto& d) { return d.radio5Minutes->isChecked(); }},
        {"fullDisclosurePrintChannelIndex", "7", [](auto& d) { return d.cbChannel->currentIndex() == 7; }},
        {"fullDisclosurePrintChannelIndex", "-3", [](auto& d) { return d.cbChannel->currentIndex() == 0; }},
        {"fullDisclosurePrintChannelIndex", "x", [](auto& d) { return d.cbChannel->currentIndex() == 0; }},
        {"fullDisclosurePrintChannelIndex", "40", [](auto& d) { return d.cbChannel->currentIndex() == 0; }},
        {"rhythmIndex", "11", [](auto& d) { return d.cbRhythmLead->currentIndex() == 11; }},
        {"rhythmIndex", "12", [](auto& d) { return d.cbRhythmLead->currentIndex() == 0; }},
        {"printLead(4)", "false", [](auto& d) { return !d.checkLeads[4]->isChecked(); }},
        {"fullDisclosureHeightFactor", "3", [](auto& d) { return d.cbHeightFactor->currentText() == "3"; }},
    };
    for (const Case& c : cases) {
        // Report data of its own for each case, with one option set, so that no value from an
        // earlier case can make a later one pass.
        TXmlFileErgoReportData other(folder.file("study/2.report").c_str(), TXmlFileErgoReportData::createMode);
        other.setOption(c.key, c.value);
        TErgoStudy otherStudy;
        otherStudy.setReportData(&other);
        StudyEdits otherEdits(otherStudy, database);
        // Not made by shown(), which would bind the dialog to the fixture's edits and not to this
        // case's.
        auto dialog = std::make_unique<TFormReportOptions>(nullptr, database);
        dialog->setEdits(otherEdits);
        dialog->show();
        EXPECT_TRUE(c.shows(*dialog)) << c.key << " = '" << c.value << "'";
    }
}

TEST_F(FormReportOptionsTest, AnUnusableFactorKeepsTheBoxsTextAndATypedCommaIsStoredAsAPoint)
{
    auto dialog = shown();
    dialog->cbHeightFactor->setEditText("1.5");
    for (const char* unusable : {"0", "abc", "-2", ""}) {
        data.setOption("fullDisclosureHeightFactor", unusable);
        // Options are read on show, so the dialog has to be hidden for the new value to be met. An
        // unusable one leaves the 1.5 typed above.
        dialog->hide();
        dialog->show();
        EXPECT_EQ(dialog->cbHeightFactor->currentText(), "1.5") << unusable;
    }

    // A default-made QLocale copies the current default, which is global to the process and put
    // back at the end. The checks in between are EXPECTs, which carry on after a failure, so the
    // restoring line is still reached.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    // Typed text and what is stored for it. In Spanish the comma is the decimal separator, yet "
    // 1.25 " must come out as 1.25, its blanks dropped and its point not taken for a thousands
    // mark.
    for (const auto& [typed, kept] : {std::pair{"2,5", "2.5"}, {"3", "3"}, {" 1.25 ", "1.25"}}) {
        auto spanish = shown();
        EXPECT_EQ(spanish->cbHeightFactor->itemText(3), "2,5") << "suggestions with the user's separator";
        // The factor is checked and stored when full disclosure is ticked; unticked, OK would
        // leave the key as it was.
        spanish->checkPrintFullDisclosure->setChecked(true);
        spanish->cbHeightFactor->setEditText(typed);
        pressOK(*spanish);
        EXPECT_EQ(spanish->result(), QDialog::Accepted) << typed;
        EXPECT_EQ(stored("fullDisclosureHeightFactor"), kept);
    }
    // The way back: the stored point is shown with the user's comma.
    data.setOption("fullDisclosureHeightFactor", "2.5");
    EXPECT_EQ(shown()->cbHeightFactor->currentText(), "2,5");
    QLocale::setDefault(previous);
}

TEST_F(FormReportOptionsTest, ARefusedOkWritesNothingSoCancelKeepsTheOptions)
{
    data.setOption("printProtocolTable", "true");
    data.setOption("printTwoColumns", "false");
    data.setOption("fullDisclosureMinutesPerPage", "10");
    // Saved first, so that there is a file whose bytes can be compared after the refusals.
    EXPECT_TRUE(data.save());
    const std::string before = readFileBytes(folder.file("study/1.report"));

    // A bad factor with full disclosure ticked, then too few leads: each refused, the dialog open.
    ScriptedNotifier notifier({ExpectedBox(kFactorRefused), ExpectedBox("Debe seleccionar al menos 2 derivaciones."),
                               ExpectedBox("Debe seleccionar una derivación.")});
    auto dialog = shown(false);
    // These controls now differ from the stored options, so an OK that wrote some keys before
    // finishing its checks would be caught by the comparisons at the end.
    dialog->checkProtocolTable->setChecked(false);
    dialog->radioTwoColumns->setChecked(true);
    dialog->checkPrintFullDisclosure->setChecked(true);
    dialog->radio5Minutes->setChecked(true);
    dialog->cbHeightFactor->setEditText("abc");
    pressOK(*dialog);
    EXPECT_TRUE(dialog->isVisible());
    // A valid factor lets the second OK get as far as the leads, where an ECG study needs two and
    // has one.
    dialog->cbHeightFactor->setEditText("2");
    checkLeads(*dialog, 1);
    pressOK(*dialog);
    EXPECT_TRUE(dialog->isVisible()) << "one lead refused for an ECG study";
    // A stress test needs one lead, so it takes none at all to be refused.
    dialog->setErgoOptionsEnabled(true);
    checkLeads(*dialog, 0);
    pressOK(*dialog);
    EXPECT_TRUE(dialog->isVisible()) << "none refused for a stress test";
    dialog->reject();

    EXPECT_EQ(stored("printProtocolTable"), "true");
    EXPECT_EQ(stored("printTwoColumns"), "false");
    EXPECT_EQ(stored("fullDisclosureMinutesPerPage"), "10");
    EXPECT_EQ(readFileBytes(folder.file("study/1.report")), before);
    EXPECT_TRUE(notifier.allShown());
}

TEST_F(FormReportOptionsTest, OkWritesCanonicalValuesSavesAndCopiesThe33KeysInOrder)
{
    // Set before shown(), because the dialog asks for the flag when it is made. Position 12 stored
    // below then lies past the last channel, 11.
    cm5 = false;
    data.setOption("fullDisclosurePrintChannelIndex", "12");
    data.setOption("printLead(12)", "true");
    auto dialog = shown();
    // isVisibleTo asks whether the box itself is hidden within the dialog, whatever the state of
    // the dialog's own window.
    EXPECT_FALSE(dialog->checkLeads[12]->isVisibleTo(dialog.get()));
    EXPECT_FALSE(dialog->checkLeads[12]->isChecked());
    EXPECT_EQ(dialog->cbChannel->count(), 12) << "no CM5 to print";
    EXPECT_EQ(dialog->cbChannel->currentIndex(), 0) << "a position no longer there selects the first lead";

    ::testing::InSequence order;
    // Under the sequence above, each key must be copied to the database once and in the order of
    // standardOptions().
    for (const std::string& key : TErgoReportData::standardOptions())
        EXPECT_CALL(database, setDefaultReportOption(::testing::StrEq(key), _));
    // OK stores these two keys in the report, as checked below, but must not pass them on as
    // defaults. Google Mock tries the newest expectation first, so these are declared after the
    // loop.
    EXPECT_CALL(database, setDefaultReportOption(::testing::StrEq("printTwoColumns"), _)).Times(0);
    EXPECT_CALL(database, setDefaultReportOption(::testing::StrEq("rhythmIndex"), _)).Times(0);

    dialog->checkPrintFullDisclosure->setChecked(true);
    dialog->radio10Minutes->setChecked(true);
    dialog->cbHeightFactor->setEditText("2");
    dialog->cbRhythmLead->setCurrentIndex(3);
    dialog->checkSTLevelGraphic->setChecked(false);
    checkLeads(*dialog, 1);
    pressOK(*dialog);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    // The 12 stored at the start is replaced by the position the box fell back to.
    EXPECT_EQ(stored("fullDisclosurePrintChannelIndex"), "0") << "never -1";
    EXPECT_EQ(stored("fullDisclosureMinutesPerPage"), "10");
    EXPECT_EQ(stored("printLead(12)"), "false");
    EXPECT_EQ(stored("printLead(0)"), "true");
    EXPECT_EQ(stored("printLead(1)"), "false");
    EXPECT_EQ(stored("rhythmIndex"), "3");
    EXPECT_EQ(stored("printSTLevelGraphic"), "false");
    EXPECT_EQ(stored("printTwoColumns"), "false");
    TXmlFileErgoReportData reread(folder.file("study/1.report").c_str(), TXmlFileErgoReportData::inspectMode);
    EXPECT_STREQ(reread.getOption("rhythmIndex"), "3") << "saved";
}

TEST_F(FormReportOptionsTest, FullDisclosureUntickedLeavesItsKeysAndAFailedSaveIsToldWithTheOptionsKeptUnsaved)
{
    // Neither value could come from the dialog, which would show 5 minutes for 15, so both
    // surviving proves that OK did not write these keys.
    data.setOption("fullDisclosureMinutesPerPage", "15");
    data.setOption("fullDisclosureHeightFactor", "abc");
    auto dialog = shown();
    // Would be refused if full disclosure were ticked; here it must not hold up OK.
    dialog->cbHeightFactor->setEditText("nonsense");
    // Makes the save fail after the options have passed their checks and reached the data in
    // memory.
    std::filesystem::remove_all(folder.file("study"));
    ScriptedNotifier notifier({ExpectedBox("No se pudieron guardar los cambios del estudio: " + database.reason +
                                           "\nEl cambio se conserva sin guardar y se guardará al cerrar el estudio.")});
    // Options that were not saved do not become the next study's defaults.
    EXPECT_CALL(database, setDefaultReportOption(_, _)).Times(0);
    dialog->checkBaseline->setChecked(false);
    pressOK(*dialog);
    EXPECT_TRUE(notifier.allShown());
    EXPECT_TRUE(dialog->isVisible()) << "open, so OK can try again";
    EXPECT_EQ(stored("fullDisclosureMinutesPerPage"), "15");
    EXPECT_EQ(stored("fullDisclosureHeightFactor"), "abc");
    EXPECT_EQ(stored("filterBaseline"), "false") << "kept for this session's report";
    EXPECT_TRUE(edits.isUnsaved(StudyAspect::ReportData));
}

TEST_F(FormReportOptionsTest, TheEcgReportDisablesTheStressTestControlsOnly)
{
    auto dialog = shown(false);
    // The list is of QWidget pointers so that radio buttons and check boxes can share one loop.
    for (QWidget* off : std::initializer_list<QWidget*>{dialog->radioEventStart, dialog->checkPrintFullDisclosure,
                                                        dialog->checkAveragedBeats, dialog->checkProtocolTable,
                                                        dialog->radioOneColumn, dialog->radioTwoColumns})
        EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
    for (QWidget* on :
         std::initializer_list<QWidget*>{dialog->checkLineNotch, dialog->checkLeads[3], dialog->cbRhythmLead})
        EXPECT_TRUE(on->isEnabled()) << on->objectName().toStdString();
    // Switched on in the dialog already open: the controls must follow without another show.
    dialog->setErgoOptionsEnabled(true);
    EXPECT_TRUE(dialog->checkAveragedBeats->isEnabled());
}

TEST_F(FormReportOptionsTest, ShownWithoutReportDataItSaysSo)
{
    ScriptedNotifier notifier({ExpectedBox("reportData no fue asignado")});
    // Made directly and not by shown(), which would call setEdits and give it report data.
    TFormReportOptions dialog(nullptr, database);
    dialog.show();
}

}  // namespace

}  // namespace form_report_options_test
