#pragma once
// Answers the next modal dialog of class T: once the dialog runs its own loop,
// answer gets it (to tick, type or press), and the dialog is rejected if it is
// still open afterwards, so no test ever blocks on a modal window.

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>

template <typename T>
class ModalRunner {
public:
    explicit ModalRunner(std::function<void(T&)> answer = {}) : answer_(std::move(answer))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(0);
    }

    // Whether the dialog came.
    bool answered() const { return answered_; }

private:
    void poll()
    {
        QPointer<T> dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog) return;
        timer_.stop();
        answered_ = true;
        if (answer_) answer_(*dialog);
        if (dialog && dialog->isVisible()) dialog->reject();
    }

    std::function<void(T&)> answer_;
    QTimer timer_;
    bool answered_ = false;
};
