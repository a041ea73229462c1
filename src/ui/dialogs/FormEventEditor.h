#pragma once
// "Guardar evento": the modal dialog in which an event's description, start,
// end and report flag are entered. One instance serves the whole run and
// every caller (the events and ECG panes, the live session window), each
// asking through ask with the entry it proposes.
//
// The descriptions typed before are offered from "EVENTDESCRIPTIONS.AC" in
// the database's data folder (one a line, CR LF, Windows-1252), read at each
// showing and written whole when OK brings a new one. OK refuses a time that
// is no time of day and an end before the start, keeping the dialog open with
// every entry; Cancel, Esc and the close box read nothing and always close.

#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class StudyEdits;

// What an event's entry holds. The times are day fractions: seconds from the start of the recording / 86400.
struct EventEntry {
    std::string description;
    double startTime = 0;
    double endTime = 0;
    bool showInReport = true;
    int action = 0;  // 0 "Guardar", 1 "Imprimir", 2 "Ambas"

    bool keepsEvent() const { return action != 1; }
    bool printsStrip() const { return action != 0; }
};

class TFormEventEditor : public QDialog {
    Q_OBJECT

public:
    // The data folder is the database's (ergoDatabase) when there is one;
    // without a folder the descriptions are kept for the run only.
    explicit TFormEventEditor(QWidget* owner);

    // Shows the dialog over the proposed entry, with the choice of an action only when offerActions, until OK or
    // Cancel. At OK, save (when given) gets the entry as typed: false (the save failed, and the user was told)
    // keeps the dialog open, so OK can try again or Cancel give up. The accepted entry; none when cancelled, or at
    // once when the dialog is already being asked.
    std::optional<EventEntry> ask(const EventEntry& proposed, bool offerActions,
                                  const std::function<bool(const EventEntry&)>& save = {});
    // ask, where OK makes take (given the entry as typed) one edit of the study's events through edits: a save
    // that fails is told, traced under unit, and keeps the dialog open for another OK or Cancel; what take made
    // then stays in the study, unsaved, as the edits keep it. An entry that keeps no event takes nothing.
    std::optional<EventEntry> askEdit(const EventEntry& proposed, bool offerActions, StudyEdits& edits,
                                      const char* unit, const std::function<void(const EventEntry&)>& take);

    // The entry being shown, as the last OK took it. The times are day
    // fractions: seconds from the start of the recording / 86400.
    std::string description;
    double startTime = 0;
    double endTime = 0;
    bool showInReport = true;
    int action = 0;  // 0 "Guardar", 1 "Imprimir", 2 "Ambas"
    std::string dataFolder;

    QComboBox* comboHistorial;
    QLineEdit* edStartTime;
    QLineEdit* edEndTime;
    QGroupBox* rgShowInReport;
    QGroupBox* rgAction;  // shown while ask offers the actions

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void FormCloseOk();
    // False (the message shown, the focus on the field) when text is no time of day.
    bool readTime(QLineEdit* field, int& seconds) const;
    void rememberDescription(const QString& text);
    void setDescriptions(const QStringList& items);
    std::string descriptionsPath() const;

    EventEntry entry() const;

    // Run by OK once the entries are taken; none: OK closes.
    std::function<bool()> saveOnOk_;
    QButtonGroup* showInReportChoice_;
    QButtonGroup* actionChoice_;
    // New descriptions the file could not take: offered again at every showing.
    QStringList unsaved_;
};
