#pragma once
// The live window's command keys, whatever control inside the window has the
// focus: a click on one of its buttons must not take N, R, Esc or space from
// the operator. A field being typed in keeps its keys, and so do the panes
// named as keeping their own (the reading's pane takes Enter and Esc).
// Installed on the application while the window lives, as a key reaches a
// button before any filter of the window could see it.

#include <QObject>
#include <functional>
#include <vector>

class QKeyEvent;
class QWidget;

class WindowKeys final : public QObject {
public:
    // The command answers true when the key was one of the window's commands.
    WindowKeys(QWidget& window, std::function<bool(const QKeyEvent&)> command);
    ~WindowKeys() override;

    void keepOwnKeys(QWidget* pane);
    // True when the control takes typed text: an editable line, text, number or combo field.
    static bool typesText(const QWidget* focus);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool keepsKeys(const QWidget* focus) const;

    QWidget& window_;
    std::function<bool(const QKeyEvent&)> command_;
    std::vector<QWidget*> ownKeys_;
};
