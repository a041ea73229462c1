// The conclusion pane over the real database and the fixture study: entering
// and leaving with the editor's preferences, saving the conclusion (and a
// save that fails), inserting phrases, and the phrase tree's commands over
// the process's one library.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDrag>
#include <QDropEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QSpinBox>
#include <QStandardItem>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <fstream>
#include <memory>

#include "classification/ClassificationSupport.h"
#include "displays/ColorTable.h"
#include "platform/RegistryIniFile.h"
#include "reports/codec/RtfParser.h"
#include "sample-studies/FixtureStudy.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoStudy.h"
#include "study/MockErgoDatabase.h"
#include "study/StudyEdits.h"
#include "support/ModalRunner.h"
#include "support/ScriptedNotifier.h"
#include "support/TempFolder.h"
#include "support/TraceLines.h"
#include "support/WindowTestSettings.h"
#include "ui/review/FormPhraseEdit.h"
#include "ui/review/FrameConclusionView.h"
#include "ui/review/FrameRichEdit.h"
#include "ui/review/PhraseLibrary.h"
#include "ui/review/ShownTexts.h"

namespace frame_conclusion_view_test {

namespace {

using ::testing::Return;

// The scripted boxes compare the whole text, so a change of wording in the pane has to be made
// here too.
const char* const kQuestion = "La conclusión ha sido modificada. ¿Desea guardar los cambios?";
const char* const kKey = "Software\\Ulvetta\\Ostreline Zozodazavu";

// A database whose study saves answer as the test says, with the reason of the last failure.
class ScriptedSaves : public ::testing::NiceMock<MockErgoDatabase> {
public:
    // Returns a reference, so the text lives in a member as long as the mock does. The failed save
    // test looks for this same text inside the message box.
    const std::string& getLastSaveFailure() const override { return reason; }
    std::string reason = "no queda espacio en el disco";
};

// Each test has its own database and study, and shows panes in a host window that owns them. The
// pane writes through a StudyEdits, which a test can point at a mock to decide how a save ends.
// The phrase library and the registry are shared by the whole process, so tests that change them
// set their own starting state.
class FrameConclusionViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeWindowTestSettings();
        installBasicTypeLabels();
        database = std::make_unique<TVclErgoDatabase>();
        // The program-wide pointer follows the fixture's database. Tests that put a local mock
        // there set it back before the mock goes out of scope.
        ergoDatabase = database.get();
        study = openFixtureStudy(*database);
        // A stored font of 0 makes the pane restore none of the preferences, so those an earlier
        // test left behind do not reach this one.
        RegistryIniFile(kKey).WriteValues("FormConclusionEdit", {{"Font", RegistryValue::dword(0)}});
    }

    void TearDown() override
    {
        panes.clear();
        // Deletes the panes, which are children of the host, while the study they were built on is
        // still open.
        host.reset();
        database->closeStudy(study);
        // The database is destroyed after this, with the fixture's members, so the global pointer
        // must not keep its address.
        ergoDatabase = nullptr;
    }

    // A pane in a window beside a field outside it, shown, so the pane is entered.
    TFrameConclusionView& makePane()
    {
        // Assigning a new host deletes the former window and the pane inside it. References from
        // an earlier makePane() are dead from here on, which is why loops take a new one in each
        // round.
        host = std::make_unique<QWidget>();
        outside = new QLineEdit(host.get());
        auto* layout = new QVBoxLayout(host.get());
        layout->addWidget(outside);
        panes.push_back(new TFrameConclusionView(host.get(), study));
        // The edits are set before the window is shown, because showing the pane enters it.
        editThrough(*panes.back(), *database);
        layout->addWidget(panes.back());
        host->resize(900, 500);
        host->show();
        return *panes.back();
    }

    // The pane's edits of the study go to the database given, which the rest of the program reaches too.
    void editThrough(TFrameConclusionView& pane, TErgoDatabase& saves)
    {
        ergoDatabase = &saves;
        // Earlier StudyEdits stay in the list until the fixture ends, so giving the pane another
        // database does not destroy the object it was using.
        edits.push_back(std::make_unique<StudyEdits>(*study, saves));
        pane.setEdits(*edits.back());
    }

    // The tests reach the controls by object name, so these names are part of what the form must
    // keep.
    TFrameRichEdit& editor(TFrameConclusionView& pane) { return *pane.findChild<TFrameRichEdit*>("frmConclusionEdit"); }
    QTextEdit& text(TFrameConclusionView& pane) { return *editor(pane).textControl(); }
    QAction& action(TFrameConclusionView& pane, const char* name) { return *pane.findChild<QAction*>(name); }
    // The conclusion editor's own action (the preview holds one of the same name).
    QAction& editorAction(TFrameConclusionView& pane, const char* name)
    {
        return *editor(pane).findChild<QAction*>(name);
    }

    void type(TFrameConclusionView& pane, const char* keys)
    {
        // The caret goes to the end first, so the keys are appended to what is there: "Guardada"
        // and " y editada" give "Guardada y editada".
        text(pane).moveCursor(QTextCursor::End);
        QTest::keyClicks(&text(pane), keys);
    }

    std::unique_ptr<TVclErgoDatabase> database;
    TErgoStudy* study = nullptr;
    std::vector<std::unique_ptr<StudyEdits>> edits;
    std::unique_ptr<QWidget> host;
    QLineEdit* outside = nullptr;
    // Plain pointers to children of host. Clearing the list deletes nothing; the panes go with
    // their window.
    std::vector<TFrameConclusionView*> panes;
};

