#include "platform/Encoding.h"

#include <gtest/gtest.h>

#include <iconv.h>
#include <sys/resource.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"

namespace encoding_test {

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

std::string utf8Of(std::uint32_t codePoint)
{
    std::string out;
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
    return out;
}

bool isUndefinedInCp1252(std::uint32_t value)
{
    return value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D;
}

// glibc's iconv, the reference the conversions must agree with.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) ADD_FAILURE() << "iconv cannot convert " << from << " to " << to;
    }
    ~Iconv()
    {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // nullopt when iconv refuses the text.
    std::optional<std::string> operator()(std::string in) const
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buffer[16];
        char* inPtr = in.data();
        std::size_t inLeft = in.size();
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
        return std::string(buffer, outPtr);
    }

private:
    iconv_t cd_;
};

// First in this file on purpose: iconv loads its code-page module from disk at its first use in a
// process, and only a process that has converted nothing yet shows what that first use does when
// no file can be opened (a process out of file descriptors). The trace log must still write then.
TEST(EncodingTest, ConvertsWithoutOpeningAnyFile)
{
    const int code = runInChild([] {
        const rlimit noFiles{0, 0};
        if (::setrlimit(RLIMIT_NOFILE, &noFiles) != 0) return 2;
        const bool right = utf8ToCp1252("más ñ € →") == "m\xE1s \xF1 \x80 ?" && cp1252ToUtf8("m\xE1s \x80") == "más €";
        return right ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << "1: wrong text, 2: the limit could not be set, 125: a conversion threw";
}

TEST(EncodingTest, EveryByteConvertsBothWaysAsGlibcIconvDoes)
{
    for (const char* codePage : {"WINDOWS-1252", "CP1252"}) {
        SCOPED_TRACE(codePage);
        const Iconv toUtf8("UTF-8", codePage);
        const Iconv fromUtf8(codePage, "UTF-8");
        for (int b = 0; b < 256; ++b) {
            const std::string byte(1, static_cast<char>(b));
            std::optional<std::string> utf8 = toUtf8(byte);
            // iconv refuses exactly the five undefined bytes; they stand for the control characters of their value.
            EXPECT_EQ(!utf8, isUndefinedInCp1252(b)) << "byte " << b;
            if (!utf8) utf8 = utf8Of(b);
            EXPECT_EQ(cp1252ToUtf8(byte), *utf8) << "byte " << b;
            EXPECT_EQ(fromUtf8(*utf8).value_or(byte), byte) << "byte " << b;
            EXPECT_EQ(utf8ToCp1252(*utf8), byte) << "byte " << b;
            EXPECT_EQ(utf8ToCp1252(*utf8, Unrepresentable::CharacterReference), byte) << "byte " << b;
        }
    }
}

TEST(EncodingTest, EveryCharacterIsWrittenAsGlibcIconvDoesOrByThePolicy)
{
    const Iconv fromUtf8("CP1252", "UTF-8");
    std::vector<std::uint32_t> wrong;
    for (std::uint32_t codePoint = 0; codePoint <= 0x10FFFF; ++codePoint) {
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF) continue;
        const std::string utf8 = utf8Of(codePoint);
        const std::optional<std::string> byIconv = fromUtf8(utf8);
        // What the code page lacks follows the policy. That includes the language tags
        // U+E0000..U+E007F, which iconv drops without a word: an XML document keeps them.
        std::string questionMark = "?";
        std::string reference = "&#" + std::to_string(codePoint) + ";";
        if (byIconv && byIconv->size() == 1) {
            questionMark = reference = *byIconv;
        } else if (isUndefinedInCp1252(codePoint)) {
            questionMark = reference = std::string(1, static_cast<char>(codePoint));
        }
        if (utf8ToCp1252(utf8) != questionMark || utf8ToCp1252(utf8, Unrepresentable::CharacterReference) != reference)
            wrong.push_back(codePoint);
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " characters differ, the first U+" << std::hex << wrong.front();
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

// ASCII runs are copied in blocks: a character beyond ASCII, or an invalid
// byte, anywhere in or after a long run converts as it does alone.
TEST(EncodingTest, LongTextsConvertAsTheirCharactersDo)
{
    for (std::size_t before = 0; before < 20; ++before) {
        for (std::size_t after = 0; after < 20; ++after) {
            const std::string left = std::string(before, '7') + "<v>";
            const std::string right = "</v>" + std::string(after, ' ');
            const std::string utf8 = left + "ñ" + right + "€" + left;
            const std::string cp1252 = left + "\xF1" + right + "\x80" + left;
            EXPECT_EQ(utf8ToCp1252(utf8), cp1252) << before << " " << after;
            EXPECT_EQ(utf8ToCp1252(utf8 + "\xF1" + right), cp1252 + "?" + right) << before << " " << after;
            EXPECT_EQ(cp1252ToUtf8(cp1252), utf8) << before << " " << after;
        }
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

}  // namespace encoding_test
