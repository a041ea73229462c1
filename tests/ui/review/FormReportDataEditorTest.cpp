// The report data editor: the rows of a stress test and of an "ECG" study
// with the current overrides, OK storing trimmed texts and removing blanks,
// Cancel changing nothing, and a save that fails told with the dialog open.

#include "ui/review/FormReportDataEditor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

#include "study/ErgoProtocol.h"
#include "study/ErgoStudy.h"
#include "study/MockErgoDatabase.h"
#include "study/StudyEdits.h"
#include "study/XmlFileErgoReportData.h"
#include "support/ScriptedNotifier.h"
#include "support/TempFolder.h"

namespace form_report_data_editor_test {

namespace {

// Runs the report data editor over a report file in a temporary folder and a mock database.
// Overrides go from the report data into the grid when the dialog is shown, and OK takes them back
// through StudyEdits into the report data and its file. The tests therefore call setEdits before
// show, change cells, press a button, and look at the data in memory and, for a save, at a second
// reader of the same file. The global ergoDatabase points at the mock while a fixture lives.
class Database : public ::testing::NiceMock<MockErgoDatabase> {
public:
    const std::string& getLastSaveFailure() const override { return reason; }
    std::string reason = "No se pudo guardar el archivo 'x': disco lleno";
};

class FormReportDataEditorTest : public ::testing::Test {
protected:
    FormReportDataEditorTest()
    {
        // The members are already built here, so data was given a path inside a folder that did
        // not exist yet; the folder must be there by the first save.
        std::filesystem::create_directory(folder.file("study"));
        study.setReportData(&data);
        ergoDatabase = &database;
    }
    // The body runs before the members are destroyed, so the global does not outlive the mock it
    // points at.
    ~FormReportDataEditorTest() override { ergoDatabase = nullptr; }

    std::vector<std::string> column(int index) const
    {
        std::vector<std::string> texts;
        for (int row = 0; row < editor.grid->rowCount(); ++row)
            texts.push_back(editor.grid->item(row, index)->text().toStdString());
        return texts;
    }
    // Writes straight into the item of the value column, past the cell's editor and its editable
    // flag. The rows must exist, so the dialog is shown first.
    void type(int row, const char* text) { editor.grid->item(row, 1)->setText(text); }
    void press(const char* button) { QTest::mouseClick(editor.findChild<QPushButton*>(button), Qt::LeftButton); }