TEST_F(FrameConclusionViewTest, EnteringShowsTheStoredConclusionAsRichOrPlainText)
{
    struct Case {
        const char* stored;
        QString shown;
    };
    // Text that starts as RTF is parsed, and its final \par adds no empty line. Anything else is
    // shown letter by letter, tags included, where an editor left to guess the format would turn
    // <b> into bold.
    const Case cases[] = {
        {"{\\rtf1 Prueba \\b positiva\\b0\\par}", "Prueba positiva"},
        {"Texto plano\nen dos líneas", "Texto plano\nen dos líneas"},
        {"<b>no es HTML</b>", "<b>no es HTML</b>"},
        {"", ""},
    };
    for (const Case& c : cases) {
        study->setInfo("conclusion", c.stored);
        // Set up before the pane is made, since the line it looks for is written on entering.
        TraceLines trace;
        TFrameConclusionView& pane = makePane();
        EXPECT_EQ(text(pane).toPlainText(), c.shown) << c.stored;
        // Loading the text does not count as an edit.
        EXPECT_FALSE(editorAction(pane, "ActionSave").isEnabled()) << c.stored;
        // The caret waits after the last character: position 15 for "Prueba positiva".
        EXPECT_EQ(text(pane).textCursor().position(), c.shown.size()) << c.stored;
        EXPECT_TRUE(trace.has("Muestra el formulario para editar conclusiones"));
        pane.leave();
        panes.clear();
    }
}

TEST_F(FrameConclusionViewTest, APlainTextConclusionIsSavedBackAsRichText)
{
    study->setInfo("conclusion", "Sin cambios");
    TFrameConclusionView& pane = makePane();
    ScriptedSaves saves;
    editThrough(pane, saves);
    // WillOnce also sets the count: a second save, or none, fails the test.
    EXPECT_CALL(saves, saveStudy(study)).WillOnce(Return(true));
    type(pane, " del ST");
    editorAction(pane, "ActionSave").trigger();
    // The mock writes nothing, so what is read here is the text the pane put into the study before
    // asking for the save.
    const std::string stored = study->getInfo("conclusion");
    EXPECT_TRUE(stored.starts_with("{\\rtf1")) << stored;
    // Found in one piece only if the typed words take the format of the loaded ones. A change of
    // format between them would put control words in the middle.
    EXPECT_NE(stored.find("Sin cambios del ST"), std::string::npos) << stored;
    EXPECT_FALSE(editorAction(pane, "ActionSave").isEnabled());
    // The mock is a local and dies before TearDown runs, so the global pointer goes back to the
    // real database.
    ergoDatabase = database.get();
}

TEST_F(FrameConclusionViewTest, LeavingWithEditsAsksAndSavesOrReloads)
{
    for (const MessageAnswer answer : {MessageAnswer::Yes, MessageAnswer::No}) {
        study->setInfo("conclusion", "{\\rtf1 Guardada\\par}");
        TFrameConclusionView& pane = makePane();
        ScriptedSaves saves;
        editThrough(pane, saves);
        // The expectation below names no action, so it falls back on this one. Without it the mock
        // would return false, which the pane takes for a failed save.
        ON_CALL(saves, saveStudy(study)).WillByDefault(Return(true));
        EXPECT_CALL(saves, saveStudy(study)).Times(answer == MessageAnswer::Yes ? 1 : 0);
        type(pane, " y editada");
        ScriptedNotifier boxes({{kQuestion, MessageButtons::YesNo, answer, "Atención"}});
        pane.leave();
        const std::string stored = study->getInfo("conclusion");
        EXPECT_EQ(stored.find("Guardada y editada") != std::string::npos, answer == MessageAnswer::Yes);
        // Yes keeps the edited text on show. No loads the stored conclusion again, so the edit is
        // gone from the editor as well as from the study.
        EXPECT_EQ(text(pane).toPlainText(), answer == MessageAnswer::Yes ? "Guardada y editada" : "Guardada");
        EXPECT_FALSE(editorAction(pane, "ActionSave").isEnabled());
        ergoDatabase = database.get();
        panes.clear();
    }
}

// Saved with its own button, as the user saves it, the conclusion leaves nothing to ask about.
TEST_F(FrameConclusionViewTest, AfterASaveLeavingAsksNothing)
{
    study->setInfo("conclusion", "{\\rtf1 Guardada\\par}");
    TFrameConclusionView& pane = makePane();
    type(pane, " y editada");
    QToolBar* phrase = editor(pane).findChild<QToolBar*>("tbPhrase");
    ASSERT_NE(phrase, nullptr);
    // A real click on the button, where most tests trigger the action: it also goes through
    // whatever the click does to the focus.
    QTest::mouseClick(phrase->widgetForAction(&editorAction(pane, "ActionSave")), Qt::LeftButton);
    EXPECT_NE(std::string(study->getInfo("conclusion")).find("Guardada y editada"), std::string::npos);
    // Scripts no box, since leaving is expected to ask nothing.
    ScriptedNotifier none;
    pane.leave();
}

