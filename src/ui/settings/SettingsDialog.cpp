/*
 * Runs a configuration dialog from show to close, leaving its content to hooks that subclasses
 * fill in. A derived constructor places its controls and then calls finishLayout, which comes last
 * because it translates the widgets that exist by then. Showing the dialog refills the controls
 * through FormShow, so edits left by an earlier cancel are not kept. btOKClick asks refusal, then
 * writeSettings, then okTrace, and accepts only if it gets through them all. The free functions
 * tie radio buttons to stored texts and build named widgets.
 */
#include "ui/settings/SettingsDialog.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "platform/Exception.h"
#include "platform/Notifier.h"
#include "platform/Translator.h"
#include "trace/Traza.h"
#include "ui/common/CommandBoundary.h"
#include "ui/common/ScreenSize.h"
#include "ui/common/WidgetTranslation.h"

bool selectChoice(const Choices& choices, const std::string& text, bool ignoreCase)
{
    const QString stored = QString::fromStdString(text);
    for (const Choice& choice : choices) {
        // The first match wins, so of two choices with the same value only the earlier one can be
        // selected.
        if (stored.compare(choice.value, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0) {
            choice.button->setChecked(true);
            return true;
        }
    }
    return false;
}

// Returns the pointer held in the choice, not a copy. Test it for null before building a
// std::string from it.
const char* chosenValue(const Choices& choices)
{
    for (const Choice& choice : choices)
        if (choice.button->isChecked()) return choice.value;
    return nullptr;
}

QRadioButton* radioButton(const char* name, const char* text, QWidget* parent)
{
    auto* button = new QRadioButton(text, parent);
    button->setObjectName(name);
    return button;
}

QPushButton* pushButton(const char* name, const char* text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Inside a QDialog a push button is auto-default unless told otherwise, and would take Enter
    // away from btOK while it has the focus.
    button->setAutoDefault(false);
    return button;
}

QLabel* boldLabel(const char* text, QWidget* parent, bool wrap)
{
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setWordWrap(wrap);
    return label;
}

void showRefusal(const std::string& text)
{
    notifier().showMessage(translated(text), MessageType::Warning, MessageButtons::Ok);
}

SettingsDialog::SettingsDialog(QWidget* owner, const char* objectName, const char* caption, std::string unit,
                               std::string cancelTrace)
    : QDialog(owner), unit_(std::move(unit)), cancelTrace_(std::move(cancelTrace))
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setModal(true);
    // A fixed border: a title and a close box, nothing to minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    btOK = new QPushButton("Aceptar", this);
    btOK->setObjectName("btOK");
    btOK->setDefault(true);
    btCancel = new QPushButton("Cancelar", this);
    btCancel->setObjectName("btCancel");
    // metaObject() is read when the click comes, so it names the derived dialog's class; read
    // during this constructor it would still name SettingsDialog.
    connect(btOK, &QPushButton::clicked, this,
            [this] { runCommand(metaObject()->className(), "btOKClick", [this] { btOKClick(); }); });
    connect(btCancel, &QPushButton::clicked, this,
            [this] { runCommand(metaObject()->className(), "btCancelClick", [this] { reject(); }); });
}

void SettingsDialog::finishLayout(QBoxLayout* body)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    body->addSpacing(8);
    body->addLayout(buttons);
    // Fixed border: the dialog takes the size its texts need and no other.
    body->setSizeConstraint(QLayout::SetFixedSize);
    translateWidgets(this);
}

void SettingsDialog::showEvent(QShowEvent* event)
{
    // Qt delivers this event just before the window appears, so the controls are filled and the
    // dialog placed before the user sees it.
    runCommand(metaObject()->className(), "FormShow", [this] { FormShow(); });
    centreOnPrimaryScreen(*this);
    QDialog::showEvent(event);
}

void SettingsDialog::btOKClick()
{
    const std::string refused = refusal();
    if (!refused.empty()) {
        showRefusal(refused);
        return;
    }
    // Only Exception is handled here and leaves the dialog open for another try; any other type
    // passes on to runCommand.
    try {
        writeSettings();
    } catch (const Exception& error) {
        Traza::instancia()->imprimir(0, unit_ + ".Error al guardar la configuración: " + error.message());
        notifier().showMessage(error.message(), MessageType::Error, MessageButtons::Ok);
        return;
    }
    const std::string line = okTrace();
    if (!line.empty()) Traza::instancia()->imprimir(0, line);
    accept();
}

void SettingsDialog::reject()
{
    // QDialog sends Esc and the close box through this virtual function too, so one override
    // traces them all.
    if (!cancelTrace_.empty()) Traza::instancia()->imprimir(0, cancelTrace_);
    QDialog::reject();
}
