// The protocol editor through its widgets, on a temporary data folder that
// starts with the built-in protocol table: what it opens on, the stage list
// it shows, the stage actions, the save question and its answers, saving,
// "Nuevo" and "Eliminar", the confirmation its hosts call, and that no
// refusal or failed write changes the stored table. Message boxes are
// answered through the scripted notifier.

#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "platform/RegistryFile.h"
#include "platform/Translator.h"
#include "storage/SettingsStore.h"
#include "storage/VclErgoDatabase.h"
#include "support/ModalRunner.h"
#include "support/ScriptedNotifier.h"
#include "support/TraceLines.h"
#include "support/WindowTestSettings.h"
#include "ui/settings/FormProtocolStageEdit.h"
#include "ui/settings/FrameProtocolEdit.h"
#include "ui/settings/FrameRampConfig.h"
#include "ui/settings/RampPatient.h"

namespace frame_protocol_edit_test {

// Runs the protocol editor frame against a real database file and a real registry file, and checks
// its widgets, its signals and the stored bytes. A test normally calls opened() to load the
// remembered choice, edits through helpers that act like the user, and triggers the frame's
// actions. Message boxes have to be announced to the notifier before the step that raises them,
// and stage dialogs are answered by a runner installed beforehand. openDatabase() rereads the
// table from disk, which separates what was saved from what is only in memory. The global
// ergoDatabase connects frame, tests and database.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

constexpr const char* kConfigKey = "Software\\Ulvetta\\Ostreline Zozodazavu\\DB\\Config";
// Only the start of the question; saveQuestion() adds the protocol name and the closing "'?".
const std::string kSaveQuestion = "¿Desea guardar los cambios realizados en el protocolo '";
const std::string kNotValid =
    "El protocolo no es válido.\n\nLos protocolos de ergómetro o cinta deben consistir de una etapa de reposo, "
    "seguido de una o más etapas de esfuerzo, seguido de una o más etapas de recuperación.\n\nLos protocolos "
    "genéricos pueden consistir en una única etapa de reposo.";

std::string registryPath()
{
    // A std::string cannot be built from a null pointer, so the environment variable has to be set
    // before the tests run.
    return std::getenv("OSTRELINE_REGISTRY");
}

ExpectedBox saveQuestion(const std::string& name, MessageAnswer answer)
{
    // The name passed here is the one the protocol was loaded or created under, which can differ
    // from the text now in the name field.
    return {kSaveQuestion + name + "'?", MessageButtons::YesNoCancel, answer, "Atención"};
}

// The database of the data folder, whose protocol saves can be made to fail as a full disk fails them.
class FailingDatabase : public TVclErgoDatabase {
public:
    void saveProtocol(const char* name, const TErgoProtocol& protocol) override
    {
        // Throws before the base class is called, so a failed write leaves the table in memory and
        // on disk as it was. The tests rely on this when they compare the file's bytes before and
        // after.
        if (failWrites) throw Exception("No se pudo escribir 'PROTOCOLS': No space left on device");
        TVclErgoDatabase::saveProtocol(name, protocol);
    }
    void deleteProtocol(const char* name) override
    {
        if (failWrites) throw Exception("No se pudo escribir 'PROTOCOLS': No space left on device");
        TVclErgoDatabase::deleteProtocol(name);
    }
    // Off by default so that a test can open and edit normally, then switch failures on just
    // before the save or delete it wants to break.
    bool failWrites = false;
};

// Fixed patient data for the ramp page. clearPatientDataChanged() does nothing, so the data
// reports itself as changed every time it is asked.
class StandInPatient : public IRampPatient {
public:
    QString ageText() const override { return "40"; }
    int genderIndex() const override { return 1; }
    bool patientDataChanged() const override { return true; }
    void clearPatientDataChanged() override {}
};

class FrameProtocolEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        std::filesystem::remove(registryPath());
        writeWindowTestSettings();
        // The stored table is deleted before the database is opened, so each test starts from the
        // built-in protocols, whatever the previous test saved.
        std::filesystem::remove(protocolsPath());
        openDatabase();
    }

    void TearDown() override
    {
        frame.reset();
        ergoDatabase = nullptr;
        // One test puts a directory where the registry's lock file belongs. remove_all() takes
        // away either kind, so later tests can write settings again.
        std::filesystem::remove_all(registryPath() + ".lock");
        QLocale::setDefault(QLocale::c());
    }

    static std::string protocolsPath() { return TVclErgoDatabase::dataFolderPath() + "/PROTOCOLS"; }

    void openDatabase()
    {
        // The order matters: the frame goes while its database still exists, then the global is
        // cleared, then the old database is destroyed. The explicit reset() is needed because
        // assigning straight from make_unique would construct the new database while the old one
        // was still alive.
        frame.reset();
        ergoDatabase = nullptr;
        database.reset();
        database = std::make_unique<FailingDatabase>();
        ergoDatabase = database.get();
    }

    TFrameProtocolEdit& opened()
    {
        // Every call replaces the frame, so unsaved edits of the previous one are lost without a
        // question. Settings, units, language and locale that a test wants to see in effect must
        // be set before this call.
        frame = std::make_unique<TFrameProtocolEdit>(&editor);
        frame->loadSettings();
        return *frame;
    }

    void choose(const QString& name)
    {
        // Picks the entry as a user would, so the frame's handler runs and may raise the save
        // question. Qt signals a change of index only when the index differs, so choosing the
        // current entry does nothing. A failed ASSERT leaves only this helper; the calling test
        // goes on.
        const int index = frame->cbProtocolList->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        frame->cbProtocolList->setCurrentIndex(index);
    }

    QStringList protocolNames() const
    {
        QStringList names;
        for (int i = 0; i < frame->cbProtocolList->count(); ++i)
            names << frame->cbProtocolList->itemText(i);
        return names;
    }

    QStringList headers() const
    {
        QStringList captions;
        for (int i = 0; i < frame->lvStages->columnCount(); ++i)
            captions << frame->lvStages->headerItem()->text(i);
        return captions;
    }

    QStringList row(int index) const
    {
        QStringList cells;
        // topLevelItem() returns null for a row that does not exist; the loop then never runs and
        // the result is an empty list, which fails a comparison without crashing.
        const QTreeWidgetItem* item = frame->lvStages->topLevelItem(index);
        for (int i = 0; item && i < frame->lvStages->columnCount(); ++i)
            cells << item->text(i);
        return cells;
    }

    // The name as the user types it over the field's text.
    void typeName(const QString& name)
    {
        // insert() replaces the selected text, hence the selectAll(). setText() would not do here,
        // because Qt does not emit textEdited for it, and the name has to arrive as an edit by the
        // user.
        frame->edProtocolName->selectAll();
        frame->edProtocolName->insert(name);
    }

    void selectRow(int index) { frame->lvStages->setCurrentItem(frame->lvStages->topLevelItem(index)); }

    // A stage written through the stage editor as the user types it.
    void answerStageEditor(const char* duration, const char* speed, const char* comment)
    {
        // Call this before triggering the action: the stage dialog is modal, so the test gets
        // control back only after the dialog has closed. The runner is kept in a member so that it
        // outlives this helper. The lambda copies the pointers and not the characters, so pass
        // string literals. Incline and blood pressure are left untouched, which lets tests see the
        // values the frame put there.
        runner = std::make_unique<ModalRunner<TFormProtocolStageEdit>>([=](TFormProtocolStageEdit& dialog) {
            dialog.phaseButtons->button(TErgoProtocolStage::EXERCISE)->setChecked(true);
            dialog.edDuration->setText(duration);
            // Speed is disabled for protocols that do not use a treadmill, so it is written only
            // where a user could type it.
            if (dialog.edSpeed->isEnabled()) dialog.edSpeed->setText(speed);
            dialog.edComment->setText(comment);
            dialog.cbPrintStageEnd->setChecked(true);
            dialog.btOK->click();
        });
    }

    std::optional<std::string> stored(const char* key) const
    {
        // Reads the registry file directly and not through SettingsStore, so the test sees what
        // was really written. A value that was never stored gives nullopt, which differs from an
        // empty text.
        const std::optional<RegistryValue> value = RegistryFile(registryPath()).readValue(kConfigKey, key);
        if (!value) return std::nullopt;
        return value->text;
    }

    std::unique_ptr<FailingDatabase> database;
    ScriptedNotifier notifier;
    // Declared before the frame, which receives a pointer to it: members are destroyed in reverse
    // order, so the editor outlives the frame.
    TFormProtocolStageEdit editor;
    std::unique_ptr<TFrameProtocolEdit> frame;
    std::unique_ptr<ModalRunner<TFormProtocolStageEdit>> runner;
};