TEST_F(FrameConclusionViewTest, AFailedSaveIsShownAndTheEditsStay)
{
    study->setInfo("conclusion", "");
    TFrameConclusionView& pane = makePane();
    ScriptedSaves saves;
    editThrough(pane, saves);
    // The first save fails and the second succeeds, in this order: the button's save, then the one
    // made on leaving.
    EXPECT_CALL(saves, saveStudy(study)).WillOnce(Return(false)).WillOnce(Return(true));
    type(pane, "Conclusion");
    {
        // The inner block ends this script before the next one is created, so the failure box and
        // the question are checked apart.
        ScriptedNotifier boxes(
            {{"No se pudieron guardar los cambios del estudio: no queda espacio en el disco\nEl "
              "cambio se conserva sin guardar y se guardará al cerrar el estudio.",
              MessageButtons::Ok, MessageAnswer::Ok, "Atención"}});
        editorAction(pane, "ActionSave").trigger();
    }
    // A failed save must leave both the button and the modified flag on. They are what lets the
    // user try again and makes leaving ask.
    EXPECT_TRUE(editorAction(pane, "ActionSave").isEnabled());
    EXPECT_TRUE(editor(pane).isModified());
    // Leaving still asks, and the edits can be saved again.
    ScriptedNotifier boxes({{kQuestion, MessageButtons::YesNo, MessageAnswer::Yes, "Atención"}});
    pane.leave();
    EXPECT_FALSE(editorAction(pane, "ActionSave").isEnabled());
    ergoDatabase = database.get();
}

TEST_F(FrameConclusionViewTest, LeavingWithoutEditsAsksNothingAndStoresThePreferences)
{
    TFrameConclusionView& pane = makePane();
    // With no selection, bold and size change the format of the text to be typed and not the
    // document.
    editorAction(pane, "ActionBold").trigger();
    editor(pane).findChild<QSpinBox*>("edFontSize")->setValue(14);
    // Formatting with nothing selected changes no text: nothing to save.
    ScriptedNotifier none;
    pane.leave();
    const RegistryIniFile settings(kKey);
    EXPECT_EQ(settings.ReadString("FormConclusionEdit", "Size", ""), "14");
    EXPECT_EQ(settings.ReadString("FormConclusionEdit", "Alignment", ""), "taLeftJustify");
    // The default of -1 tells a missing value from a stored 0.
    EXPECT_EQ(settings.ReadInteger("FormConclusionEdit", "Bold", -1), 1);
    EXPECT_EQ(settings.ReadInteger("FormConclusionEdit", "Italic", -1), 0);
    // The font is stored as its index in the list and not by name.
    EXPECT_EQ(settings.ReadInteger("FormConclusionEdit", "Font", 99),
              editor(pane).findChild<QComboBox*>("cbFontName")->currentIndex());
}

TEST_F(FrameConclusionViewTest, StoredPreferencesRestoreWhatReads)
{
    struct Case {
        const char* what;
        std::vector<NamedRegistryValue> stored;
        int size;  // the size box after entering
        bool bold;
    };
    // This local hides the fixture's text(), hence the this-> further down.
    const auto text = [](const char* v) { return RegistryValue::string(v); };
    // The font acts as a gate. 0 or something that is no number stops the whole restore, so the
    // size stays at 8 and bold stays off. Any other number lets the rest be read, even when it
    // names no font in the list. After the gate each value stands alone: a size of "abc", 0 or
    // 5000 is skipped, and bold still applies.
    const Case cases[] = {
        {"Font 0 restores nothing", {{"Font", text("0")}, {"Size", text("20")}, {"Bold", text("1")}}, 8, false},
        {"Font not a number restores nothing",
         {{"Font", text("abc")}, {"Size", text("20")}, {"Bold", text("1")}},
         8,
         false},
        {"Font -5: no font, the rest", {{"Font", text("-5")}, {"Size", text("20")}, {"Bold", text("1")}}, 20, true},
        {"Font beyond the list: no font, the rest",
         {{"Font", text("99999")}, {"Size", text("16")}, {"Bold", text("1")}},
         16,
         true},
        {"Size not a number: the rest", {{"Font", text("1")}, {"Size", text("abc")}, {"Bold", text("1")}}, 8, true},
        {"Size 0: the rest", {{"Font", text("1")}, {"Size", text("0")}, {"Bold", text("1")}}, 8, true},
        {"Size 5000: the rest", {{"Font", text("1")}, {"Size", text("5000")}, {"Bold", text("1")}}, 8, true},
        {"Colour not a number, then -1", {{"Font", text("1")}, {"Color", text("x")}, {"Size", text("12")}}, 12, false},
        {"Colour -1", {{"Font", text("1")}, {"Color", text("-1")}, {"Size", text("12")}}, 12, false},
    };
    for (const Case& c : cases) {
        RegistryIniFile settings(kKey);
        // The registry keeps its values from round to round, so the keys are reset first and the
        // case's own are written over them. Otherwise the bold of one case would show up in the
        // next.
        settings.WriteValues("FormConclusionEdit", {{"Font", text("0")},
                                                    {"Size", text("")},
                                                    {"Bold", text("0")},
                                                    {"Color", text("0")},
                                                    {"Alignment", text("")}});
        settings.WriteValues("FormConclusionEdit", c.stored);
        study->setInfo("conclusion", "");
        TFrameConclusionView& pane = makePane();
        EXPECT_EQ(editor(pane).findChild<QSpinBox*>("edFontSize")->value(), c.size) << c.what;
        EXPECT_EQ(this->text(pane).document()->defaultFont().bold(), c.bold) << c.what;
        panes.clear();
    }
}

