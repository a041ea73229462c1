#pragma once
// The number lists of the study documents as they are written: each number
// with six significant digits ("%g") followed by one blank. The texts are kept
// from one save to the next, so a list that only grew since is formatted for
// its new numbers alone; and the text, the numbers and where each number's
// text ends are kept in pieces that stay where they are as the list grows,
// so nothing is copied to grow: the save at a stage change stays short
// however long the test has run. A list that tells its edition (ListEdition)
// and still has the one it had at the last save is taken for grown without
// its kept numbers being read again; any other list is compared number by
// number, and formatted anew from its first changed number on.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/NumberText.h"

class NumberListTexts {
public:
    static constexpr std::size_t kPieceBytes = 64 * 1024;

    // pieceBytes: the size of a piece (at least a number's text).
    explicit NumberListTexts(std::size_t pieceBytes = kPieceBytes) : pieceBytes_(pieceBytes) {}

    // The text of the count numbers numberAt(0) to numberAt(count - 1) kept
    // under key, in pieces to be written one after another; valid until the
    // next call with that key. edition is the list's (0 when it keeps none).
    template <class NumberAt>
    const std::vector<std::string_view>& text(const std::string& key, int count, NumberAt numberAt,
                                              std::uint64_t edition = 0)
    {
        List& list = lists_[key];
        const std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) : 0;
        const bool onlyGrew = edition != 0 && edition == list.edition && list.numbers.size() <= wanted;
        const std::size_t kept = onlyGrew ? list.numbers.size() : sameLeadingNumbers(list.numbers, wanted, numberAt);
        list.edition = edition;
        list.numbers.resize(kept);
        list.ends.resize(kept);
        cut(list, kept > 0 ? list.ends.back() : 0);
        for (std::size_t i = kept; i < wanted; ++i) {
            const double number = numberAt(static_cast<int>(i));
            char numberText[numbertext::kFormatGChars + 1];
            char* end = numbertext::formatGInto(number, numberText);
            *end++ = ' ';
            append(list, std::string_view(numberText, static_cast<std::size_t>(end - numberText)));
            list.numbers.push_back(number);
            list.ends.push_back(list.length);
        }
        list.views.assign(list.pieces.begin(), list.pieces.end());
        return list.views;
    }

    // The pieces as one text.
    static std::string joined(const std::vector<std::string_view>& pieces);

private:
    struct List {
        std::deque<double> numbers;    // those the text shows
        std::deque<std::size_t> ends;  // where each one's text ends in the whole text
        std::vector<std::string> pieces;
        std::size_t length = 0;  // of the whole text
        std::vector<std::string_view> views;
        std::uint64_t edition = 0;  // of the list the text shows
    };

    // How many of the kept numbers are the first of the wanted ones, bit for
    // bit: 0 and -0 compare equal but are written apart.
    template <class NumberAt>
    static std::size_t sameLeadingNumbers(const std::deque<double>& numbers, std::size_t wanted, NumberAt numberAt)
    {
        const std::size_t common = std::min(numbers.size(), wanted);
        auto kept = numbers.begin();
        for (std::size_t i = 0; i < common; ++i, ++kept) {
            const double number = numberAt(static_cast<int>(i));
            if (std::memcmp(&number, &*kept, sizeof number) != 0) return i;
        }
        return common;
    }

    // Adds a number's text in the last piece, or in a new one where it does not fit.
    void append(List& list, std::string_view numberText) const;
    // Shortens the whole text to length.
    static void cut(List& list, std::size_t length);

    std::size_t pieceBytes_;
    std::unordered_map<std::string, List> lists_;
};
