#include "ui/session/ScaleBoxGuard.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include "platform/Notifier.h"
#include "platform/NumberText.h"
#include "platform/Translator.h"

std::optional<double> positiveScale(const QString& text)
{
    const std::optional<double> value = numbertext::readDecimal(text.toStdString());
    if (!value || *value <= 0) return std::nullopt;
    return value;
}

ScaleBoxGuard::ScaleBoxGuard(QComboBox* box, const char* reason)
    : QObject(box), box_(box), reason_(reason), inForce_(box->currentText())
{
    box_->installEventFilter(this);
    box_->lineEdit()->installEventFilter(this);
    connect(box_, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (positiveScale(text)) inForce_ = text;
    });
}

bool ScaleBoxGuard::eventFilter(QObject* watched, QEvent* event)
{
    const bool isScale = positiveScale(box_->currentText()).has_value();
    // The box holds the focus and hands its keys to its line without a filter seeing them there: the keys are
    // watched on both, the focus on the box.
    if (watched == box_ && event->type() == QEvent::FocusIn && isScale) {
        // The window may set the box without a word (a restored setting): what it shows on entry is in force.
        inForce_ = box_->currentText();
    } else if (watched == box_ && event->type() == QEvent::FocusOut && !isScale) {
        box_->setEditText(inForce_);
    } else if (event->type() == QEvent::KeyPress && !isScale) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        refuse();
        return true;
    }
    return false;
}

void ScaleBoxGuard::refuse()
{
    notifier().showMessage(translated(reason_), MessageType::Warning, MessageButtons::Ok, translated("Atención"));
    box_->setEditText(inForce_);
}
