// A window is translated once when it is built, and again, from its Spanish
// texts, after a language switch.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTreeWidget>

#include "platform/Translator.h"
#include "ui/common/WidgetTranslation.h"

namespace widget_translation_test {

namespace {

// Texts the English catalogue holds.
const QString kTitle = "Resolución de pantalla";
const QString kAccept = "Aceptar";
const QString kNoRepeat = "No volver a mostrar";
// The ampersand marks the shortcut letter and belongs to the text that is looked up; the English
// text carries its own.
const QString kNewStudy = "&Nuevo estudio";
const QString kNewStudyNote = "Inicia un nuevo estudio de zozodazavu";
// A hint is two texts split by the bar: the part before it is expected as the tool tip, the part
// after it as the status tip.
const QString kNewStudyHint = "Nuevo estudio|Inicia un nuevo estudio de zozodazavu";
const QString kFileMenu = "&Archivo";

// A window with the kinds of widget that carry texts, built in Spanish. Members are initialised in
// the order declared, so window has to stay first: the widgets take it as their parent, and it
// deletes them.
struct Window {
    QMainWindow window;
    QLabel* label = new QLabel(kAccept, &window);
    QCheckBox* check = new QCheckBox(kNoRepeat, &window);
    QCommandLinkButton* link = new QCommandLinkButton(kNewStudy, kNewStudyNote, &window);
    QGroupBox* group = new QGroupBox(kAccept, &window);
    QTabWidget* tabs = new QTabWidget(&window);
    QTreeWidget* list = new QTreeWidget(&window);
    QComboBox* marked = new QComboBox(&window);
    QComboBox* plain = new QComboBox(&window);
    QMenu* menu = window.menuBar()->addMenu(kFileMenu);
    // Has to follow menu, which creates it.
    QAction* action = menu->addAction(kNewStudy);

    Window()
    {
        window.setWindowTitle(kTitle);
        tabs->addTab(new QWidget, kNoRepeat);
        list->setHeaderLabels({kAccept, kTitle});
        marked->addItems({kAccept, kNoRepeat});
        // Marks this box's items as interface texts. The other box is left unmarked, as a list of
        // data would be, and its item must stay Aceptar although the catalogue has a translation.
        markTranslatableItems(marked);
        plain->addItems({kAccept});
        setHint(action, kNewStudyHint);
        setHint(link, kNewStudyHint);
    }

    // The order is that of the expected lists, which are compared position by position; a widget
    // added here needs an entry in both.
    QStringList texts() const
    {
        return {window.windowTitle(),
                label->text(),
                check->text(),
                link->text(),
                link->description(),
                group->title(),
                tabs->tabText(0),
                list->headerItem()->text(0),
                list->headerItem()->text(1),
                marked->itemText(0),
                marked->itemText(1),
                plain->itemText(0),
                menu->title(),
                action->text(),
                action->toolTip(),
                action->statusTip(),
                link->toolTip(),
                link->statusTip()};
    }
};

class WidgetTranslationTest : public ::testing::Test {
protected:
    // The translator is shared by the tests of the program, so the language is put back to Spanish
    // for the next one.
    void TearDown() override { applicationTranslator().setLanguage("es"); }
};

}  // namespace

TEST_F(WidgetTranslationTest, EveryKindOfTextIsTranslatedAndTranslatedAgainAfterASwitch)
{
    // The twelfth entry is the item of the unmarked box, so it stays in Spanish.
    const QStringList english = {"Screen resolution",
                                 "OK",
                                 "Do not show again",
                                 "&New study",
                                 "Starts a new stress test",
                                 "OK",
                                 "Do not show again",
                                 "OK",
                                 "Screen resolution",
                                 "OK",
                                 "Do not show again",
                                 kAccept,
                                 "&File",
                                 "&New study",
                                 "New study",
                                 "Starts a new stress test",
                                 "New study",
                                 "Starts a new stress test"};
    // Both tips are expected without the bar of the hint they come from.
    const QStringList spanish = {kTitle,    kAccept,   kNoRepeat,       kNewStudy,     kNewStudyNote,   kAccept,
                                 kNoRepeat, kAccept,   kTitle,          kAccept,       kNoRepeat,       kAccept,
                                 kFileMenu, kNewStudy, "Nuevo estudio", kNewStudyNote, "Nuevo estudio", kNewStudyNote};
    Window w;
    applicationTranslator().setLanguage("en");
    translateWidgets(&w.window);
    EXPECT_EQ(w.texts(), english);
    // The menu bar shows the text of the menu's action, so that is checked besides the title.
    EXPECT_EQ(w.menu->menuAction()->text(), "&File");

    // Going back works only if the first translation kept the Spanish texts: OK and the other
    // English words are no keys of the catalogue.
    applicationTranslator().setLanguage("es");
    retranslateWidgets(&w.window);
    EXPECT_EQ(w.texts(), spanish);

    applicationTranslator().setLanguage("en");
    retranslateWidgets(&w.window);
    EXPECT_EQ(w.texts(), english) << "a second switch reads the kept Spanish texts";
}

TEST_F(WidgetTranslationTest, AnEmptyTextStaysEmpty)
{
    applicationTranslator().setLanguage("en");
    // In a gettext catalogue the empty key holds the header, so looking up an empty text would
    // bring that header into the window.
    EXPECT_EQ(translatedText(""), "") << "the catalogue's header must never show";
    // A text the catalogue lacks comes back as it was given.
    EXPECT_EQ(translatedText("Texto sin traducción"), "Texto sin traducción");
}

}  // namespace widget_translation_test