    // Declaration order matters: the path of data comes from folder, and edits refers to study and
    // database. Destruction runs the other way, the editor first.
    Database database;
    TempFolder folder;
    TXmlFileErgoReportData data{folder.file("study/1.report").c_str(), TXmlFileErgoReportData::createMode};
    TErgoStudy study;
    StudyEdits edits{study, database};
    TFormReportDataEditor editor{nullptr};
};

TEST_F(FormReportDataEditorTest, AStressTestShowsTenRowsAndAnEcgStudySixWithTheirOverrides)
{
    EXPECT_EQ(editor.windowTitle(), "Modificación de datos del informe");
    EXPECT_EQ(editor.grid->columnWidth(0), 300);
    EXPECT_EQ(editor.grid->columnWidth(1), 100);
    EXPECT_EQ(editor.grid->verticalHeader()->defaultSectionSize(), 18);

    data.setUserData("MAX_BPM", "172");
    data.setUserData("PR_INTERVAL", "160");
    study.getProtocol()->setType(0);
    editor.setEdits(edits);
    editor.show();
    ASSERT_EQ(editor.keys.size(), 10u);
    EXPECT_EQ(editor.keys[2], "MAX_BPM");
    EXPECT_EQ(column(0)[0], "Frecuencia cardíaca prevista (máx.)");
    // MAX_BPM is row 2, so its 172 is the third text. PR_INTERVAL has an override too, but a
    // stress test has no row for it and 160 does not appear.
    EXPECT_EQ(column(1), (std::vector<std::string>{"", "", "172", "", "", "", "", "", "", ""}));
    EXPECT_FALSE(editor.grid->item(0, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(editor.grid->item(0, 1)->flags() & Qt::ItemIsEditable);
    editor.hide();

    // The type changes while the dialog is hidden and setEdits is not called again, so it is the
    // next show that must rebuild the rows.
    study.getProtocol()->setType(2);
    editor.show();
    EXPECT_EQ(editor.keys, (std::vector<std::string>{"PR_INTERVAL", "QRS_INTERVAL", "QT_INTERVAL", "ST_SLOPE",
                                                     "SYS_BP_PER_STAGE", "DIA_BP_PER_STAGE"}));
    EXPECT_EQ(column(0), (std::vector<std::string>{"Int.PR", "Int.QRS", "Int.QT/QTc", "Pend.ST", "PA SYS", "PA DIA"}));
    EXPECT_EQ(column(1)[0], "160");
}

TEST_F(FormReportDataEditorTest, OkStoresTrimmedTextsRemovesBlanksAndSavesCancelChangesNothing)
{
    data.setUserData("MAX_BPM", "172");
    data.setUserData("MAX_METS", "9");
    editor.setEdits(edits);
    editor.show();
    // Row 2 is MAX_BPM, row 7 MAX_METS and row 9 MAX_VO2. Three blanks trim to nothing and remove
    // the override; a word and a decimal comma are kept as text.
    type(2, "   ");
    type(7, "  doce  ");
    type(9, "35,5");
    press("btOK");
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_FALSE(data.hasUserData("MAX_BPM"));
    EXPECT_STREQ(data.getUserData("MAX_METS"), "doce");
    EXPECT_STREQ(data.getUserData("MAX_VO2"), "35,5");
    TXmlFileErgoReportData reread(folder.file("study/1.report").c_str(), TXmlFileErgoReportData::inspectMode);
    EXPECT_STREQ(reread.getUserData("MAX_METS"), "doce") << "saved";

    editor.show();
    type(7, "otro");
    press("btCancel");
    EXPECT_EQ(editor.result(), QDialog::Rejected);
    EXPECT_STREQ(data.getUserData("MAX_METS"), "doce");
}

TEST_F(FormReportDataEditorTest, AFailedSaveIsToldKeepsTheDialogOpenAndTheValuesUnsavedUntilOkSavesThem)
{
    editor.setEdits(edits);
    editor.show();
    type(0, "190");
    // Without its folder the file cannot be written. The reason in the box comes from the mock,
    // not from the disk.
    std::filesystem::remove_all(folder.file("study"));
    ScriptedNotifier notifier({ExpectedBox("No se pudieron guardar los cambios del estudio: " + database.reason +
                                           "\nEl cambio se conserva sin guardar y se guardará al cerrar el estudio.")});
    press("btOK");
    EXPECT_TRUE(notifier.allShown());
    EXPECT_TRUE(editor.isVisible());
    EXPECT_STREQ(data.getUserData("PREDICTED_MAX_BPM"), "190");
    EXPECT_TRUE(edits.isUnsaved(StudyAspect::ReportData));

    std::filesystem::create_directory(folder.file("study"));
    // Nothing is typed again: the second OK must save the value still pending from the first.
    press("btOK");
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_FALSE(edits.isUnsaved(StudyAspect::ReportData));
    TXmlFileErgoReportData reread(folder.file("study/1.report").c_str(), TXmlFileErgoReportData::inspectMode);
    EXPECT_STREQ(reread.getUserData("PREDICTED_MAX_BPM"), "190");
}

TEST_F(FormReportDataEditorTest, AStudyWithoutReportDataIsSaid)
{
    TErgoStudy bare;
    bare.setReportData(nullptr);
    StudyEdits bareEdits(bare, database);
    // In place before setEdits and show, so that the box is expected whichever of them raises it.
    ScriptedNotifier notifier({ExpectedBox("reportData no fue asignado")});
    editor.setEdits(bareEdits);
    editor.show();
}

}  // namespace

}  // namespace form_report_data_editor_test