TEST_F(FrameProtocolEditTest, DefaultSettingsOpenTheTreadmillOnItsFirstProtocolInReadingOrder)
{
    opened();
    EXPECT_EQ(frame->cbTypeList->currentIndex(), 0);
    EXPECT_EQ(frame->cbTypeList->currentText(), "Cinta");
    EXPECT_EQ(protocolNames(), (QStringList{"Balke-Ware", "Bruce", "Bruce modificado", "Deportes recreativos",
                                            "Naughton", "Naughton Modificado", "Ramp"}));
    EXPECT_EQ(frame->cbProtocolList->currentText(), "Balke-Ware");
    EXPECT_EQ(frame->edProtocolName->text(), "Balke-Ware");
    EXPECT_EQ(frame->getProtocol().getStageCount(), 29);
    EXPECT_FALSE(frame->isModified());
    EXPECT_FALSE(frame->ActionSaveProtocol->isEnabled());
    EXPECT_FALSE(frame->rgProtocolMode->isEnabled());
    EXPECT_TRUE(frame->ActionNewProtocol->isEnabled());
    EXPECT_TRUE(frame->ActionDeleteProtocol->isEnabled());
    // Just after loading nothing is modified, so saving is disabled, and so is the choice between
    // stages and ramp, which opens up only for a new protocol.
    EXPECT_EQ(frame->pages->currentWidget(), frame->tsStages);
}

TEST_F(FrameProtocolEditTest, StoredChoicesOutsideTheTypesOrTheListOpenOnTheFirstProtocolOfTheType)
{
    struct Case {
        const char* type;
        const char* name;
        int openedType;
        const char* openedName;
    };
    // The type must be a whole number from 0 to 3; "abc", "1abc", "7" and "-1" all fall back to 0.
    // The name is looked up afterwards in that type's list, so "abc" with "Bruce" still opens
    // Bruce. Type 1 with "Bruce" opens Astrand, because Bruce is a treadmill protocol and is
    // absent from the ergometer list.
    const Case cases[] = {
        {"abc", "Bruce", 0, "Bruce"},
        {"7", "", 0, "Balke-Ware"},
        {"-1", "", 0, "Balke-Ware"},
        {"1abc", "", 0, "Balke-Ware"},
        {"1", "Who", 1, "Who"},
        {"1", "Bruce", 1, "Astrand"},
        {"0", "Ningún protocolo", 0, "Balke-Ware"},
        {"3", "Dobutamina", 3, "Dobutamina"},
        {"2", "", 2, "ECG"},
    };
    for (const Case& c : cases) {
        SettingsStore settings;
        settings.writeConfig("protocol/type", c.type);
        settings.writeConfig("protocol/name", c.name);
        opened();
        EXPECT_EQ(frame->cbTypeList->currentIndex(), c.openedType) << c.type << " " << c.name;
        EXPECT_EQ(frame->cbProtocolList->currentText(), c.openedName) << c.type << " " << c.name;
        EXPECT_EQ(frame->getProtocol().getName(), std::string(c.openedName));
    }
}

