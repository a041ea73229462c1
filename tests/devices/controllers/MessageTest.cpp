/*
 * Checks a message made of a byte template with named fields laid over it. The same fields work in
 * both directions: values set in them go into the bytes to send, and matches() fills them from
 * received data. A new field is checked against the template's bounds and the fields already
 * there. Many templates and expected texts carry explicit lengths because zero bytes are ordinary
 * content here.
 */
#include "devices/controllers/Message.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/Exception.h"

namespace message_test {

namespace {

// The message owns an accepted parameter; a refused one is deleted here.
int add(Message& message, const std::string& name, int offset, int length)
{
    auto parameter = std::make_unique<Parameter>(name, offset, length);
    const int result = message.addParameter(parameter.get());
    if (result == 0) parameter.release();
    return result;
}

std::string sent(Message& message)
{
    // Built from the length and not up to the first zero, since empty fields are sent as zeros.
    return std::string(message.getBytes(), static_cast<std::size_t>(message.getLength()));
}

TEST(ParameterTest, TextsFillTheFieldCutToItsLengthAndShortOnesAreRefused)
{
    Parameter parameter("Speed", 1, 4);
    EXPECT_TRUE(parameter.isEmpty());
    parameter.setValue(std::string("12345"));
    EXPECT_FALSE(parameter.isEmpty());
    // One byte longer than the field and zeroed, so the four bytes written read as a terminated
    // string.
    char field[5] = {};
    parameter.writeTo(field);
    EXPECT_EQ(std::string(field), "1234");

    // A text shorter than the field throws and leaves the former value in place, as the next
    // writeTo() shows.
    try {
        parameter.setValue(std::string("12"));
        FAIL() << "a two-character text was taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Valor de parametro incorrecto");
    }
    parameter.writeTo(field);
    EXPECT_EQ(std::string(field), "1234");