// The colour the text shows at position ("#rrggbb"): its own, else the control's.
std::string shownColour(const QTextEdit& text, int position)
{
    QTextCursor cursor(text.document());
    // A cursor reports the format of the character before it, so the one at position is read from
    // position + 1.
    cursor.setPosition(position + 1);
    const QTextCharFormat format = cursor.charFormat();
    // A brush with no style paints nothing, so it counts as no colour of its own.
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        return format.foreground().color().name().toStdString();
    return text.palette().color(QPalette::Text).name().toStdString();
}

// The colour the stored conclusion gives its first run ("#rrggbb"): black where it names none, as the report
// prints it.
std::string savedColour(const std::string& rtf)
{
    const RichText saved = rtf::parse(rtf);
    // No colour name equals this text, so a conclusion saved empty fails the comparison with a
    // readable reason.
    if (saved.paragraphs.empty() || saved.paragraphs[0].runs.empty()) return "no text";
    const std::optional<std::uint32_t> colour = saved.paragraphs[0].runs[0].format.color;
    // The parsed colour has red in the high byte, unlike the registry's, and a missing one becomes
    // 0, which is black.
    return QColor::fromRgb(colour.value_or(0)).name().toStdString();
}

TEST_F(FrameConclusionViewTest, SavedAndShownAgainWithoutPreferencesTheTextStaysBlack)
{
    study->setInfo("conclusion", "");
    TFrameConclusionView& pane = makePane();
    ScriptedSaves saves;
    editThrough(pane, saves);
    ON_CALL(saves, saveStudy(study)).WillByDefault(Return(true));
    type(pane, "Prueba negativa");
    {
        ScriptedNotifier boxes({{kQuestion, MessageButtons::YesNo, MessageAnswer::Yes, "Atención"}});
        pane.leave();
        // Hidden inside the same script, which holds a single question: the pane has been left
        // already, so hiding it must not ask again.
        pane.hide();
    }
    // Leaving stores black as an explicit 0. The default of -1 would show that nothing was stored.
    EXPECT_EQ(RegistryIniFile(kKey).ReadInteger("FormConclusionEdit", "Color", -1), 0);
    // Showing the pane enters it again, so the text now comes from the saved RTF and not from what
    // was typed.
    pane.show();
    ASSERT_EQ(text(pane).toPlainText(), "Prueba negativa");
    EXPECT_EQ(shownColour(text(pane), 0), "#000000");
    // Checked apart from the colour on screen, because the editor can show black through its
    // palette while the file names another colour.
    EXPECT_EQ(savedColour(study->getInfo("conclusion")), "#000000");
    ScriptedNotifier none;
    pane.leave();
    ergoDatabase = database.get();
}

TEST_F(FrameConclusionViewTest, TheColourPreferenceChangesOnlyOnTheColourDialogsOk)
{
    struct Case {
        const char* what;
        bool accept;
        TColor stored;  // the preference after leaving
    };
    // Green is the middle byte, so it reads the same in either byte order. Blue does not: 0xFF0000
    // here is #0000ff on screen.
    const TColor green = 0x008000;
    const TColor blue = 0xFF0000;  // the registry's colours: red in the low byte
    const Case cases[] = {{"cancelled", false, green}, {"confirmed", true, blue}};
    for (const Case& c : cases) {
        // Font 1 and not 0, since a font of 0 would keep the colour from being restored.
        RegistryIniFile(kKey).WriteValues("FormConclusionEdit",
                                          {{"Font", RegistryValue::dword(1)}, {"Color", RegistryValue::dword(green)}});
        study->setInfo("conclusion", "");
        TFrameConclusionView& pane = makePane();
        // The runner has to exist before the action is triggered: the dialog is modal, so the
        // trigger comes back only once it has been answered.
        ModalRunner<QColorDialog> runner([&](QColorDialog& dialog) {
            // The new colour is picked in both cases, so the cancelled one shows that picking
            // without OK changes nothing.
            dialog.setCurrentColor(displays::toQColor(blue));
            c.accept ? dialog.accept() : dialog.reject();
        });
        editorAction(pane, "ActionColor").trigger();
        EXPECT_TRUE(runner.answered()) << c.what;
        // A colour chosen with no text is a preference and not an edit, so no question is
        // expected.
        ScriptedNotifier none;
        pane.leave();
        EXPECT_EQ(RegistryIniFile(kKey).ReadInteger("FormConclusionEdit", "Color", -1), c.stored) << c.what;
        panes.clear();
    }
}

TEST_F(FrameConclusionViewTest, TextTypedInThePreferredColourIsShownAndSavedInIt)
{
    struct Case {
        const char* what;
        TColor preferred;
        const char* shownAndSaved;
    };
    // The registry's colours have red in the low byte: 0x0000FF is #ff0000 and 0x800000 is
    // #000080. Yellow, 0x00FFFF, is full red and full green.
    const Case cases[] = {
        {"red", 0x0000FF, "#ff0000"},
        {"dark blue", 0x800000, "#000080"},
        // Unreadable on the editor's white: black instead.
        {"white", 0xFFFFFF, "#000000"},
        {"yellow", 0x00FFFF, "#000000"},
    };
    for (const Case& c : cases) {
        RegistryIniFile(kKey).WriteValues(
            "FormConclusionEdit", {{"Font", RegistryValue::dword(1)}, {"Color", RegistryValue::dword(c.preferred)}});
        study->setInfo("conclusion", "");
        TFrameConclusionView& pane = makePane();
        ScriptedSaves saves;
        editThrough(pane, saves);
        EXPECT_CALL(saves, saveStudy(study)).WillOnce(Return(true));
        type(pane, "Conclusion");
        // Read from the editor before the save. The stored RTF is checked after it, so the screen
        // and the file must agree on the colour, including where black takes the place of the
        // preference.
        EXPECT_EQ(shownColour(text(pane), 0), c.shownAndSaved) << c.what;
        editorAction(pane, "ActionSave").trigger();
        EXPECT_EQ(savedColour(study->getInfo("conclusion")), c.shownAndSaved) << c.what;
        ScriptedNotifier none;
        pane.leave();
        ergoDatabase = database.get();
        panes.clear();
    }
}

