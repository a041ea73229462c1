#include "platform/qt/QtNotifier.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <utility>

#include "platform/MainThread.h"
#include "platform/Translator.h"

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

const std::pair<QMessageBox::StandardButton, const char*> kButtonCaptions[] = {
    {QMessageBox::Ok, "Aceptar"}, {QMessageBox::Cancel, "Cancelar"}, {QMessageBox::Yes, "Sí"}, {QMessageBox::No, "No"}};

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

// Qt makes a box for its text and only a little wider than its caption, while the window manager's
// title bar also holds the window's icon and its three buttons beside the caption: a short text
// under a long caption had its caption cut. The box is kept at least as wide as the caption in bold
// and those four, each about as wide as the bar is high, with a margin at each end.
void keepCaptionWhole(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) return;
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    constexpr int kTitleBarItems = 4;
    const int width =
        metrics.horizontalAdvance(box.windowTitle()) + kTitleBarItems * (metrics.height() + 8) + 2 * metrics.height();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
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
        // Qt names its standard buttons in English unless its own catalogues are installed: the buttons
        // speak the interface's language as every other button of the program does.
        for (const auto& [button, caption] : kButtonCaptions)
            if (QAbstractButton* shown = box.button(button))
                shown->setText(QString::fromStdString(translated(caption)));
        keepCaptionWhole(box);
        answer = answerOf(box.exec());
    });
    return answer;
}
