// The windowed message box: its icon, caption, text and buttons, and the answer the
// user's button gives back to the calling code.

#include "platform/qt/QtNotifier.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <map>

namespace {

struct MessageCase {
    const char* name;
    MessageType type;
    MessageButtons buttons;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons shown;
    QMessageBox::StandardButton pressed;
    MessageAnswer answer;
    const char* caption;  // empty: the application's name
};

class QtNotifierTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(QtNotifierTest, ShowsTheMessageAndGivesTheButtonsAnswer)
{
    const MessageCase& c = GetParam();
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons shown;
    std::map<QMessageBox::StandardButton, QString> captions;
    // The box is modal: answer it from the event loop it runs.
    std::function<void()> answerWhenShown = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            QTimer::singleShot(5, answerWhenShown);
            return;
        }
        icon = box->icon();
        title = box->windowTitle();
        text = box->text();
        shown = box->standardButtons();
        for (QAbstractButton* button : box->buttons())
            captions[box->standardButton(button)] = button->text();
        box->button(c.pressed)->click();
    };
    QTimer::singleShot(0, answerWhenShown);

    QtNotifier notifier;
    EXPECT_EQ(notifier.showMessage("Falta el papel de la impresora", c.type, c.buttons, c.caption), c.answer);
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(title, *c.caption ? QString(c.caption) : QApplication::applicationDisplayName());
    EXPECT_EQ(text, QString("Falta el papel de la impresora"));
    EXPECT_EQ(shown, c.shown);
    // In the interface's language (Spanish here), not in Qt's English.
    const std::map<QMessageBox::StandardButton, QString> spanish = {{QMessageBox::Ok, "Aceptar"},
                                                                    {QMessageBox::Cancel, "Cancelar"},
                                                                    {QMessageBox::Yes, QString::fromUtf8("Sí")},
                                                                    {QMessageBox::No, "No"}};
    for (const auto& [button, caption] : captions)
        EXPECT_EQ(caption.toStdString(), spanish.at(button).toStdString()) << button;
}

INSTANTIATE_TEST_SUITE_P(
    Messages, QtNotifierTest,
    ::testing::Values(
        MessageCase{"information", MessageType::Information, MessageButtons::Ok, QMessageBox::Information,
                    QMessageBox::Ok, QMessageBox::Ok, MessageAnswer::Ok, ""},
        MessageCase{"warningCancelled", MessageType::Warning, MessageButtons::OkCancel, QMessageBox::Warning,
                    QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, MessageAnswer::Cancel, ""},
        MessageCase{"errorAccepted", MessageType::Error, MessageButtons::OkCancel, QMessageBox::Critical,
                    QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, MessageAnswer::Ok, "Test Controller"},
        MessageCase{"questionYes", MessageType::Confirmation, MessageButtons::YesNo, QMessageBox::Question,
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, MessageAnswer::Yes, ""},
        MessageCase{"questionNo", MessageType::Confirmation, MessageButtons::YesNo, QMessageBox::Question,
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No, MessageAnswer::No, ""},
        MessageCase{"saveQuestionCancelled", MessageType::Confirmation, MessageButtons::YesNoCancel,
                    QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    QMessageBox::Cancel, MessageAnswer::Cancel, "Atención"}),
    [](const auto& info) { return std::string(info.param.name); });

// Qt makes a box only a little wider than its caption; the window manager's
// title bar also holds the window's icon and three buttons beside it. A long
// caption over a short text is given that room, each about as wide as the
// caption's text is high.
TEST(QtNotifierCaptionTest, ALongCaptionOverAShortTextIsGivenRoomForTheTitleBarsButtons)
{
    const QString caption = QString::fromUtf8("Exportación del estudio a la carpeta compartida");
    int width = 0;
    std::function<void()> measureWhenShown = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            QTimer::singleShot(5, measureWhenShown);
            return;
        }
        width = box->width();
        box->button(QMessageBox::Ok)->click();
    };
    QTimer::singleShot(0, measureWhenShown);
    QtNotifier().showMessage("Hecho.", MessageType::Information, MessageButtons::Ok, caption.toStdString());
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    EXPECT_GE(width, metrics.horizontalAdvance(caption) + 4 * metrics.height());
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