TEST_F(FrameConclusionViewTest, UndoRightAfterOpeningChangesNothing)
{
    // An empty conclusion with a preferred alignment: the alignment is no edit either.
    RegistryIniFile(kKey).WriteValues(
        "FormConclusionEdit", {{"Font", RegistryValue::dword(1)}, {"Alignment", RegistryValue::string("taCenter")}});
    // One conclusion of each kind: rich, plain and empty. The preferred alignment applies to an
    // empty text too, and that must leave nothing to undo.
    for (const char* stored : {"{\\rtf1 Prueba \\b positiva\\b0\\par}", "Texto plano", ""}) {
        study->setInfo("conclusion", stored);
        TFrameConclusionView& pane = makePane();
        const QString shown = text(pane).toPlainText();
        // If loading were left on the undo stack, the first undo would empty the conclusion and
        // mark it as modified.
        EXPECT_FALSE(editorAction(pane, "ActionUndo").isEnabled()) << stored;
        editorAction(pane, "ActionUndo").trigger();
        EXPECT_EQ(text(pane).toPlainText(), shown) << stored;
        EXPECT_FALSE(editor(pane).isModified()) << stored;
        EXPECT_FALSE(editorAction(pane, "ActionSave").isEnabled()) << stored;
        ScriptedNotifier none;  // nothing to save: no question
        pane.leave();
        // Compared exactly: a plain conclusion that was only looked at stays plain. It turns into
        // RTF when it is saved.
        EXPECT_EQ(std::string(study->getInfo("conclusion")), stored);
        panes.clear();
    }
}

TEST_F(FrameConclusionViewTest, InAWindowOfTheWorkspaceTheEditorsButtonsDoNotLeaveThePane)
{
    // The review window lives in the main window's workspace, whose sub-window takes the focus when a button
    // that takes none is clicked.
    study->setInfo("conclusion", "");
    // Uses a workspace of its own in place of makePane(), because the sub-window's handling of the
    // focus is what is tested. The pane belongs to the review widget, which goes to the
    // sub-window.
    QMdiArea workspace;
    auto* review = new QWidget;
    auto* elsewhere = new QLineEdit(review);
    auto* pane = new TFrameConclusionView(review, study);
    auto* layout = new QVBoxLayout(review);
    layout->addWidget(elsewhere);
    layout->addWidget(pane);
    workspace.addSubWindow(review)->showMaximized();
    workspace.resize(900, 500);
    workspace.show();
    // Focus changes are delivered only in an active window, so the test cannot start before the
    // workspace is one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&workspace));
    text(*pane).setFocus();
    type(*pane, "Prueba ");
    auto* formatting = editor(*pane).findChild<QToolBar*>("tbFormat");
    // Clicks the tool bar's real button. Triggering the action would not move the focus, so it
    // would miss the case.
    const auto click = [&](const char* action) {
        QTest::mouseClick(formatting->widgetForAction(&editorAction(*pane, action)), Qt::LeftButton);
    };
    ModalRunner<QColorDialog> runner([](QColorDialog& dialog) {
        dialog.setCurrentColor(QColor(0, 0, 255));
        dialog.accept();
    });
    // Stays empty through the button clicks. The one question is added just before the focus
    // really leaves the pane.
    ScriptedNotifier boxes;  // no question: the pane was not left
    click("ActionColor");
    EXPECT_TRUE(runner.answered());
    // The window comes back to the front, its focus where the user clicks.
    workspace.activateWindow();
    // The colour dialog was the active window, and activation comes back through the event loop,
    // so it has to be waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &workspace; }));
    text(*pane).setFocus();
    click("ActionBold");
    QTest::keyClicks(&text(*pane), "azul");
    EXPECT_EQ(text(*pane).toPlainText(), "Prueba azul");
    // "Prueba " fills positions 0 to 6, so 8 is the z of "azul". The chosen colour has outlasted
    // the dialog and the click on bold.
    EXPECT_EQ(shownColour(text(*pane), 8), "#0000ff");
    EXPECT_TRUE(editor(*pane).isModified());
    // Another control of the window is leaving, from the sub-window's focus too.
    click("ActionItalic");
    boxes.expect({kQuestion, MessageButtons::YesNo, MessageAnswer::No, "Atención"});
    // Moving the focus leaves the pane at once, so the box is checked on the next line. The answer
    // is No, and the empty stored conclusion comes back.
    elsewhere->setFocus();
    EXPECT_TRUE(boxes.allShown());
    EXPECT_EQ(text(*pane).toPlainText(), "");
}

