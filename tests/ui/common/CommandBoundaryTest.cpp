// A command's escaping exception is traced and shown, and the program goes on.

#include <gtest/gtest.h>

#include <QTimer>
#include <stdexcept>

#include "platform/Exception.h"
#include "support/ScriptedNotifier.h"
#include "support/TraceLines.h"
#include "ui/common/CommandBoundary.h"

namespace command_boundary_test {

TEST(CommandBoundaryTest, AnEscapingExceptionIsTracedAndShownWithItsText)
{
    struct Case {
        std::function<void()> body;
        // Awaited both in the message shown and between the quotes of the trace line. It is empty
        // for the thrown int, which carries no text.
        std::string text;
    };
    const Case cases[] = {
        {[] { throw Exception("no se pudo abrir el estudio"); }, "no se pudo abrir el estudio"},
        {[] { throw std::runtime_error("fallo de lectura"); }, "fallo de lectura"},
        {[] { throw 42; }, ""},
    };
    for (const Case& c : cases) {
        ScriptedNotifier notifier({{c.text, MessageButtons::Ok, MessageAnswer::Ok, ""}});
        TraceLines trace;
        // The false result is all the caller learns of the failure; an exception that got past
        // runCommand would fail the test here.
        EXPECT_FALSE(runCommand("TMainForm", "FileOpenExecute", c.body));
        EXPECT_TRUE(trace.has("Error. Ocurrio una excepcion en TMainForm::FileOpenExecute '" + c.text + "'")) << c.text;
    }
}

TEST(CommandBoundaryTest, AFinishedCommandShowsNothing)
{
    // Nothing is scripted, because a command that finishes has no message to show.
    ScriptedNotifier notifier;
    bool ran = false;
    EXPECT_TRUE(runCommand("TMainForm", "FileExitExecute", [&] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST(CommandBoundaryTest, TheEventLoopGoesOnAfterAFailedHandler)
{
    ScriptedNotifier notifier({{"fallo en un manejador"}});
    bool later = false;
    // The failing command runs inside the event loop, called from a timer, so its exception must
    // be stopped before it reaches Qt.
    QTimer::singleShot(
        0, [] { runCommand("TMainForm", "ShowECGExecute", [] { throw Exception("fallo en un manejador"); }); });
    // Ends the loop with code 0. The loop has to outlive the failed handler for this to run and
    // for exec() to return.
    QTimer::singleShot(0, [&] {
        later = true;
        QCoreApplication::exit(0);
    });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(later);
}

}  // namespace command_boundary_test