TEST_F(FrameProtocolEditTest, TheStageListShowsTheTypesColumnsInTheWorkingUnitsAndTheUsersLocale)
{
    struct Case {
        const char* speedUnits;
        QLocale locale;
        QStringList stage2;
    };
    // The same stage is shown three ways: 2.7 km/h divided by about 1.609 is 1.68, shown as "1.7
    // mph", and the Spanish locale turns the point into a comma. The incline is a percentage and
    // changes only its separator.
    const Case cases[] = {
        {"km/h", QLocale::c(), {"2", "1º Esfuerzo", "03:00", "2.7 km/h", "10.0 %", "", "Sí"}},
        {"mph", QLocale::c(), {"2", "1º Esfuerzo", "03:00", "1.7 mph", "10.0 %", "", "Sí"}},
        {"mph",
         QLocale(QLocale::Spanish, QLocale::Spain),
         {"2", "1º Esfuerzo", "03:00", "1,7 mph", "10,0 %", "", "Sí"}},
    };
    for (const Case& c : cases) {
        SettingsStore().writeConfig("workingUnits/treadmillSpeed", c.speedUnits);
        QLocale::setDefault(c.locale);
        opened();
        choose("Bruce");
        EXPECT_EQ(headers(), (QStringList{"Id", "Etapa", "Duración", "Velocidad", "Inclinación",
                                          "Comentario/descripción", "Imprime"}));
        // Rows count from 0 while the Id column counts from 1. The phase number restarts with each
        // phase: row 10 is stage 11 and the first recovery, row 12 the third.
        EXPECT_EQ(row(0).mid(0, 3), (QStringList{"1", "1º Reposo", "05:00"}));
        EXPECT_EQ(row(1), c.stage2) << c.speedUnits;
        EXPECT_EQ(row(10).mid(0, 2), (QStringList{"11", "1º Recuperación"}));
        EXPECT_EQ(row(12).mid(0, 3), (QStringList{"13", "3º Recuperación", "05:00"}));
    }
}

TEST_F(FrameProtocolEditTest, OtherTypesShowTheirOwnColumnsAndDoses)
{
    opened();
    frame->cbTypeList->setCurrentIndex(1);
    EXPECT_EQ(headers(),
              (QStringList{"Id", "Etapa", "Duración", "Carga de trabajo", "Comentario/descripción", "Imprime"}));
    EXPECT_EQ(frame->cbProtocolList->currentText(), "Astrand");
    // The same cell index means something else for each type: column 3 is the workload for the
    // ergometer and the comment for generic protocols, which have no machine column.
    EXPECT_EQ(row(1)[3], "150.0 kgm/min");
    frame->cbTypeList->setCurrentIndex(3);
    choose("Dipiridamol");
    EXPECT_EQ(headers(), (QStringList{"Id", "Etapa", "Duración", "Comentario/descripción", "Imprime"}));
    EXPECT_EQ(row(1)[3], "Dosis 1");
    // Every header is wide enough for its caption.
    for (int i = 0; i < frame->lvStages->columnCount(); ++i)
        EXPECT_GE(frame->lvStages->columnWidth(i), frame->lvStages->header()->sectionSizeHint(i)) << i;
}

TEST_F(FrameProtocolEditTest, InEnglishTheListsHeadersPhasesAndDosesAreTranslated)
{
    applicationTranslator().setLanguage("en");
    opened();
    frame->cbTypeList->setCurrentIndex(3);
    choose("Dipiridamol");
    // Spanish is restored before the checks, so later tests are not left in English. The checks
    // still see English because the frame's texts were made while that language was active. "Add
    // stage #13" follows from the twelve stages of this protocol with no row selected.
    applicationTranslator().setLanguage("es");
    EXPECT_EQ(frame->cbTypeList->currentText(), "Generic");
    EXPECT_EQ(headers(), (QStringList{"Id", "Stage", "Duration", "Comment/description", "Prints"}));
    EXPECT_EQ(row(1).mid(1, 3), (QStringList{"1º Exercise", "05:00", "Dose 1"}));
    EXPECT_EQ(frame->ActionAddStage->text(), "Add stage #13");
}

