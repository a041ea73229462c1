/*
 * Checks the notifier that answers message boxes when there is no user. It logs each message,
 * takes the next scripted answer if the box offers it, and otherwise gives the most cautious
 * answer the box has. The tests go through those answers alone, then with a script, then with
 * several threads drawing on one script. The last one swaps the notifier shared by the process and
 * puts the first one back.
 */
#include "platform/Notifier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace notifier_test {

namespace {

TEST(NotifierTest, HeadlessNotifierLogsTheMessageAndGivesTheSafeAnswer)
{
    // Nobody is there to read a question: it must never be taken as confirmed.
    struct Case {
        MessageType type;
        MessageButtons buttons;
        MessageAnswer answer;
    };
    // The answer depends on the buttons and not on the message type. Cancel wins where the box has
    // it, even beside No; a yes-or-no box gives No, and a box with a single button gives Ok.
    const Case cases[] = {
        {MessageType::Information, MessageButtons::Ok, MessageAnswer::Ok},
        {MessageType::Warning, MessageButtons::OkCancel, MessageAnswer::Cancel},
        {MessageType::Error, MessageButtons::Ok, MessageAnswer::Ok},
        {MessageType::Confirmation, MessageButtons::YesNo, MessageAnswer::No},
        {MessageType::Warning, MessageButtons::YesNo, MessageAnswer::No},
        {MessageType::Confirmation, MessageButtons::OkCancel, MessageAnswer::Cancel},
        {MessageType::Confirmation, MessageButtons::YesNoCancel, MessageAnswer::Cancel},
    };
    std::vector<std::string> log;
    HeadlessNotifier notifier([&](const std::string& line) { log.push_back(line); });
    for (const Case& c : cases)
        EXPECT_EQ(notifier.showMessage("¿Desea continuar?", c.type, c.buttons), c.answer);
    // One line is logged per box, with the same prefix whatever the type, so the log must hold
    // seven equal lines.
    EXPECT_EQ(log, std::vector<std::string>(std::size(cases), "Mensaje: ¿Desea continuar?"));

    // Multi-line texts pass unchanged; a notifier without a log just answers.
    notifier.showMessage("línea 1\nlínea 2", MessageType::Error, MessageButtons::Ok);
    EXPECT_EQ(log.back(), "Mensaje: línea 1\nlínea 2");
    EXPECT_EQ(HeadlessNotifier().showMessage("x", MessageType::Information, MessageButtons::YesNo), MessageAnswer::No);
}

TEST(NotifierTest, HeadlessNotifierGivesTheScriptedAnswersInOrderWhereTheBoxOffersThem)
{
    struct Case {
        MessageButtons buttons;
        MessageAnswer answer;
    };
    const Case cases[] = {
        {MessageButtons::YesNo, MessageAnswer::Yes},           // scripted Yes
        {MessageButtons::OkCancel, MessageAnswer::Ok},         // scripted Ok
        {MessageButtons::OkCancel, MessageAnswer::Cancel},     // scripted Yes, which the box lacks: the safe answer
        {MessageButtons::Ok, MessageAnswer::Ok},               // scripted Cancel, which the box lacks
        {MessageButtons::YesNoCancel, MessageAnswer::No},      // scripted No
        {MessageButtons::YesNoCancel, MessageAnswer::Cancel},  // scripted Ok, which the box lacks
        {MessageButtons::YesNo, MessageAnswer::No},            // the script is used up: safe answers again
        {MessageButtons::OkCancel, MessageAnswer::Cancel},
    };
    // A scripted answer is used up even when the box lacks it. The third box offers Ok and Cancel,
    // meets Yes and gives Cancel; the fourth then meets the scripted Cancel, not the Yes again.
    // Six answers serve eight boxes, so the last two show the state after the script has run out.
    HeadlessNotifier notifier({}, {MessageAnswer::Yes, MessageAnswer::Ok, MessageAnswer::Yes, MessageAnswer::Cancel,
                                   MessageAnswer::No, MessageAnswer::Ok});
    for (const Case& c : cases)
        EXPECT_EQ(notifier.showMessage("¿Borrar el estudio?", MessageType::Confirmation, c.buttons), c.answer);
}

TEST(NotifierTest, BoxesFromManyThreadsTakeEachScriptedAnswerOnce)
{
    // Four threads of 100 boxes make 400 calls for 150 scripted answers, which must leave 150 Yes
    // and 250 No. An answer taken twice or lost between threads would shift both totals.
    constexpr int kThreads = 4, kBoxesPerThread = 100, kScripted = 150;
    HeadlessNotifier notifier({}, std::deque<MessageAnswer>(kScripted, MessageAnswer::Yes));
    std::atomic<int> yes{0}, no{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kBoxesPerThread; ++i) {
                const MessageAnswer answer =
                    notifier.showMessage("?", MessageType::Confirmation, MessageButtons::YesNo);
                // The conditional yields one of the two counters itself, not a copy, so the
                // increment lands on the shared atomic.
                ++(answer == MessageAnswer::Yes ? yes : no);
            }
        });
    // The totals are final only once the threads have been joined.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(yes, kScripted);
    EXPECT_EQ(no, kThreads * kBoxesPerThread - kScripted);
}

TEST(NotifierTest, ProcessNotifierCanBeReplacedAndPutBack)
{
    // The address of the initial notifier is kept so that the end of the test can tell that the
    // same object came back, not just one that behaves alike.
    Notifier& headless = notifier();
    EXPECT_EQ(notifier().showMessage("x", MessageType::Information, MessageButtons::OkCancel), MessageAnswer::Cancel);
    std::vector<std::string> log;
    HeadlessNotifier own([&](const std::string& line) { log.push_back(line); });
    setNotifier(&own);
    EXPECT_EQ(&notifier(), &own);
    notifier().showMessage("hola", MessageType::Warning, MessageButtons::Ok);
    EXPECT_EQ(log, std::vector<std::string>{"Mensaje: hola"});
    // This has to come before the end of the test, since the process notifier is still the local
    // object, which writes to a local log.
    setNotifier(nullptr);
    EXPECT_EQ(&notifier(), &headless);
}

}  // namespace

}  // namespace notifier_test
