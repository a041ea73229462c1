/*
 * Checks how a command is exchanged over a port: an optional purge, the write, then reading until
 * one of the command's listed answers matches. A scripted connection plays the port, with set
 * results for each call and a record of what was written, read and purged. Send reports its
 * outcome through the error argument and returns the matching answer, or null.
 */
#include "devices/controllers/ControllerBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ScriptedConnection.h"

namespace controller_base_test {

namespace {

// The length is passed because answers may contain zero bytes. A negative offset makes an answer
// without a field.
std::unique_ptr<Response> answer(const char* bytes, int length, int fieldOffset = -1, int fieldLength = 0)
{
    auto response = std::make_unique<Response>(bytes, length);
    if (fieldOffset >= 0) response->addParameter(new Parameter("Value", fieldOffset, fieldLength));
    return response;
}

class ControllerBaseTest : public ::testing::Test {
protected:
    // The default delay of 100 would slow down each exchange that reads.
    ControllerBaseTest() { command_.setReadDelay(0); }

    ScriptedConnection port_;
    ControllerBase controller_{&port_};
    Command command_{"S0100\r", 6};
    // A value that no exchange here reports, so a 0 afterwards was really written by the call.
    int error_ = 12345;
};

TEST_F(ControllerBaseTest, ACommandWithoutAnswersIsAPlainWrite)
{
    EXPECT_EQ(controller_.Send(&command_, &error_), nullptr);
    EXPECT_EQ(error_, 0);
    EXPECT_EQ(port_.written, "S0100\r");
    EXPECT_EQ(port_.readCalls, 0);
    EXPECT_EQ(port_.purges, "");

    EXPECT_EQ(controller_.Send(nullptr, &error_), nullptr);
    EXPECT_EQ(error_, ControllerBase::kNoCommand);
    EXPECT_EQ(controller_.ReadResponse(nullptr, &error_), nullptr);
    EXPECT_EQ(error_, ControllerBase::kNoCommand);
}

TEST_F(ControllerBaseTest, PurgingComesFirstOutputThenInputAndItsFailureStopsTheExchange)
{
    command_.setPurgeBeforeSend(true);
    EXPECT_EQ(controller_.Send(&command_, &error_), nullptr);
    EXPECT_EQ(error_, 0);
    EXPECT_EQ(port_.purges, "OI");

    // Only the input purge fails now. The write count below stays at the 1 of the first exchange,
    // so nothing was sent after the failure.
    port_.purgeInputCode = -10303;
    EXPECT_EQ(controller_.Send(&command_, &error_), nullptr);
    EXPECT_EQ(error_, -10303);
    EXPECT_EQ(port_.writeCalls, 1);
}

TEST_F(ControllerBaseTest, WritesGoOnAfterShortOnesAndEndOnAnErrorOrOnNoProgress)
{
    struct Case {
        std::deque<ScriptedConnection::Write> script;
        int result;
        std::string written;
    };
    // Each scripted write is a result code and the bytes accepted. 2 + 1 + 3 complete the six
    // bytes; an error keeps the "S0" already sent; a write of 0 bytes without an error ends the
    // loop, so the third entry is not used.
    for (const Case& c : {Case{{{0, 2}, {0, 1}, {0, 3}}, 0, "S0100\r"},  //
                          Case{{{0, 2}, {-10301, 0}}, -10301, "S0"},
                          Case{{{0, 4}, {0, 0}, {0, 9}}, ControllerBase::kExchangeFailed, "S010"}}) {
        ScriptedConnection port;
        port.writes = c.script;
        ControllerBase controller(&port);
        EXPECT_EQ(controller.WriteAll("S0100\r", 6), c.result);
        EXPECT_EQ(port.written, c.written);
    }

    port_.writes = {{-10301, 0}};
    command_.addResponse(answer("OK", 2));
    EXPECT_EQ(controller_.Send(&command_, &error_), nullptr);
    EXPECT_EQ(error_, -10301);
    EXPECT_EQ(port_.readCalls, 0);
}

TEST_F(ControllerBaseTest, AnExceptionDuringTheExchangeIsAnError)
{
    port_.throwOnWrite = true;
    EXPECT_EQ(controller_.Send(&command_, &error_), nullptr);
    EXPECT_EQ(error_, ControllerBase::kExchangeFailed);
}

TEST_F(ControllerBaseTest, TheFirstListedAnswerThatMatchesIsReturnedWithItsField)
{
    // Zero bytes in an answer stand for any byte, so this one would match "E9\r".
    command_.addResponse(answer("E\0\r", 3, 1, 1));
    command_.addResponse(answer("V\0\0\0\0\r", 6, 1, 4));
    command_.setResponseLength(10);
    // The stray first byte is skipped. The V answer is complete before the E arrives, so it wins
    // although it is listed second.
    port_.incoming = "\x11V0123\rE9\r";
    Response* response = controller_.Send(&command_, &error_);
    EXPECT_EQ(error_, 0);
    ASSERT_EQ(response, command_.getResponse(1));
    // One byte more than the field, left zero to end the string.
    char field[5] = {};
    response->getParameter("Value")->writeTo(field);
    EXPECT_EQ(std::string(field), "0123");
    EXPECT_EQ(port_.incoming, "E9\r");  // not one byte past the match
}

TEST_F(ControllerBaseTest, AnAnswerThatNeverMatchesEndsWithinTheBuffer)
{
    command_.addResponse(answer("OK", 2));
    struct Case {
        std::string incoming;
        int responseLength;
        int reads;
    };
    // Bytes are read one at a time until the buffer is full or a read brings nothing. With a
    // length of 4, "xyzz" fills it and the OK behind is never reached.
    for (const Case& c : {Case{"", 0, 1},    // no byte within the time-out
                          Case{"xO", 0, 2},  // the buffer of the longest answer is full
                          Case{"xyzzyOK", 4, 4}, Case{"x", 8, 2}}) {
        SCOPED_TRACE(c.incoming);
        port_.incoming = c.incoming;
        port_.readCalls = 0;
        command_.setResponseLength(c.responseLength);
        EXPECT_EQ(controller_.Send(&command_, &error_), nullptr);
        EXPECT_EQ(error_, ControllerBase::kNoMatch);
        EXPECT_EQ(port_.readCalls, c.reads);
    }

    port_.readCode = -10302;
    EXPECT_EQ(controller_.ReadResponse(&command_, &error_), nullptr);
    EXPECT_EQ(error_, -10302);
}

TEST(CommandTest, TheAnswerBufferIsTheLongestAnswerUnlessSet)
{
    Command command("W\r", 2);
    EXPECT_EQ(command.getResponseLength(), 0);
    EXPECT_EQ(command.getReadDelay(), 100);
    EXPECT_FALSE(command.getPurgeBeforeSend());
    command.addResponse(answer("OK\r", 3));
    command.addResponse(answer("ERROR\r", 6));
    // Shorter than the one before, to show that the longest answer counts and not the last one
    // added.
    command.addResponse(answer("E\r", 2));
    EXPECT_EQ(command.getResponseLength(), 6);
    command.setResponseLength(20);
    EXPECT_EQ(command.getResponseLength(), 20);
    EXPECT_EQ(command.getResponseCount(), 3);
    EXPECT_EQ(command.getResponse(3), nullptr);
}

}  // namespace

}  // namespace controller_base_test