TEST_F(FrameProtocolEditTest, StageActionsInsertAtTheSelectedRowOrAppendAndSayWhere)
{
    opened();
    choose("Bruce");
    const int count = frame->getProtocol().getStageCount();
    // With no row selected the action appends, so its text names the position after the last
    // stage. With row 2 selected it inserts at that place, which the user sees as stage #3.
    EXPECT_EQ(frame->ActionAddStage->text(), QString("Agregar etapa #%1").arg(count + 1));
    EXPECT_FALSE(frame->ActionEditStage->isEnabled());
    EXPECT_FALSE(frame->ActionDeleteStage->isEnabled());
    selectRow(2);
    EXPECT_EQ(frame->ActionAddStage->text(), "Insertar etapa #3");
    EXPECT_EQ(frame->ActionEditStage->text(), "Modificar etapa #3");
    EXPECT_EQ(frame->ActionDeleteStage->text(), "Eliminar etapa #3");
    EXPECT_TRUE(frame->ActionEditStage->isEnabled());

    answerStageEditor("02:30", "3,5", "insertada");
    frame->ActionAddStage->trigger();
    ASSERT_EQ(frame->getProtocol().getStageCount(), count + 1);
    const TErgoProtocolStage inserted = frame->getProtocol().getStage(2);
    // "02:30" is 150 seconds. The runner never touched the blood pressure box, so the flag checked
    // below comes from the values the frame gave the dialog.
    EXPECT_EQ(inserted.getDuration(), 150);
    EXPECT_DOUBLE_EQ(inserted.getParameter("speed", "km/h"), 3.5);
    EXPECT_STREQ(inserted.getComment(), "insertada");
    EXPECT_TRUE(inserted.getPrintStage() && inserted.getStageVisible() && inserted.getTakeBP());
    EXPECT_EQ(row(2)[5], "insertada");
    EXPECT_TRUE(frame->isModified());
    EXPECT_TRUE(frame->ActionSaveProtocol->isEnabled());

    frame->lvStages->clearSelection();
    answerStageEditor("01:00", "4", "al final");
    frame->ActionAddStage->trigger();
    // The protocol had count stages and one was inserted, so the appended stage has the zero-based
    // index count + 1.
    EXPECT_STREQ(frame->getProtocol().getStage(count + 1).getComment(), "al final");

    // A double click edits the row, in the working units.
    selectRow(1);
    answerStageEditor("04:00", "2.9", "cambiada");
    emit frame->lvStages->itemDoubleClicked(frame->lvStages->topLevelItem(1), 0);
    EXPECT_EQ(frame->getProtocol().getStage(1).getDuration(), 240);
    EXPECT_DOUBLE_EQ(frame->getProtocol().getStage(1).getParameter("speed", "km/h"), 2.9);
    // The runner changed duration and speed only. The incline must survive the round trip through
    // the dialog, since the frame fills every field before showing it.
    EXPECT_DOUBLE_EQ(frame->getProtocol().getStage(1).getParameter("incline", "%"), 10);

    selectRow(1);
    frame->ActionDeleteStage->trigger();
    EXPECT_EQ(frame->getProtocol().getStageCount(), count + 1);
    // Two stages were added and one removed, which leaves count + 1. Deleting row 1 moves the
    // inserted stage from index 2 up to index 1.
    EXPECT_STREQ(frame->getProtocol().getStage(1).getComment(), "insertada");
}

TEST_F(FrameProtocolEditTest, TheSaveQuestionOnATypeChangeKeepsCancelsOrSaves)
{
    struct Case {
        MessageAnswer answer;
        int typeAfter;
        bool editKept;
        bool stored;
    };
    // Cancel puts the type back and keeps the edit, No drops the edit and goes on, Yes stores it
    // and goes on. Balke-Ware has 29 stages, 28 after the deletion; Astrand, which opens after the
    // change, has 12.
    const Case cases[] = {
        {MessageAnswer::Cancel, 0, true, false},
        {MessageAnswer::No, 1, false, false},
        {MessageAnswer::Yes, 1, false, true},
    };
    for (const Case& c : cases) {
        // Each answer needs the untouched table with 29 stages again, as the Yes case writes its
        // edit to disk.
        std::filesystem::remove(protocolsPath());
        openDatabase();
        opened();
        selectRow(1);
        frame->ActionDeleteStage->trigger();
        // The spies are created after the edit, so they count only what the type change causes.
        // Cancel must be silent to listeners. Yes is expected to announce one protocol more than
        // No, because a save takes place on the way.
        QSignalSpy types(frame.get(), &ProtocolFrame::typeListChange);
        QSignalSpy protocols(frame.get(), &ProtocolFrame::protocolListChange);
        notifier.expect(saveQuestion("Balke-Ware", c.answer));
        frame->cbTypeList->setCurrentIndex(1);
        EXPECT_TRUE(notifier.allShown());
        EXPECT_EQ(frame->cbTypeList->currentIndex(), c.typeAfter);
        EXPECT_EQ(types.count(), c.typeAfter == 1 ? 1 : 0);
        EXPECT_EQ(protocols.count(), c.typeAfter == 1 ? (c.stored ? 2 : 1) : 0);
        EXPECT_EQ(frame->isModified(), c.editKept);
        EXPECT_EQ(frame->getProtocol().getStageCount(), c.editKept ? 28 : 12);
        TErgoProtocol balke;
        ASSERT_TRUE(ergoDatabase->getProtocol("Balke-Ware", balke));
        EXPECT_EQ(balke.getStageCount(), c.stored ? 28 : 29);
    }
}

TEST_F(FrameProtocolEditTest, CancellingTheSaveQuestionPutsTheProtocolListBackWithoutRunningItsHandler)
{
    opened();
    typeName("Balke-WareX");
    ASSERT_TRUE(frame->isModified());
    QSignalSpy protocols(frame.get(), &ProtocolFrame::protocolListChange);
    // The question names the protocol as loaded, "Balke-Ware", although the field already says
    // "Balke-WareX".
    notifier.expect(saveQuestion("Balke-Ware", MessageAnswer::Cancel));
    choose("Bruce");
    EXPECT_EQ(frame->cbProtocolList->currentText(), "Balke-Ware");
    EXPECT_EQ(frame->edProtocolName->text(), "Balke-WareX");
    // Putting the list back must not look like a new choice: listeners hear nothing and the typed
    // name is still there. Because the list is back on Balke-Ware, choosing Bruce again is a real
    // change and asks a second time.
    EXPECT_EQ(protocols.count(), 0);
    notifier.expect(saveQuestion("Balke-Ware", MessageAnswer::No));
    choose("Bruce");
    EXPECT_EQ(frame->edProtocolName->text(), "Bruce");
    EXPECT_EQ(protocols.count(), 1);
    EXPECT_FALSE(frame->isModified());
}