    parameter.clear();
    EXPECT_TRUE(parameter.isEmpty());
    parameter.writeTo(field);
    EXPECT_EQ(std::string(field, 4), std::string(4, '\0'));
}

TEST(MessageTest, FieldsMustLieInsideTheTemplateWithoutOverlapping)
{
    Message message("S\0\0\0\0\r", 6);
    ASSERT_EQ(add(message, "Speed", 1, 4), 0);
    struct Case {
        int offset, length, result;
    };
    // The field list grows while the loop runs: bytes 1 to 4 are taken at first, byte 5 after the
    // first case and byte 0 after the last. So 3,2 overlaps bytes 3 and 4, while 5,2 would also
    // run past the 6-byte template. Offset 2147483647 plus length 1 overflows an int, so the
    // bounds check must not rest on that plain sum.
    for (const Case& c :
         {Case{5, 1, 0},  // touches the first field's end
          Case{3, 2, -1}, Case{5, 2, -1}, Case{0, 2, -1}, Case{2, 1, -1}, Case{0, 6, -1}, Case{1, 4, -1},
          Case{6, 1, -1},
          // Fields that would write before the template or hold no byte.
          Case{-2, 2, -1}, Case{-1, 1, -1}, Case{0, 0, -1}, Case{0, -3, -1}, Case{2147483647, 1, -1}, Case{0, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.offset << ',' << c.length);
        EXPECT_EQ(add(message, "x", c.offset, c.length), c.result);
    }
    EXPECT_EQ(message.addParameter(nullptr), -1);
    // Accepted fields are numbered in the order of adding, not by offset: index 2 is the field at
    // offset 0, added last.
    ASSERT_NE(message.getParameterAt(2), nullptr);
    EXPECT_EQ(message.getParameterAt(2)->getOffset(), 0);
    EXPECT_EQ(message.getParameterAt(3), nullptr);
    EXPECT_EQ(message.getParameterAt(-1), nullptr);
    // The three empty fields cover the template; nothing is written outside it.
    EXPECT_EQ(sent(message), std::string(6, '\0'));
}

TEST(MessageTest, NamesAreFoundExactlyAndFirstOneWins)
{
    Message message("G....\r", 6);
    ASSERT_EQ(add(message, "Incline", 1, 2), 0);
    // A repeated name is accepted as long as the bytes do not overlap; lookup by name then reaches
    // the earlier field.
    ASSERT_EQ(add(message, "Incline", 3, 2), 0);
    EXPECT_EQ(message.getParameter("incline"), nullptr);
    ASSERT_NE(message.getParameter("Incline"), nullptr);
    EXPECT_EQ(message.getParameter("Incline")->getOffset(), 1);
}

TEST(MessageTest, TheBytesSentCarryEveryValueAndZerosForEmptyFields)
{
    // The dashes only hold places: field bytes replace them even while the fields are empty.
    Message message("S----G--\r", 9);
    ASSERT_EQ(add(message, "Speed", 1, 4), 0);
    ASSERT_EQ(add(message, "Incline", 6, 2), 0);
    EXPECT_EQ(sent(message), std::string("S\0\0\0\0G\0\0\r", 9));
    message.getParameter("Speed")->setValue(std::string("0350"));
    EXPECT_EQ(sent(message), std::string("S0350G\0\0\r", 9));
    message.getParameter("Incline")->setValue("12");
    EXPECT_EQ(sent(message), "S0350G12\r");
    message.clearParameters();
    EXPECT_EQ(sent(message), std::string("S\0\0\0\0G\0\0\r", 9));
}

TEST(MessageTest, AnAnswerMatchesAtTheFirstStartThatFitsAndItsFieldsAreCaptured)
{
    Message message("S\0\0\0\0\r", 6);
    ASSERT_EQ(add(message, "Speed", 1, 4), 0);
    // Starts 0 and 1 fail at the fixed "S"; start 2 leaves exactly the 6 bytes the template needs.
    const std::string received = "xyS0123\r";
    EXPECT_TRUE(message.matches(received.data(), static_cast<int>(received.size())));
    char field[5] = {};
    message.getParameter("Speed")->writeTo(field);
    EXPECT_EQ(std::string(field), "0123");

    // The first fitting start wins.
    const std::string twice = "S1111\rS2222\r";
    EXPECT_TRUE(message.matches(twice.data(), static_cast<int>(twice.size())));
    message.getParameter("Speed")->writeTo(field);
    EXPECT_EQ(std::string(field), "1111");
}

TEST(MessageTest, DataThatDoesNotFitIsNoMatchAndLeavesTheFieldsEmpty)
{
    Message message("S\0\0\0\0\r", 6);
    ASSERT_EQ(add(message, "Speed", 1, 4), 0);
    // The third text does have an "S" at position 1, but from there only 5 of the 6 bytes remain.
    for (const std::string data : {"G0123\r", "S0123\n", "xS012\r"}) {
        SCOPED_TRACE(data);
        // Filled first, so that the empty field afterwards proves that a failed match clears it.
        message.getParameter("Speed")->setValue(std::string("9999"));
        EXPECT_FALSE(message.matches(data.data(), static_cast<int>(data.size())));
        EXPECT_TRUE(message.getParameter("Speed")->isEmpty());
    }
    EXPECT_FALSE(message.matches("S0123", 5));
    EXPECT_FALSE(message.matches(nullptr, 6));
    EXPECT_FALSE(message.matches("S0123\r", -1));
}

TEST(MessageTest, AFixedRunEndsAsEqualAtAZeroByteInBoth)
{
    Message message("OK\0!", 4);
    // Comparing a fixed run stops at a zero both sides share, so the differing "?" and "!" behind
    // it go unseen. In the next line the third byte already differs.
    EXPECT_TRUE(message.matches("OK\0?", 4));
    EXPECT_FALSE(message.matches("OK?!", 4));
}

}  // namespace

}  // namespace message_test
