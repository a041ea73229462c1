/*
 * Checks a list of strings whose entries can also be read as "name=value" pairs. The small helpers
 * build a list through add() and copy it out through its iterators, so a test can compare the
 * whole content at once. The index tests come first, then those that look up or change entries by
 * name. Failing calls are compared with a copy taken beforehand, to show that they leave the list
 * as it was.
 */
#include "platform/StringList.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/Exception.h"

namespace string_list_test {

namespace {

StringList listOf(std::initializer_list<std::string> entries)
{
    StringList list;
    for (const std::string& entry : entries)
        list.add(entry);
    return list;
}

std::vector<std::string> entriesOf(const StringList& list)
{
    return {list.begin(), list.end()};
}

TEST(StringListTest, EntriesKeepTheirOrderThroughAddSetAndRemove)
{
    StringList list;
    EXPECT_TRUE(list.empty());
    list.add("one");
    list.add("");
    list.add("three");
    // The repeated "one" shows that duplicates are kept. Removing index 0 later takes away the
    // first of them alone, leaving "two", "three", "one".
    list.add("one");
    EXPECT_EQ(list.count(), 4u);
    EXPECT_EQ(list.entry(1), "");
    list.setEntry(1, "two");
    list.remove(0);
    EXPECT_EQ(entriesOf(list), (std::vector<std::string>{"two", "three", "one"}));
    list.remove(2);
    EXPECT_EQ(entriesOf(list), (std::vector<std::string>{"two", "three"}));
    list.clear();
    EXPECT_EQ(list.count(), 0u);
}

TEST(StringListTest, AnIndexOutsideTheListThrowsAndChangesNothing)
{
    StringList list = listOf({"a=1", "b"});
    const StringList before = list;
    // Runs one call and compares the exception's text. ADD_FAILURE is reached only if the call
    // returns, so a missing check cannot pass unnoticed.
    const auto expectOutOfRange = [](const auto& operation, const std::string& text) {
        try {
            operation();
            ADD_FAILURE() << "no exception for " << text;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), text);
        }
    };
    // The list has two entries, so 2 equals the count and is the first index outside it.
    expectOutOfRange([&] { list.entry(2); }, "Índice de lista fuera de rango (2)");
    expectOutOfRange([&] { list.setEntry(2, "x"); }, "Índice de lista fuera de rango (2)");
    expectOutOfRange([&] { list.remove(5); }, "Índice de lista fuera de rango (5)");
    expectOutOfRange([&] { list.name(2); }, "Índice de lista fuera de rango (2)");
    // Minus one converts to the largest std::size_t. The message is expected to show that unsigned
    // number, not "-1".
    expectOutOfRange([&] { list.valueFromIndex(static_cast<std::size_t>(-1)); },
                     "Índice de lista fuera de rango (" + std::to_string(static_cast<std::size_t>(-1)) + ")");
    expectOutOfRange([] { StringList().remove(0); }, "Índice de lista fuera de rango (0)");
    EXPECT_EQ(list, before);
}

TEST(StringListTest, ACopyIsIndependentOfItsSource)
{
    StringList source = listOf({"Signal=0", "Grid=11184810"});
    StringList copy = source;
    EXPECT_EQ(copy, source);
    // Both sides change after the copy, so storage shared in either direction would show up in the
    // comparisons below.
    source.setValue("Grid", "1");
    source.add("extra");
    copy.setValue("Signal", "255");
    EXPECT_EQ(entriesOf(source), (std::vector<std::string>{"Signal=0", "Grid=1", "extra"}));
    EXPECT_EQ(entriesOf(copy), (std::vector<std::string>{"Signal=255", "Grid=11184810"}));
    copy = source;
    EXPECT_EQ(copy, source);
}

TEST(StringListTest, AnEntrysNameIsItsTextBeforeTheFirstEquals)
{
    const StringList list =
        listOf({"Grid=11184810", "plain", "=no name", "a=b=c", "empty=", "Supra ventricular=32896"});
    struct Case {
        const char* name;
        const char* value;
    };
    // Expected results stand in the same order as the entries. "a=b=c" splits at its first "=",
    // into "a" and "b=c". "plain" has no "=", so both its name and its value are empty, although
    // the entry itself is not.
    const Case cases[] = {{"Grid", "11184810"}, {"", ""},      {"", "no name"},
                          {"a", "b=c"},         {"empty", ""}, {"Supra ventricular", "32896"}};
    // Must stop the test on a mismatch, because the loop uses one index for both the list and the
    // array.
    ASSERT_EQ(list.count(), std::size(cases));
    for (std::size_t i = 0; i < list.count(); ++i) {
        SCOPED_TRACE(list.entry(i));
        EXPECT_EQ(list.name(i), cases[i].name);
        EXPECT_EQ(list.valueFromIndex(i), cases[i].value);
    }
}

TEST(StringListTest, ValuesAreFoundByNameIgnoringTheCaseOfAToZ)
{
    const StringList list =
        listOf({"plain", "Grid=11184810", "grid=1", "a=b=c", "=unnamed", "Supra ventricular=32896", "Ñandú=7"});
    struct Case {
        const char* name;
        const char* value;
    };
    // An empty result covers both a missing name and an empty value, so value() alone cannot tell
    // them apart. The empty name finds "=unnamed" and passes over "plain", which has no name at
    // all.
    const Case cases[] = {
        {"Grid", "11184810"},  // the first entry of the name wins
        {"GRID", "11184810"}, {"gRiD", "11184810"}, {"SUPRA VENTRICULAR", "32896"},
        {"a", "b=c"},         {"a=b", ""},          {"plain", ""},  // an entry without "=" has no name
        {"", "unnamed"},      {"missing", ""},      {"Ñandú", "7"},
        {"ÑANDÚ", ""},  // only A to Z fold: "Ú" is not "ú"
        {"ñandú", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list.value(c.name), c.value);
    }
}

TEST(StringListTest, SettingAValueChangesTheFirstEntryOfItsNameOrAppendsOne)
{
    StringList list = listOf({"plain", "Grid=1", "Signal=0", "GRID=2"});
    // The whole entry is rewritten, so "Grid=1" becomes "grid=3" with the caller's spelling, at
    // the same position. The later "GRID=2" stays untouched.
    list.setValue("grid", "3");
    list.setValue("Background", "16777215");
    list.setValue("plain", "4");  // "plain" has no name: a new entry
    EXPECT_EQ(entriesOf(list),
              (std::vector<std::string>{"plain", "grid=3", "Signal=0", "GRID=2", "Background=16777215", "plain=4"}));

    // An empty value removes the first entry of the name only; a missing name changes nothing.
    list.setValue("GRID", "");
    list.setValue("missing", "");
    EXPECT_EQ(entriesOf(list),
              (std::vector<std::string>{"plain", "Signal=0", "GRID=2", "Background=16777215", "plain=4"}));
    // With "grid=3" gone, the lookup reaches the duplicate behind it. Clearing a name once may
    // therefore uncover an older value, and the second call below is needed to remove that too.
    EXPECT_EQ(list.value("grid"), "2");
    list.setValue("Grid", "");
    EXPECT_EQ(list.value("grid"), "");

    // A value may hold "=", a name may not: it could never be found again.
    list.setValue("Signal", "a=b");
    EXPECT_EQ(list.value("signal"), "a=b");
    const StringList before = list;
    try {
        // The name is checked before anything is changed, which the comparison with the earlier
        // copy confirms.
        list.setValue("Signal=x", "1");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Nombre de entrada inválido: contiene '='");
    }
    EXPECT_EQ(list, before);
}

}  // namespace

}  // namespace string_list_test
