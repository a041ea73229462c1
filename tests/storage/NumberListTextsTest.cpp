// The kept number-list texts of the study documents against the list formatted
// whole, through growth, changes and cuts, and the pieces a long list is kept in.

#include "storage/NumberListTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/NumberText.h"

namespace number_list_texts_test {

std::string formattedWhole(const std::vector<double>& numbers)
{
    std::string text;
    for (const double number : numbers)
        text += numbertext::formatG(number) + ' ';
    return text;
}

// Small pieces, so that every change below crosses or cuts inside them.
TEST(NumberListTextsTest, EveryTextIsTheListFormattedWhole)
{
    constexpr std::size_t kPieceBytes = 24;
    NumberListTexts texts(kPieceBytes);
    std::vector<double> numbers;
    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"first numbers",
         [&] {
             numbers = {1.5, -2, 3e-7};
         }},
        {"grown over several pieces",
         [&] {
             for (int i = 0; i < 40; ++i)
                 numbers.push_back(100.0 + 37.3 * std::sin(0.1 * i));
         }},
        {"a number in an early piece", [&] { numbers[4] = 77; }},
        {"a zero turned negative", [&] { numbers[10] = 0.0, numbers[11] = -0.0; }},
        {"the last number", [&] { numbers.back() = 1e15; }},
        {"shortened to a piece's middle", [&] { numbers.resize(9); }},
        {"grown again",
         [&] {
             numbers.insert(numbers.end(), {4, 5, 6, 7, 8, 9});
         }},
        {"nothing", [] {}},
        {"emptied", [&] { numbers.clear(); }},
        {"grown from empty",
         [&] {
             numbers = {0.125, 999999.5};
         }},
    };
    for (const auto& change : changes) {
        change.make();
        const auto& pieces = texts.text("bpm/values", static_cast<int>(numbers.size()),
                                        [&](int i) { return numbers[static_cast<std::size_t>(i)]; });
        EXPECT_EQ(NumberListTexts::joined(pieces), formattedWhole(numbers)) << change.change;
        for (const std::string_view piece : pieces)
            EXPECT_LE(piece.size(), kPieceBytes) << change.change;
    }
    // Another key keeps a text of its own.
    const std::vector<double> other = {6, 7};
    EXPECT_EQ(NumberListTexts::joined(texts.text("mets/values", 2, [&](int i) { return other[i]; })), "6 7 ");
    EXPECT_EQ(NumberListTexts::joined(texts.text("bpm/values", 2, [&](int i) { return numbers[i]; })),
              formattedWhole(numbers));
}

// A long list's text grows in new pieces and leaves the text it had where it
// was: a save never copies what earlier saves formatted.
TEST(NumberListTextsTest, ALongListGrowsWithoutMovingItsText)
{
    NumberListTexts texts;
    std::vector<double> numbers;
    const auto numberAt = [&](int i) { return numbers[static_cast<std::size_t>(i)]; };
    for (int i = 0; numbers.size() < 20000; ++i)
        numbers.push_back(0.2 + 0.353 * i);
    const std::vector<std::string_view> before = texts.text("st/times", static_cast<int>(numbers.size()), numberAt);
    ASSERT_GT(before.size(), 1U);
    for (int i = 0; i < 20000; ++i)
        numbers.push_back(numbers.back() + 0.353);
    const auto& after = texts.text("st/times", static_cast<int>(numbers.size()), numberAt);
    ASSERT_GT(after.size(), before.size());
    for (std::size_t p = 0; p + 1 < before.size(); ++p)
        EXPECT_EQ(after[p].data(), before[p].data()) << "piece " << p;
    EXPECT_EQ(after[before.size() - 1].data(), before.back().data());
    EXPECT_EQ(NumberListTexts::joined(after), formattedWhole(numbers));
}

// A list that tells the edition it had at the last call only grew since: its
// kept numbers are not read again, so a save late in a long test reads the
// numbers the stage added and no more. Without an edition, or with another,
// every kept number is compared.
TEST(NumberListTextsTest, AListOfTheSameEditionIsReadForItsNewNumbersOnly)
{
    constexpr std::uint64_t kEdition = 41;
    const struct {
        const char* what;
        std::uint64_t keptEdition;  // the edition at the first call
        std::uint64_t edition;      // at the second
        int grownBy;
        int readsExpected;  // at the second call
    } cases[] = {
        {"grown, same edition", kEdition, kEdition, 3, 3},
        {"unchanged, same edition", kEdition, kEdition, 0, 0},
        {"grown, another edition", kEdition, kEdition + 1, 3, 1003},
        {"grown, no edition", 0, 0, 3, 1003},
        {"grown, the edition newly told", 0, kEdition, 3, 1003},
    };
    for (const auto& c : cases) {
        NumberListTexts texts(64);
        std::vector<double> numbers;
        for (int i = 0; i < 1000; ++i)
            numbers.push_back(0.5 * i);
        int reads = 0;
        const auto numberAt = [&](int i) {
            ++reads;
            return numbers[static_cast<std::size_t>(i)];
        };
        texts.text("bpm/values", static_cast<int>(numbers.size()), numberAt, c.keptEdition);
        for (int i = 0; i < c.grownBy; ++i)
            numbers.push_back(-1.0 - i);
        reads = 0;
        const auto& pieces = texts.text("bpm/values", static_cast<int>(numbers.size()), numberAt, c.edition);
        EXPECT_EQ(reads, c.readsExpected) << c.what;
        EXPECT_EQ(NumberListTexts::joined(pieces), formattedWhole(numbers)) << c.what;
    }
}

}  // namespace number_list_texts_test
