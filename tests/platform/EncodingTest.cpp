#include "platform/Encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace std::string_literals;
using encoding::cp1252ToUtf8;
using encoding::Unrepresentable;
using encoding::utf8ToCp1252;

namespace {

std::string allBytes()
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes.push_back(static_cast<char>(b));
    return bytes;
}

TEST(EncodingTest, EveryCp1252ByteRoundTrips)
{
    const std::string bytes = allBytes();
    const std::string utf8 = cp1252ToUtf8(bytes);
    EXPECT_EQ(utf8ToCp1252(utf8), bytes);
    EXPECT_EQ(utf8ToCp1252(utf8, Unrepresentable::CharacterReference), bytes);
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(one)), one) << "byte " << b;
    }
}

TEST(EncodingTest, KnownCharactersMapBothWays)
{
    struct Case {
        std::string cp1252;
        std::string utf8;
    };
    const Case cases[] = {
        {"A", "A"},
        {"\0"s, "\0"s},
        {"\x80", "€"},
        {"\xF1", "ñ"},
        {"\xD1", "Ñ"},
        {"\xE1\xE9\xED\xF3\xFA", "áéíóú"},
        {"\xBF\xA1", "¿¡"},
        {"\x8A", "Š"},
        {"\x96\x97", "–—"},
        {"\x9F", "Ÿ"},
        {"\xA0", "\u00A0"},
        {"\xB5", "µ"},
        {"\xFF", "ÿ"},
        // Undefined in Windows-1252: the control character of the same value.
        {"\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"},
        {"Se\xF1"
         "al de 12 derivaciones \x80",
         "Señal de 12 derivaciones €"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp1252ToUtf8(c.cp1252), c.utf8);
        EXPECT_EQ(utf8ToCp1252(c.utf8), c.cp1252);
    }
}

TEST(EncodingTest, UnrepresentableCharactersFollowThePolicy)
{
    struct Case {
        std::string utf8;
        std::string questionMark;
        std::string reference;
    };
    const Case cases[] = {
        {"→", "?", "&#8594;"},     {"a→b€", "a?b\x80", "a&#8594;b\x80"},
        {"😀", "?", "&#128512;"},   {"Ω≈", "??", "&#937;&#8776;"},
        {"\u0080", "?", "&#128;"},  // a C1 control that Windows-1252 uses for "€"
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8ToCp1252(c.utf8, Unrepresentable::QuestionMark), c.questionMark);
        EXPECT_EQ(utf8ToCp1252(c.utf8, Unrepresentable::CharacterReference), c.reference);
    }
    EXPECT_EQ(utf8ToCp1252("→"), "?") << "the default policy";
}

TEST(EncodingTest, InvalidUtf8BecomesQuestionMarks)
{
    struct Case {
        std::string utf8;
        std::string cp1252;
    };
    const Case cases[] = {
        {"\x80", "?"},         // a continuation byte alone
        {"a\xE2\x82", "a??"},  // "€" cut short at the end
        {"\xE2\x82"
         "A",
         "??A"},                       // cut short in the middle
        {"\xC0\xAF", "??"},            // overlong "/"
        {"\xE0\x80\x80", "???"},       // overlong NUL
        {"\xED\xA0\x80", "???"},       // a surrogate
        {"\xF4\x90\x80\x80", "????"},  // beyond U+10FFFF
        {"\xFF\xFE", "??"},            // never valid
        {"\xC3", "?"},                 // lead byte at the very end
        {"ok\xF1ok", "ok?ok"},         // Windows-1252 text mistaken for UTF-8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8ToCp1252(c.utf8), c.cp1252);
        EXPECT_EQ(utf8ToCp1252(c.utf8, Unrepresentable::CharacterReference), c.cp1252);
    }
}

TEST(EncodingTest, ConvertersMayBeUsedFromSeveralThreads)
{
    const std::string bytes = allBytes();
    const std::string utf8 = cp1252ToUtf8(bytes);
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                if (cp1252ToUtf8(bytes) != utf8 || utf8ToCp1252(utf8) != bytes) ++failures[t];
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
