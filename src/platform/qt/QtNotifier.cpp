#include "platform/qt/QtNotifier.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/MainThread.h"

namespace {

QMessageBox::Icon iconOf(MessageType type)
{
    switch (type) {
        case MessageType::Information: return QMessageBox::Information;
        case MessageType::Warning: return QMessageBox::Warning;
        case MessageType::Error: return QMessageBox::Critical;
        case MessageType::Confirmation: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons buttonsOf(MessageButtons buttons)
{
    switch (buttons) {
        case MessageButtons::Ok: return QMessageBox::Ok;
        case MessageButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
        case MessageButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
        case MessageButtons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

MessageAnswer answerOf(int button)
{
    switch (button) {
        case QMessageBox::Cancel: return MessageAnswer::Cancel;
        case QMessageBox::Yes: return MessageAnswer::Yes;
        case QMessageBox::No: return MessageAnswer::No;
        default: return MessageAnswer::Ok;
    }
}

}  // namespace

MessageAnswer QtNotifier::showMessage(const std::string& text, MessageType type, MessageButtons buttons,
                                      const std::string& caption)
{
    MessageAnswer answer = MessageAnswer::Cancel;
    mainThread().invokeAndWait([&] {
        const QString title =
            caption.empty() ? QApplication::applicationDisplayName() : QString::fromStdString(caption);
        QMessageBox box(iconOf(type), title, QString::fromStdString(text), buttonsOf(buttons));
        answer = answerOf(box.exec());
    });
    return answer;
}