TEST_F(FrameConclusionViewTest, AFailedPreferencesWriteIsShownAndThePaneLeft)
{
    TFrameConclusionView& pane = makePane();
    // Copied into a string, because the pointer from getenv may not outlive the setenv below.
    const std::string registry = std::getenv("OSTRELINE_REGISTRY");
    // A registry under a plain file: no folder can be made there.
    const TempFolder scratch;
    // The path used next treats this file as a folder, so creating the registry there fails
    // whatever the user's permissions. The variable is changed after the pane has been entered, so
    // just the write on leaving meets it, and it is put back before the first ASSERT can end the
    // test.
    std::ofstream(scratch.file("plain")) << "x";
    ::setenv("OSTRELINE_REGISTRY", scratch.file("plain/registry.ini").c_str(), 1);
    ShownTexts shown;
    pane.leave();
    ::setenv("OSTRELINE_REGISTRY", registry.c_str(), 1);
    // Exactly one message, and an ASSERT because the next line reads the first element.
    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_TRUE(shown.texts[0].starts_with("Atención: No se pudo guardar la configuración de la ventana: "))
        << shown.texts[0];
}

TEST_F(FrameConclusionViewTest, PhrasesAreInsertedWithTheirFormattingAtTheCaretOrOverTheSelection)
{
    PhraseLibrary& library = phraseLibrary();
    // The library outlives the tests, so it is emptied here and again at the end.
    library.removeRows(0, library.rowCount());
    QStandardItem* group = library.addNode(nullptr);
    group->setText("Grupo");
    QStandardItem* phrase = library.addNode(group);
    phrase->setText("Positiva");
    // Two spaces follow \b0: the first ends the control word and the second is text. The phrase is
    // therefore "isquemia" in bold and a plain space, which separates it from the word after it.
    phrase->setData(QByteArray("{\\rtf1 \\b isquemia\\b0  \\par}"), PhraseLibrary::PhraseRole);

    struct Case {
        const char* what;
        QStandardItem* node;
        int from, to;
        QString expected;
    };
    // In "Prueba positiva" 7 is the place just before "positiva" and 15 is the end. The pair 7, 7
    // is a bare caret; 7, 15 selects the second word, which the phrase replaces, leaving its own
    // space at the end.
    const Case cases[] = {
        {"at the caret", phrase, 7, 7, "Prueba isquemia positiva"},
        {"over the selection", phrase, 7, 15, "Prueba isquemia "},
        {"a group inserts nothing", group, 7, 7, "Prueba positiva"},
    };
    for (const Case& c : cases) {
        study->setInfo("conclusion", "Prueba positiva");
        TFrameConclusionView& pane = makePane();
        auto* tree = pane.findChild<QTreeView*>("tvPhrases");
        tree->setCurrentIndex(c.node->index());
        QTextCursor cursor(text(pane).document());
        cursor.setPosition(c.from);
        cursor.setPosition(c.to, QTextCursor::KeepAnchor);
        text(pane).setTextCursor(cursor);
        // The signal is emitted directly, so no screen position of the node is needed.
        emit tree->doubleClicked(c.node->index());
        EXPECT_EQ(text(pane).toPlainText(), c.expected) << c.what;
        if (c.node == phrase) {
            QTextCursor at(text(pane).document());
            // With the phrase at 7, position 9 reports the format of the character at 8, the s of
            // "isquemia", well inside the bold run.
            at.setPosition(c.from + 2);
            EXPECT_TRUE(at.charFormat().font().bold()) << c.what;
        }
        ScriptedNotifier boxes;
        // Only an insertion modifies the text, so the group's case must leave without a question.
        // No discards the phrase.
        if (c.node == phrase) boxes.expect({kQuestion, MessageButtons::YesNo, MessageAnswer::No, "Atención"});
        pane.leave();
        panes.clear();
    }
    library.removeRows(0, library.rowCount());
}

TEST_F(FrameConclusionViewTest, AtItsDesignedWidthEveryButtonOfTheEditorShowsWithoutOverflow)
{
    // Without a parent the pane is a window of its own and keeps the width it was designed with; a
    // layout would stretch it.
    auto pane = std::make_unique<TFrameConclusionView>(nullptr, study);
    ASSERT_EQ(pane->width(), 709);
    pane->show();
    // The tool bars lay out their buttons when shown, so visibility and positions mean something
    // only from here.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    const QList<QToolBar*> bars = editor(*pane).findChildren<QToolBar*>();
    ASSERT_FALSE(bars.isEmpty());
    int shown = 0;
    for (QToolBar* bar : bars) {
        const std::string name = bar->objectName().toStdString();
        // Qt's own name for the button a tool bar shows when its actions do not fit. It may exist
        // and be hidden, so its visibility is what counts.
        auto* more = bar->findChild<QToolButton*>("qt_toolbar_ext_button");
        EXPECT_TRUE(!more || !more->isVisible()) << name << " overflows into its extension button";
        for (QAction* action : bar->actions()) {
            if (action->isSeparator()) continue;
            QWidget* button = bar->widgetForAction(action);
            ASSERT_NE(button, nullptr) << name;
            EXPECT_TRUE(button->isVisible()) << name << ": " << action->objectName().toStdString();
            // Maps the button's right edge into the pane's coordinates. A button can be visible
            // and still be cut off by the pane's border.
            EXPECT_LE(button->mapTo(pane.get(), QPoint(button->width(), 0)).x(), pane->width()) << name;
            ++shown;
        }
    }
    // "Guardar", four clipboard buttons, the font list, the size, three styles, three alignments, bullets, colour.
    EXPECT_EQ(shown, 15);
    ScriptedNotifier boxes;
    pane->leave();
}

