// A colour list reaches every display given in the same order, and a damaged
// entry is skipped for all of them and traced once.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/TraceLines.h"
#include "ui/common/ColorSet.h"

namespace color_set_test {

namespace {

// One call of a display's colour setter. The defaulted comparison covers all three fields, so
// whole sequences of calls can be compared with a single check.
struct Set {
    std::string display;
    std::string name;
    TColor colour;
    bool operator==(const Set&) const = default;
};

StringList listOf(std::initializer_list<const char*> entries)
{
    StringList list;
    for (const char* entry : entries)
        list.add(entry);
    return list;
}

}  // namespace

TEST(ColorSetTest, EveryValidEntryGoesToEveryDisplayInListThenDisplayOrder)
{
    struct Case {
        const char* what;
        StringList list;
        // The calls of both displays in one sequence, so the order between the displays is checked
        // as well as the order of the entries.
        std::vector<Set> expected;
        // The full trace lines awaited, each once, although two displays are given the same list.
        std::vector<std::string> traced;
    };
    // The accepted range is tried at both ends: -1 and 16777215, which is 0xFFFFFF, pass, while -2
    // and 16777216 are the first values refused on either side.
    const Case cases[] = {
        {"entries on both displays",
         listOf({"Signal=255", "Grid=65280"}),
         {{"a", "Signal", 255}, {"b", "Signal", 255}, {"a", "Grid", 65280}, {"b", "Grid", 65280}},
         {}},
        {"a later entry of the same name is set after the first, so it wins",
         listOf({"Normal=1", "Normal=2"}),
         {{"a", "Normal", 1}, {"b", "Normal", 1}, {"a", "Normal", 2}, {"b", "Normal", 2}},
         {}},
        {"-1 passes (it removes a class entry)",
         listOf({"Ventricular=-1"}),
         {{"a", "Ventricular", -1}, {"b", "Ventricular", -1}},
         {}},
        {"the largest colour passes",
         listOf({"Signal=16777215"}),
         {{"a", "Signal", 0xFFFFFF}, {"b", "Signal", 0xFFFFFF}},
         {}},
        {"a value that is not a number is skipped and traced once",
         listOf({"Signal=rojo", "Grid=1"}),
         {{"a", "Grid", 1}, {"b", "Grid", 1}},
         {"Color inválido omitido: Signal=rojo"}},
        {"values outside -1..0xFFFFFF are skipped and traced once",
         listOf({"Signal=16777216", "Grid=-2", "Point=3"}),
         {{"a", "Point", 3}, {"b", "Point", 3}},
         {"Color inválido omitido: Signal=16777216", "Color inválido omitido: Grid=-2"}},
        {"entries without a name are skipped silently",
         listOf({"=5", "sin nombre", "Signal=7"}),
         {{"a", "Signal", 7}, {"b", "Signal", 7}},
         {}},
        {"an empty list sets nothing", StringList{}, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<Set> sets;
        // Has to exist before the call whose lines it collects, and is made anew for each case so
        // that counts do not carry over.
        TraceLines trace;
        // The order of the two setters in the braces is the display order: "a" gets each entry
        // before "b". Both append to the same vector, which keeps that order visible.
        applyColorList(c.list, {[&](std::string_view name, TColor colour) {
                                    sets.push_back({"a", std::string(name), colour});
                                },
                                [&](std::string_view name, TColor colour) {
                                    sets.push_back({"b", std::string(name), colour});
                                }});
        EXPECT_EQ(sets, c.expected) << c.what;
        const std::vector<std::string> lines = trace.texts();
        // Only lines about invalid colours are counted, so other trace output does not matter.
        // This total finds surplus lines; the loop below finds missing or wrongly worded ones.
        // std::ssize is used because count_if returns a signed number.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.starts_with("Color inválido"); }),
                  std::ssize(c.traced))
            << c.what;
        for (const std::string& line : c.traced)
            EXPECT_EQ(trace.count(line), 1) << c.what << ": " << line;
    }
}

}  // namespace color_set_test
