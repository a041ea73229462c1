#pragma once
// The shape the configuration dialogs share: a fixed-size dialog centred on
// the screen, translated when it is created and reused for the whole run,
// with "Aceptar" (default) and "Cancelar" below its own controls. "Aceptar"
// checks, writes the settings and closes with OK; a refusal or a failed write
// keeps it open, and the OK trace line is written only once every setting is
// stored. "Cancelar", Esc and the close box write the cancel trace line and
// close with Cancel, writing nothing.

#include <QDialog>
#include <string>

#include <vector>

class QBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

// A radio button and the setting's text it stands for.
struct Choice {
    QRadioButton* button;
    const char* value;
};
using Choices = std::vector<Choice>;

// Checks the button whose value equals text (exactly, or ignoring case); false, every button left as it was,
// when none does.
bool selectChoice(const Choices& choices, const std::string& text, bool ignoreCase);
// The value of the checked button; null when none is.
const char* chosenValue(const Choices& choices);

// A radio button named as its control.
QRadioButton* radioButton(const char* name, const char* text, QWidget* parent);

// A push button named as its control that Enter does not press unless it is the default.
QPushButton* pushButton(const char* name, const char* text, QWidget* parent);

// A label in bold; wrapped at the dialog's width when wrap is set.
QLabel* boldLabel(const char* text, QWidget* parent, bool wrap = false);

class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    QPushButton* btOK;
    QPushButton* btCancel;

    void reject() override;

protected:
    // unit: the dialog's name in its trace lines ("fFilterConfig"). cancelTrace: none for no line.
    SettingsDialog(QWidget* owner, const char* objectName, const char* caption, std::string unit,
                   std::string cancelTrace);

    // Called by the derived constructor once its controls are in body: adds the buttons and translates.
    void finishLayout(QBoxLayout* body);

    // The refusal shown instead of writing (a Spanish text), or empty when the choice can be written.
    virtual std::string refusal() const { return {}; }
    // Writes the settings; throws the store's Exception when the registry cannot be written.
    virtual void writeSettings() = 0;
    // The line traced after every setting is written; none when empty.
    virtual std::string okTrace() const = 0;
    // Sets the controls from the settings each time the dialog shows.
    virtual void FormShow() = 0;

    void showEvent(QShowEvent* event) override;

private:
    void btOKClick();

    std::string unit_;
    std::string cancelTrace_;
};

// The Spanish text shown through the notifier, translated, with the application's title as caption.
void showRefusal(const std::string& text);
// The settings' text as the trace writes a flag: 1 or 0.
inline int flag(bool on)
{
    return on ? 1 : 0;
}
