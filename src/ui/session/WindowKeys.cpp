/*
 * Offers key presses inside one window to its command before the focused control sees them. The
 * filter sits on the whole application, so eventFilter() first narrows the events to key presses
 * for widgets of this window, then lets keepsKeys() exempt the focused control.
 */
#include "ui/session/WindowKeys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

WindowKeys::WindowKeys(QWidget& window, std::function<bool(const QKeyEvent&)> command)
    : window_(window), command_(std::move(command))
{
    qApp->installEventFilter(this);
}

WindowKeys::~WindowKeys()
{
    qApp->removeEventFilter(this);
}

void WindowKeys::keepOwnKeys(QWidget* pane)
{
    // Kept as a bare pointer and read at later key presses, so the pane must live as long as this
    // object filters.
    ownKeys_.push_back(pane);
}

bool WindowKeys::typesText(const QWidget* focus)
{
    // A read-only field takes no typing, so its keys remain open to commands.
    if (const auto* line = qobject_cast<const QLineEdit*>(focus)) return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(focus)) return !text->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(focus)) return !text->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(focus)) return combo->isEditable();
    return qobject_cast<const QAbstractSpinBox*>(focus) != nullptr;
}

bool WindowKeys::keepsKeys(const QWidget* focus) const
{
    if (typesText(focus)) return true;
    for (const QWidget* pane : ownKeys_)
        if (pane == focus || pane->isAncestorOf(focus)) return true;
    return false;
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    const auto* receiver = static_cast<QWidget*>(watched);
    // Dialogs and other top-level windows keep their keys.
    if (receiver->window() != &window_) return false;
    if (keepsKeys(QApplication::focusWidget())) return false;
    // True stops the event here, so a focused button does not also act on the key.
    return command_(*static_cast<QKeyEvent*>(event));
}