// The data of the drag the tree starts when the left button moves a node past the drag distance.
const QMimeData* startDrag(QTreeView& tree, const QStandardItem* node)
{
    tree.setCurrentIndex(node->index());
    QWidget* viewport = tree.viewport();
    const QPoint from = tree.visualRect(node->index()).center();
    // One pixel past the distance Qt asks for before it takes a press and move for a drag.
    const QPoint to = from + QPoint(QApplication::startDragDistance() + 1, 0);
    // The view remembers where the button went down, and the move is measured from there, so the
    // press must come first.
    QMouseEvent press(QEvent::MouseButtonPress, from, viewport->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    // A move reports no button of its own; the left one is listed as held, without which the view
    // would not start a drag.
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    const QList<QDrag*> drags = tree.findChildren<QDrag*>();
    // The tree is the parent of its drags, and one from an earlier call may still be there, so the
    // last is the new one. The data belongs to the drag and is valid only as long as it lives.
    return drags.isEmpty() ? nullptr : drags.last()->mimeData();
}

// Whether the editor takes the drag under point, and what it does with its drop there.
bool dragAndDrop(QTextEdit& text, const QMimeData& data, QPoint at)
{
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(text.viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(text.viewport(), &move);
    // The drop is sent even when the drag was refused, so the caller can check that a refused drop
    // changes nothing. The result covers the enter and the move.
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(text.viewport(), &drop);
    return enter.isAccepted() && move.isAccepted();
}

TEST_F(FrameConclusionViewTest, APhraseDraggedFromTheTreeLandsWithItsFormattingWhereItIsDropped)
{
    study->setInfo("conclusion", "Prueba positiva");
    TFrameConclusionView& pane = makePane();  // loads the library first
    PhraseLibrary& library = phraseLibrary();
    library.removeRows(0, library.rowCount());
    QStandardItem* group = library.addNode(nullptr);
    group->setText("Grupo");
    QStandardItem* phrase = library.addNode(group);
    phrase->setText("Positiva");
    phrase->setData(QByteArray("{\\rtf1 \\b isquemia\\b0  \\par}"), PhraseLibrary::PhraseRole);
    auto& tree = *pane.findChild<QTreeView*>("tvPhrases");
    // The rectangle of a node in a collapsed group is empty, so the phrase could not be pressed.
    tree.expandAll();
    // Just before "positiva".
    QTextCursor before(text(pane).document());
    before.setPosition(7);
    // The rectangle is in the viewport's coordinates, and the viewport is where the drag events
    // are sent.
    const QPoint at = text(pane).cursorRect(before).center();

    // From elsewhere (another program's text, another tree's phrase): refused, nothing dropped.
    QMimeData foreign;
    foreign.setText("pegado");
    EXPECT_FALSE(dragAndDrop(text(pane), foreign, at));
    QMimeData otherTree;
    // The right format with another content: the format name alone must not be enough, the data
    // has to come from this pane's own tree.
    otherTree.setData("application/x-ostreline-phrase", "another pane");
    EXPECT_FALSE(dragAndDrop(text(pane), otherTree, at));
    EXPECT_EQ(text(pane).toPlainText(), "Prueba positiva");

    // A group is dragged but inserts nothing.
    const QMimeData* groupDrag = startDrag(tree, group);
    ASSERT_NE(groupDrag, nullptr);
    // The editor accepts the drag, and it is the insertion that does nothing for a group, as with
    // a double click.
    EXPECT_TRUE(dragAndDrop(text(pane), *groupDrag, at));
    EXPECT_EQ(text(pane).toPlainText(), "Prueba positiva");

    const QMimeData* phraseDrag = startDrag(tree, phrase);
    ASSERT_NE(phraseDrag, nullptr);
    EXPECT_TRUE(dragAndDrop(text(pane), *phraseDrag, at));
    EXPECT_EQ(text(pane).toPlainText(), "Prueba isquemia positiva");
    QTextCursor inserted(text(pane).document());
    // The phrase starts at 7, so this reads the format of its second letter.
    inserted.setPosition(9);
    EXPECT_TRUE(inserted.charFormat().font().bold());

    ScriptedNotifier boxes({{kQuestion, MessageButtons::YesNo, MessageAnswer::No, "Atención"}});
    pane.leave();
    panes.clear();
    library.removeRows(0, library.rowCount());
}

// Answers the phrase dialog with a title and a text, or cancels it when title is empty.
ModalRunner<TFormPhraseEdit> phraseDialogAnswer(QString title, QString text, QString* shownTitle = nullptr)
{
    // The strings are captured by value, since the dialog opens after this function has returned.
    // shownTitle is a bare pointer, so its target must outlive the dialog. The caller keeps the
    // runner in a variable until the action has run.
    return ModalRunner<TFormPhraseEdit>([=](TFormPhraseEdit& dialog) {
        // Read before the title is replaced, so it is the one the dialog opened with.
        if (shownTitle) *shownTitle = dialog.titleEdit()->text();
        if (title.isEmpty()) return dialog.reject();
        dialog.titleEdit()->setText(title);
        dialog.editor()->textControl()->setPlainText(text);
        dialog.accept();
    });
}

TEST_F(FrameConclusionViewTest, TheTreeAddsRenamesMovesAndDeletesGroupsAndPhrases)
{
    PhraseLibrary& library = phraseLibrary();
    library.removeRows(0, library.rowCount());
    TFrameConclusionView& pane = makePane();
    auto* tree = pane.findChild<QTreeView*>("tvPhrases");
    // Writes the whole tree as one line, such as "Isquemia(Primera,Segunda)", so one comparison
    // covers titles, order and nesting.
    const auto labels = [&] {
        std::string out;
        for (int g = 0; g < library.rowCount(); ++g) {
            out += library.item(g)->text().toStdString() + "(";
            for (int p = 0; p < library.item(g)->rowCount(); ++p)
                out += (p ? "," : "") + library.item(g)->child(p)->text().toStdString();
            out += ")";
        }
        return out;
    };

    action(pane, "acAddNode").trigger();
    ASSERT_EQ(library.rowCount(), 1);
    EXPECT_EQ(tree->currentIndex(), library.item(0)->index());
    EXPECT_NE(tree->indexWidget(tree->currentIndex()), nullptr);  // the label opens for typing
    library.item(0)->setText("Isquemia");
    EXPECT_TRUE(action(pane, "acAddItem").isEnabled());
    EXPECT_FALSE(action(pane, "acDelItem").isEnabled());

    for (const char* title : {"Primera", "Segunda"}) {
        // The group is selected again for each phrase, so that both are added from the same
        // starting point.
        tree->setCurrentIndex(library.item(0)->index());
        auto answer = phraseDialogAnswer(title, QString("texto de ") + title);
        action(pane, "acAddItem").trigger();
        EXPECT_TRUE(answer.answered());
    }
    {
        tree->setCurrentIndex(library.item(0)->index());
        auto cancel = phraseDialogAnswer("", "");
        action(pane, "acAddItem").trigger();
        EXPECT_TRUE(cancel.answered());
    }
    EXPECT_EQ(labels(), "Isquemia(Primera,Segunda)");  // the cancelled add left no node
    const QStandardItem* second = library.item(0)->child(1);
    // The phrase is stored as RTF, so the typed text is searched for inside it and not compared
    // whole.
    EXPECT_NE(second->data(PhraseLibrary::PhraseRole).toByteArray().indexOf("texto de Segunda"), -1);
    EXPECT_EQ(second->data(PhraseLibrary::ImageIndexRole).toInt(), 0);

    // Editing shows the phrase's title and stores the new one with the new text; the preview follows.
    tree->setCurrentIndex(library.item(0)->child(0)->index());
    QString shownTitle;
    {
        auto edit = phraseDialogAnswer("Primera editada", "texto nuevo", &shownTitle);
        action(pane, "acEditItem").trigger();
    }
    EXPECT_EQ(shownTitle, "Primera");
    EXPECT_EQ(labels(), "Isquemia(Primera editada,Segunda)");
    EXPECT_EQ(pane.findChild<TFrameRichEdit*>("frmPhraseEdit")->textControl()->toPlainText(), "texto nuevo");

    // Moving: down only past a phrase of the same group, up before the previous sibling.
    tree->setCurrentIndex(library.item(0)->child(1)->index());
    // "Segunda" is the last of its group, so moving it down changes nothing.
    action(pane, "acNodeMoveDown").trigger();
    EXPECT_EQ(labels(), "Isquemia(Primera editada,Segunda)");
    action(pane, "acNodeMoveUp").trigger();
    EXPECT_EQ(labels(), "Isquemia(Segunda,Primera editada)");
    // The selection follows the moved phrase. The next two moves rely on it, as they act on the
    // current node without selecting it again.
    EXPECT_EQ(tree->currentIndex(), library.item(0)->child(0)->index());
    action(pane, "acNodeMoveUp").trigger();
    EXPECT_EQ(labels(), "Isquemia(Segunda,Primera editada)");
    action(pane, "acNodeMoveDown").trigger();
    EXPECT_EQ(labels(), "Isquemia(Primera editada,Segunda)");

    // A phrase goes without a question; a group only after one.
    tree->setCurrentIndex(library.item(0)->child(0)->index());
    action(pane, "acDelItem").trigger();
    EXPECT_EQ(labels(), "Isquemia(Segunda)");
    // No comes first. The second round selects the group again, so it must have survived the
    // first. After Yes the tree is empty.
    for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        tree->setCurrentIndex(library.item(0)->index());
        ScriptedNotifier box({{"¿Desea eliminar el grupo y sus frases?", MessageButtons::YesNo, answer, "Atención"}});
        action(pane, "acDelNode").trigger();
    }
    EXPECT_EQ(labels(), "");
}

TEST_F(FrameConclusionViewTest, TwoPanesShareOneLibraryAndEitherSaveKeepsBoth)
{
    PhraseLibrary& library = phraseLibrary();
    library.removeRows(0, library.rowCount());
    TFrameConclusionView& first = makePane();
    QWidget otherHost;
    // Gets a host of its own, because another makePane() would delete the first pane's window.
    auto* second = new TFrameConclusionView(&otherHost, study);
    EXPECT_EQ(first.findChild<QTreeView*>("tvPhrases")->model(), second->findChild<QTreeView*>("tvPhrases")->model());
    action(first, "acAddNode").trigger();
    library.item(0)->setText("del primero");
    action(*second, "acAddNode").trigger();
    library.item(1)->setText("del segundo");
    // The first pane saves last. Had it a copy of its own from before the second group was added,
    // this save would drop that group from the file.
    second->savePhrases();
    first.savePhrases();
    // Read from the file and not from the model, which holds both groups in any case.
    const std::string saved = readFileBytes(library.libraryPath());
    EXPECT_NE(saved.find("del primero"), std::string::npos) << saved;
    EXPECT_NE(saved.find("del segundo"), std::string::npos) << saved;
    library.removeRows(0, library.rowCount());
}

}  // namespace

}  // namespace frame_conclusion_view_test