// The study data dialog starts the protocol the editor shows: after Yes it must be the one the user went to.
TEST_F(FrameProtocolEditTest, YesToTheSaveQuestionStoresTheEditsAndLoadsTheChosenProtocol)
{
    // Read before any edit, to have the stage count that the editor must show once it has moved on
    // to Bruce.
    TErgoProtocol bruce;
    ASSERT_TRUE(ergoDatabase->getProtocol("Bruce", bruce));
    opened();
    ASSERT_EQ(frame->edProtocolName->text(), "Balke-Ware");
    selectRow(1);
    frame->ActionDeleteStage->trigger();
    QSignalSpy protocols(frame.get(), &ProtocolFrame::protocolListChange);
    notifier.expect(saveQuestion("Balke-Ware", MessageAnswer::Yes));
    choose("Bruce");
    EXPECT_TRUE(notifier.allShown());
    TErgoProtocol balke;
    ASSERT_TRUE(ergoDatabase->getProtocol("Balke-Ware", balke));
    EXPECT_EQ(balke.getStageCount(), 28);
    EXPECT_EQ(frame->cbProtocolList->currentText(), "Bruce");
    EXPECT_EQ(frame->edProtocolName->text(), "Bruce");
    EXPECT_STREQ(frame->getProtocol().getName(), "Bruce");
    EXPECT_EQ(frame->getProtocol().getStageCount(), bruce.getStageCount());
    ASSERT_FALSE(protocols.isEmpty());
    // The save may announce a protocol as well, so only the last signal counts: it must name the
    // one the user chose.
    EXPECT_EQ(protocols.last().at(0).toString(), "Bruce");
    EXPECT_FALSE(frame->isModified());

    // A save that is refused stays on the edited protocol.
    typeName(" ");
    // Two boxes come in this order: the question, then the refusal, since a name of spaces counts
    // as empty. A save that fails after Yes has the effect of Cancel, so the edits are not lost.
    notifier.expect(saveQuestion("Bruce", MessageAnswer::Yes));
    notifier.expect({"Debe ingresar un nombre para el protocolo"});
    choose("Naughton");
    EXPECT_TRUE(notifier.allShown());
    EXPECT_EQ(frame->cbProtocolList->currentText(), "Bruce");
    EXPECT_TRUE(frame->isModified());
}

TEST_F(FrameProtocolEditTest, RenamingAndSavingKeepsBothAndSavingOverAnotherProtocolAsksFirst)
{
    opened();
    choose("Bruce");
    typeName("Bruce rápido");
    // "Bruce rápido" is a free name, so no box is expected. Saving under a new name adds an entry
    // and leaves the original in the table.
    frame->ActionSaveProtocol->trigger();
    EXPECT_TRUE(protocolNames().contains("Bruce"));
    EXPECT_TRUE(protocolNames().contains("Bruce rápido"));
    EXPECT_EQ(frame->cbProtocolList->currentText(), "Bruce rápido");
    EXPECT_FALSE(frame->isModified());

    // Over another treadmill protocol, and over an ergometer one: No stores nothing and keeps the edits.
    for (const char* other : {"Naughton", "Who"}) {
        // Comparing the whole file, not just one protocol, shows that a refused replacement wrote
        // nothing at all. "Who" belongs to the ergometer: names are unique across types, so the
        // question is due although the treadmill list does not show that name.
        const std::string before = readFileBytes(protocolsPath());
        typeName(other);
        notifier.expect({"Ya existe un protocolo con el nombre '" + std::string(other) + "'. ¿Desea reemplazarlo?",
                         MessageButtons::YesNo, MessageAnswer::No, "Atención"});
        frame->ActionSaveProtocol->trigger();
        EXPECT_TRUE(notifier.allShown());
        EXPECT_TRUE(frame->isModified());
        EXPECT_EQ(readFileBytes(protocolsPath()), before) << other;
    }
    // The field still holds "Who" from the last pass of the loop, so the same save is simply tried
    // again. After Yes the name belongs to a treadmill protocol, so the type is replaced along
    // with the stages.
    notifier.expect({"Ya existe un protocolo con el nombre 'Who'. ¿Desea reemplazarlo?", MessageButtons::YesNo,
                     MessageAnswer::Yes, "Atención"});
    frame->ActionSaveProtocol->trigger();
    TErgoProtocol who;
    ASSERT_TRUE(ergoDatabase->getProtocol("Who", who));
    EXPECT_EQ(who.getType(), TErgoProtocol::TREADMILL);
    EXPECT_EQ(frame->cbProtocolList->currentText(), "Who");

    // Its own name asks nothing.
    selectRow(1);
    frame->ActionDeleteStage->trigger();
    frame->ActionSaveProtocol->trigger();
    EXPECT_FALSE(frame->isModified());
}

