// An exception thrown by an event handler must not unwind through Qt's event
// dispatch: the loop ends with an error code and start-up gets the exception.

#include <gtest/gtest.h>

#include <QTimer>
#include <stdexcept>

#include "app/OstrelineApplication.h"

namespace ostreline_application_test {

TEST(OstrelineApplicationTest, AnExceptionOfAnEventHandlerEndsTheLoopAndIsRethrown)
{
    int argc = 1;
    char name[] = "ostreline";
    char* argv[] = {name, nullptr};
    OstrelineApplication application(argc, argv);

    QTimer::singleShot(0, [] { throw std::runtime_error("fallo en un evento"); });
    QTimer::singleShot(0, [] { throw std::logic_error("un segundo fallo"); });
    EXPECT_EQ(application.exec(), 1);

    try {
        application.rethrowPendingException();
        FAIL() << "the exception of the event handler was lost";
    } catch (const std::logic_error&) {
        FAIL() << "the first exception ended the run, not a later one";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "fallo en un evento");
    }
    EXPECT_NO_THROW(application.rethrowPendingException()) << "an exception is rethrown once";
}

}  // namespace ostreline_application_test
