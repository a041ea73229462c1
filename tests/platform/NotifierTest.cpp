#include "platform/Notifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(NotifierTest, HeadlessNotifierLogsTheMessageAndTakesTheFirstButton)
{
    struct Case {
        MessageType type;
        MessageButtons buttons;
        MessageAnswer answer;
    };
    const Case cases[] = {
        {MessageType::Information, MessageButtons::Ok, MessageAnswer::Ok},
        {MessageType::Warning, MessageButtons::OkCancel, MessageAnswer::Ok},
        {MessageType::Error, MessageButtons::Ok, MessageAnswer::Ok},
        {MessageType::Confirmation, MessageButtons::YesNo, MessageAnswer::Yes},
        {MessageType::Warning, MessageButtons::YesNo, MessageAnswer::Yes},
    };
    std::vector<std::string> log;
    HeadlessNotifier notifier([&](const std::string& line) { log.push_back(line); });
    for (const Case& c : cases)
        EXPECT_EQ(notifier.showMessage("¿Desea continuar?", c.type, c.buttons), c.answer);
    EXPECT_EQ(log, std::vector<std::string>(std::size(cases), "Mensaje: ¿Desea continuar?"));

    // Multi-line texts pass unchanged; a notifier without a log just answers.
    notifier.showMessage("línea 1\nlínea 2", MessageType::Error, MessageButtons::Ok);
    EXPECT_EQ(log.back(), "Mensaje: línea 1\nlínea 2");
    EXPECT_EQ(HeadlessNotifier().showMessage("x", MessageType::Information, MessageButtons::YesNo), MessageAnswer::Yes);
}

TEST(NotifierTest, ProcessNotifierCanBeReplacedAndPutBack)
{
    Notifier& headless = notifier();
    EXPECT_EQ(notifier().showMessage("x", MessageType::Information, MessageButtons::OkCancel), MessageAnswer::Ok);
    std::vector<std::string> log;
    HeadlessNotifier own([&](const std::string& line) { log.push_back(line); });
    setNotifier(&own);
    EXPECT_EQ(&notifier(), &own);
    notifier().showMessage("hola", MessageType::Warning, MessageButtons::Ok);
    EXPECT_EQ(log, std::vector<std::string>{"Mensaje: hola"});
    setNotifier(nullptr);
    EXPECT_EQ(&notifier(), &headless);
}

}  // namespace