TEST_F(FrameProtocolEditTest, NewThenSaveIsRefusedInStageModeAndStoredInRampMode)
{
    opened();
    const std::string before = readFileBytes(protocolsPath());
    frame->ActionNewProtocol->trigger();
    EXPECT_EQ(frame->edProtocolName->text(), "Protocolo nuevo");
    // A new protocol is not in the list until it is saved, hence no selection. It counts as
    // modified from the start, so leaving it raises the save question.
    EXPECT_EQ(frame->cbProtocolList->currentIndex(), -1);
    EXPECT_TRUE(frame->rgProtocolMode->isEnabled());
    EXPECT_TRUE(frame->isModified());
    EXPECT_EQ(frame->lvStages->topLevelItemCount(), 0);
    notifier.expect({"Debe crear alguna etapa para el protocolo"});
    frame->ActionSaveProtocol->trigger();
    EXPECT_TRUE(frame->isModified());

    // A single rest stage is not a treadmill protocol.
    answerStageEditor("01:00", "0", "");
    frame->ActionAddStage->trigger();
    frame->getProtocol();
    notifier.expect({kNotValid, MessageButtons::Ok, MessageAnswer::Ok, "Atención"});
    // The runner set the phase to exercise: rest is missing.
    frame->ActionSaveProtocol->trigger();
    typeName("   ");
    // Both the name and the stages are unacceptable at this point, yet only the name is reported:
    // it is checked first and the save stops there.
    notifier.expect({"Debe ingresar un nombre para el protocolo"});
    frame->ActionSaveProtocol->trigger();
    EXPECT_EQ(frame->focusWidget(), frame->edProtocolName);
    EXPECT_EQ(readFileBytes(protocolsPath()), before);

    // The question still says "Protocolo nuevo" although the field contains only spaces. Answering
    // No discards the attempt and starts another new protocol.
    notifier.expect(saveQuestion("Protocolo nuevo", MessageAnswer::No));
    frame->ActionNewProtocol->trigger();
    frame->modeButtons->button(TErgoProtocol::RAMP)->click();
    EXPECT_EQ(frame->pages->currentWidget(), frame->tsRamp);
    // In ramp mode the protocol is stored without any stage having been added by hand. Once it is
    // stored its mode is fixed, so the mode choice is disabled again.
    frame->ActionSaveProtocol->trigger();
    TErgoProtocol stored;
    ASSERT_TRUE(ergoDatabase->getProtocol("Protocolo nuevo", stored));
    EXPECT_EQ(stored.getMode(), TErgoProtocol::RAMP);
    EXPECT_FALSE(frame->rgProtocolMode->isEnabled());
}

TEST_F(FrameProtocolEditTest, NewUnderAStoredNameAsksBeforeReplacingIt)
{
    opened();
    frame->ActionNewProtocol->trigger();
    frame->modeButtons->button(TErgoProtocol::RAMP)->click();
    typeName("Ramp");
    const std::string before = readFileBytes(protocolsPath());
    // The name check also covers a protocol that has never been saved. Without it, a new one named
    // like a stored one would overwrite it silently.
    notifier.expect({"Ya existe un protocolo con el nombre 'Ramp'. ¿Desea reemplazarlo?", MessageButtons::YesNo,
                     MessageAnswer::No, "Atención"});
    frame->ActionSaveProtocol->trigger();
    EXPECT_EQ(readFileBytes(protocolsPath()), before);
    EXPECT_TRUE(frame->isModified());
}

TEST_F(FrameProtocolEditTest, NamesComeBackFromTheTableAsTheyWereTyped)
{
    // Accents, symbols outside Latin, a long name of 200 characters and surrounding spaces. The
    // spaces are the one thing not kept: "  Bruce lento  " is stored and listed as "Bruce lento".
    const QString names[] = {"Protocolo ñandú", "Rampa ✓ Ω 漢字", QString(200, QChar('x')), "  Bruce lento  "};
    for (const QString& name : names) {
        opened();
        choose("Bruce");
        typeName(name);
        frame->ActionSaveProtocol->trigger();
        EXPECT_FALSE(frame->isModified()) << name.toStdString();
        EXPECT_EQ(frame->cbProtocolList->currentText(), name.trimmed());
        // Reopening makes the lookup read the file, so the text has to survive being written and
        // parsed again and not just stay in memory.
        openDatabase();
        TErgoProtocol stored;
        EXPECT_TRUE(ergoDatabase->getProtocol(name.trimmed().toStdString().c_str(), stored)) << name.toStdString();
        EXPECT_EQ(QString::fromUtf8(stored.getName()), name.trimmed());
    }
}

TEST_F(FrameProtocolEditTest, ADamagedProtocolTableIsToldAndTheEditorOpensOnTheBuiltInOne)
{
    // The old database is closed before its file is overwritten, so the next one opened has to
    // read the damaged text, which breaks off in the middle of an attribute.
    frame.reset();
    ergoDatabase = nullptr;
    database.reset();
    std::ofstream(protocolsPath(), std::ios::binary) << "<protocolTable version='2'><protocol name='Bruce";
    notifier.expect({"No se pudo leer el archivo '" + protocolsPath() +
                         "'. Se usarán los valores predefinidos y se conserva una copia del original.",
                     MessageButtons::Ok, MessageAnswer::Ok});
    openDatabase();
    opened();
    EXPECT_TRUE(notifier.allShown());
    EXPECT_EQ(frame->cbProtocolList->currentText(), "Balke-Ware");
    EXPECT_EQ(protocolNames().size(), 7);
}

TEST_F(FrameProtocolEditTest, DeleteLeavesNoSelectionAnEmptyNameAndTheDeletedStagesShown)
{
    opened();
    choose("Naughton");
    const int stages = frame->lvStages->topLevelItemCount();
    notifier.expect({"¿Desea eliminar el protocolo 'Naughton'?", MessageButtons::YesNo, MessageAnswer::No, "Atención"});
    frame->ActionDeleteProtocol->trigger();
    EXPECT_TRUE(protocolNames().contains("Naughton"));
    notifier.expect(
        {"¿Desea eliminar el protocolo 'Naughton'?", MessageButtons::YesNo, MessageAnswer::Yes, "Atención"});
    frame->ActionDeleteProtocol->trigger();
    EXPECT_FALSE(protocolNames().contains("Naughton"));
    EXPECT_EQ(frame->cbProtocolList->currentIndex(), -1);
    EXPECT_EQ(frame->edProtocolName->text(), "");
    // Only the list entry and the name go away. The stages stay visible, yet the frame is not
    // modified, so moving on raises no save question.
    EXPECT_EQ(frame->lvStages->topLevelItemCount(), stages);
    EXPECT_FALSE(frame->isModified());
    TErgoProtocol gone;
    EXPECT_FALSE(ergoDatabase->getProtocol("Naughton", gone));
}

