#pragma once
// The number lists of the study documents as they are written: each number
// with six significant digits ("%g") followed by one blank. The texts are kept
// from one save to the next, so a list that only grew since is formatted for
// its new numbers alone: the save at a stage change stays short however long
// the test has run. A list changed elsewhere is formatted anew from its first
// changed number on.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/NumberText.h"

class NumberListTexts {
public:
    // The text of the count numbers numberAt(0) to numberAt(count - 1) kept
    // under key; valid until the next call with that key.
    template <class NumberAt>
    std::string_view text(const std::string& key, int count, NumberAt numberAt)
    {
        List& list = lists_[key];
        const std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) : 0;
        const std::size_t kept = sameLeadingNumbers(list.numbers, wanted, numberAt);
        list.numbers.resize(kept);
        list.ends.resize(kept);
        list.text.resize(kept > 0 ? list.ends.back() : 0);
        for (std::size_t i = kept; i < wanted; ++i) {
            const double number = numberAt(static_cast<int>(i));
            list.text += numbertext::formatG(number);
            list.text += ' ';
            list.numbers.push_back(number);
            list.ends.push_back(list.text.size());
        }
        return list.text;
    }

private:
    struct List {
        std::vector<double> numbers;    // those the text shows
        std::vector<std::size_t> ends;  // where each one's text ends
        std::string text;
    };

    // How many of the kept numbers are the first of the wanted ones, bit for
    // bit: 0 and -0 compare equal but are written apart.
    template <class NumberAt>
    static std::size_t sameLeadingNumbers(const std::vector<double>& numbers, std::size_t wanted, NumberAt numberAt)
    {
        const std::size_t common = std::min(numbers.size(), wanted);
        for (std::size_t i = 0; i < common; ++i) {
            const double number = numberAt(static_cast<int>(i));
            if (std::memcmp(&number, &numbers[i], sizeof number) != 0) return i;
        }
        return common;
    }

    std::unordered_map<std::string, List> lists_;
};
