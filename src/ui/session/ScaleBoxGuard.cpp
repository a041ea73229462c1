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
    // The box holds the focus and hands its keys to its line without a filter seeing them there: the keys are
    // watched on both, the focus on the box. Nothing else is read: other events come while the box is destroyed
    // (its line first), when it is a combo box no more, which the cast then tells.
    const bool onBox = watched == box_ && qobject_cast<QComboBox*>(watched) != nullptr;
    switch (event->type()) {
        case QEvent::FocusIn:
            // The window may set the box without a word (a restored setting): what it shows on entry is in force.
            if (onBox && positiveScale(box_->currentText())) inForce_ = box_->currentText();
            return false;
        case QEvent::FocusOut:
            if (onBox && !positiveScale(box_->currentText())) box_->setEditText(inForce_);
            return false;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key != Qt::Key_Return && key != Qt::Key_Enter) || positiveScale(box_->currentText())) return false;
            refuse();
            return true;
        }
        default:
            return false;
    }
}

void ScaleBoxGuard::refuse()
{
    notifier().showMessage(translated(reason_), MessageType::Warning, MessageButtons::Ok, translated("Atención"));
    box_->setEditText(inForce_);
}