TEST_F(FrameProtocolEditTest, AFailedWriteIsTracedShownAndRefusedWithTheEditsKept)
{
    opened();
    selectRow(1);
    frame->ActionDeleteStage->trigger();
    const std::string before = readFileBytes(protocolsPath());
    database->failWrites = true;
    const std::string failure = "No se pudo escribir 'PROTOCOLS': No space left on device";
    // Created before the failing actions so that it catches the lines they trace. Each failure has
    // to appear twice: to the user as the plain message, and in the trace with a prefix telling
    // which operation failed.
    TraceLines trace;
    notifier.expect({failure});
    frame->ActionSaveProtocol->trigger();
    EXPECT_TRUE(frame->isModified());
    EXPECT_EQ(frame->getProtocol().getStageCount(), 28);
    notifier.expect(
        {"¿Desea eliminar el protocolo 'Balke-Ware'?", MessageButtons::YesNo, MessageAnswer::Yes, "Atención"});
    // Deleting asks only its own question, even with edits pending. As the delete fails, the
    // protocol stays selected in the list.
    notifier.expect({failure});
    frame->ActionDeleteProtocol->trigger();
    EXPECT_EQ(frame->cbProtocolList->currentText(), "Balke-Ware");
    const std::vector<std::string> lines = trace.texts();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "fProtocolEdit.Error al guardar el protocolo: " + failure),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "fProtocolEdit.Error al eliminar el protocolo: " + failure),
              lines.end());
    EXPECT_EQ(readFileBytes(protocolsPath()), before);
}

TEST_F(FrameProtocolEditTest, OnlyAChangeOfTheAutoPrintBoxMarksTheProtocolModified)
{
    opened();
    frame->show();
    frame->activateWindow();
    // Keyboard focus exists only in an active window, so the test waits for that before it sets
    // the focus. Moving through the box with Tab must not count as an edit; only the click that
    // changes its state does.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    frame->cbAutoPrint->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), frame->cbAutoPrint);
    QTest::keyClick(frame->cbAutoPrint, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), frame->cbAutoPrint);
    EXPECT_FALSE(frame->isModified());
    frame->cbAutoPrint->click();
    EXPECT_TRUE(frame->isModified());
    EXPECT_TRUE(frame->getProtocol().getAutoPrint());
}

TEST_F(FrameProtocolEditTest, ConfirmingStoresTheChoiceAndANewFrameOpensOnIt)
{
    opened();
    frame->cbTypeList->setCurrentIndex(1);
    choose("Who");
    EXPECT_TRUE(frame->confirmChanges());
    // Confirming writes the choice as plain text in the registry. The type is stored as its list
    // index, so "1" is the ergometer, and a new frame finds "Who" only because both values are
    // stored together.
    EXPECT_EQ(stored("protocol/name"), "Who");
    EXPECT_EQ(stored("protocol/type"), "1");
    openDatabase();
    opened();
    EXPECT_EQ(frame->cbTypeList->currentIndex(), 1);
    EXPECT_EQ(frame->cbProtocolList->currentText(), "Who");
}

TEST_F(FrameProtocolEditTest, AnUnwritableRegistryIsShownAndTheConfirmationGoesOn)
{
    opened();
    choose("Bruce");
    // A lock file may be left from earlier writes, and a directory cannot be created over it. With
    // a directory in its place the registry cannot open the lock, so the write fails.
    std::filesystem::remove(registryPath() + ".lock");
    std::filesystem::create_directory(registryPath() + ".lock");
    notifier.expect({"No se pudo guardar la configuración de la ventana: No se pudo abrir '" + registryPath() +
                     ".lock': Es una carpeta"});
    // Failing to remember the choice is reported but does not block the user: the confirmation
    // still succeeds.
    EXPECT_TRUE(frame->confirmChanges());
    EXPECT_TRUE(notifier.allShown());
}

TEST_F(FrameProtocolEditTest, ConfirmingWithEditsAsksAndNoGoesOnWithTheEditsUnsaved)
{
    opened();
    choose("Bruce");
    selectRow(1);
    frame->ActionDeleteStage->trigger();
    QSignalSpy refused(frame.get(), &ProtocolFrame::changesRefused);
    // Cancel makes the confirmation fail and emits changesRefused once, which tells the host to
    // stay open.
    notifier.expect(saveQuestion("Bruce", MessageAnswer::Cancel));
    EXPECT_FALSE(frame->confirmChanges());
    EXPECT_EQ(refused.count(), 1);
    notifier.expect(saveQuestion("Bruce", MessageAnswer::No));
    EXPECT_TRUE(frame->confirmChanges());
    // No lets the host go on with the edited protocol as it is: 12 stages in the editor against 13
    // still in the table. A caller that runs the protocol after this gets the edited version.
    EXPECT_EQ(frame->getProtocol().getStageCount(), 12);
    TErgoProtocol bruce;
    ASSERT_TRUE(ergoDatabase->getProtocol("Bruce", bruce));
    EXPECT_EQ(bruce.getStageCount(), 13);
}

TEST_F(FrameProtocolEditTest, ANewTestRefusesAStageProtocolThatCannotRun)
{
    opened();
    frame->setForNewTest(true);
    QSignalSpy refused(frame.get(), &ProtocolFrame::changesRefused);
    frame->ActionNewProtocol->trigger();
    // For a new test there is no save question first: a protocol that cannot be run is refused
    // outright, and No is not offered as a way around it.
    notifier.expect({"Debe crear alguna etapa para el protocolo"});
    EXPECT_FALSE(frame->confirmChanges());
    EXPECT_EQ(refused.count(), 1);

    // Stages out of order: the exercise stage first.
    answerStageEditor("01:00", "3", "");
    frame->ActionAddStage->trigger();
    notifier.expect({kNotValid, MessageButtons::Ok, MessageAnswer::Ok, "Atención"});
    EXPECT_FALSE(frame->confirmChanges());
    EXPECT_EQ(refused.count(), 2);

    // The library dialog lets No leave the edits unsaved.
    frame->setForNewTest(false);
    // The stages are as invalid as before, but nothing is going to be run, so declining to save is
    // enough to leave.
    notifier.expect(saveQuestion("Protocolo nuevo", MessageAnswer::No));
    EXPECT_TRUE(frame->confirmChanges());
}

TEST_F(FrameProtocolEditTest, ARampIsBuiltOnConfirmationInKilometresAnHourOrRefusedWithTheFieldInFocus)
{
    SettingsStore().writeConfig("workingUnits/treadmillSpeed", "mph");
    StandInPatient patient;
    opened();
    frame->setPatient(&patient);
    frame->show();
    choose("Ramp");
    EXPECT_EQ(frame->pages->currentWidget(), frame->tsRamp);
    TFrameRampConfig& page = *frame->FrameRampConfig1;
    QSignalSpy refused(frame.get(), &ProtocolFrame::changesRefused);

    page.edRSpeedEnd->setText("3,1");
    // The ramp page works in km/h even though the working unit is mph, as the message shows. The
    // typed "3,1" is read with its comma and is too close to the starting speed.
    notifier.expect({"La velocidad final debe superar a la velocidad inicial en al menos 0.2 Km/h"});
    EXPECT_FALSE(frame->confirmChanges());
    EXPECT_EQ(frame->focusWidget(), page.edRSpeedEnd);
    page.edRSpeedEnd->setText("6");
    page.dtpTestLapse->setTime(QTime(0, 0, 1));
    notifier.expect({"Debe ingresar una duración válida para la prueba"});
    EXPECT_FALSE(frame->confirmChanges());
    EXPECT_EQ(refused.count(), 2);
    // The refused attempts must not have built anything: the protocol still has the two stages it
    // was loaded with.
    EXPECT_EQ(frame->getProtocol().getStageCount(), 2);

    page.dtpTestLapse->setTime(QTime(0, 10, 0));
    page.edRInclineEnd->setText("5");
    EXPECT_TRUE(frame->confirmChanges());
    const TErgoProtocol ramp = frame->getProtocol();
    // Confirming replaces the two stages with 32 calculated ones. Stage index 30 reaches the final
    // 6 km/h, within a small rounding tolerance, and the list shows it in the working unit: 6 /
    // 1.609 is about 3.7 mph.
    ASSERT_EQ(ramp.getStageCount(), 32);
    EXPECT_NEAR(ramp.getStage(30).getParameter("speed", "km/h"), 6.0, 1e-4);
    EXPECT_EQ(row(30)[3], "3.7 mph");
    EXPECT_EQ(stored("protocol/name"), "Ramp");
}

TEST_F(FrameProtocolEditTest, ASavedProtocolComesBackWithEveryStageField)
{
    SettingsStore().writeConfig("workingUnits/ergometerWorkload", "watts");
    opened();
    frame->cbTypeList->setCurrentIndex(1);
    choose("Who");
    frame->cbAutoPrint->click();
    selectRow(1);
    // This test writes its own runner because answerStageEditor() sets neither workload nor blood
    // pressure, and every stage field has to change here. The phase is left alone to show that it
    // is kept.
    runner = std::make_unique<ModalRunner<TFormProtocolStageEdit>>([](TFormProtocolStageEdit& dialog) {
        dialog.edDuration->setText("02:45");
        dialog.edWorkload->setText("37,5");
        dialog.edComment->setText("Calentamiento ñandú € ✓");
        dialog.cbPrintStageEnd->setChecked(true);
        dialog.cbTakeBP->setChecked(true);
        dialog.btOK->click();
    });
    frame->ActionEditStage->trigger();
    typeName("Who adaptado á");
    frame->ActionSaveProtocol->trigger();

    openDatabase();
    TErgoProtocol stored;
    ASSERT_TRUE(ergoDatabase->getProtocol("Who adaptado á", stored));
    EXPECT_EQ(stored.getType(), TErgoProtocol::ERGOMETER);
    EXPECT_TRUE(stored.getAutoPrint());
    const TErgoProtocolStage& stage = stored.getStage(1);
    EXPECT_EQ(stage.getPhase(), TErgoProtocolStage::EXERCISE);
    EXPECT_EQ(stage.getDuration(), 165);
    // The workload is typed as "37,5" in watts and read back in watts with a tolerance, since
    // passing through another unit may cost the last digits. "02:45" above is 2 x 60 + 45 = 165
    // seconds.
    EXPECT_NEAR(stage.getParameter("workload", "watts"), 37.5, 1e-6);
    EXPECT_STREQ(stage.getComment(), "Calentamiento ñandú € ✓");
    EXPECT_TRUE(stage.getPrintStage() && stage.getStageVisible() && stage.getTakeBP());
    EXPECT_EQ(stored.getStageCount(), 12);
}

}  // namespace

}  // namespace frame_protocol_edit_test
