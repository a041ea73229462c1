// The observer list: order and duplicates, an observer that adds, removes or
// destroys observers while it is being told, and observers and lists that go
// in either order.

#include "platform/ObserverList.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <type_traits>

namespace observer_list_test {

namespace {

struct Named : ListedObserver {
    explicit Named(char n) : name(n) {}
    char name;
};

static_assert(!std::is_copy_constructible_v<Named> && !std::is_move_constructible_v<Named>);
static_assert(!std::is_copy_assignable_v<Named> && !std::is_move_assignable_v<Named>);
static_assert(!std::is_copy_constructible_v<ObserverList<Named>> && !std::is_move_constructible_v<ObserverList<Named>>);
static_assert(!std::is_copy_assignable_v<ObserverList<Named>> && !std::is_move_assignable_v<ObserverList<Named>>);

// Observers named by one letter; each telling appends its letter to the log.
// An observer destroyed keeps its storage, so a list that still told it would
// log its letter rather than crash.
class ObserverListTest : public ::testing::Test {
protected:
    ObserverListTest() { resetObservers(); }

    void resetObservers()
    {
        for (const char name : std::string("abcd"))
            observers[name].emplace(name);
    }
    Named* observer(char name) { return &*observers[name]; }
    void destroy(char name) { observers[name].reset(); }
    void addAll(const std::string& names)
    {
        for (const char name : names)
            list->add(observer(name));
    }
    std::string notifyOnce()
    {
        std::string log;
        list->notify([&](Named& told) {
            log += told.name;
            if (whileTold) whileTold(told);
        });
        return log;
    }

    std::map<char, std::optional<Named>> observers;
    std::optional<ObserverList<Named>> list{std::in_place};
    std::function<void(Named&)> whileTold;
};

TEST_F(ObserverListTest, TellsInTheOrderAddedAndRemovesEveryEntry)
{
    EXPECT_EQ(notifyOnce(), "");
    addAll("aba");
    EXPECT_EQ(notifyOnce(), "aba");
    list->remove(observer('a'));
    EXPECT_EQ(notifyOnce(), "b");
    list->remove(observer('c'));  // not in the list
    EXPECT_EQ(notifyOnce(), "b");
}

TEST_F(ObserverListTest, AnObserverDestroyedIsNeverToldAgain)
{
    addAll("abca");
    destroy('a');
    EXPECT_EQ(notifyOnce(), "bc");
    destroy('c');
    EXPECT_EQ(notifyOnce(), "b");
    // Its old address holds a new observer, which nobody added.
    observers['a'].emplace('A');
    EXPECT_EQ(notifyOnce(), "b");
}

TEST_F(ObserverListTest, AnObserverMayChangeTheListWhileItIsTold)
{
    enum class Change { add, remove, destroy };
    struct Case {
        const char* what;
        std::string added;
        char actor;  // changes the list the first time it is told
        Change change;
        char target;
        std::string first;  // told in the notification that changes the list
        std::string next;
    };
    const Case cases[] = {
        {"removes itself", "abc", 'a', Change::remove, 'a', "abc", "bc"},
        {"removes itself, added twice", "aba", 'a', Change::remove, 'a', "ab", "b"},
        {"removes a later one", "abc", 'a', Change::remove, 'c', "ab", "ab"},
        {"removes the next one", "abc", 'a', Change::remove, 'b', "ac", "ac"},
        {"removes an earlier one", "abc", 'c', Change::remove, 'a', "abc", "bc"},
        {"adds another", "abc", 'a', Change::add, 'd', "abc", "abcd"},
        {"adds itself", "ab", 'b', Change::add, 'b', "ab", "abb"},
        {"destroys the next one", "abc", 'a', Change::destroy, 'b', "ac", "ac"},
        {"destroys one added twice", "abcb", 'a', Change::destroy, 'b', "ac", "ac"},
        {"destroys an earlier one", "abc", 'c', Change::destroy, 'a', "abc", "bc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list.emplace();
        resetObservers();
        addAll(c.added);
        bool changed = false;
        whileTold = [&](Named& told) {
            if (told.name != c.actor || changed) return;
            changed = true;
            if (c.change == Change::add)
                list->add(observer(c.target));
            else if (c.change == Change::remove)
                list->remove(observer(c.target));
            else
                destroy(c.target);
        };
        EXPECT_EQ(notifyOnce(), c.first);
        EXPECT_EQ(notifyOnce(), c.next);
    }
}

// Made on the heap, so that a sanitizer sees any later touch of it.
TEST_F(ObserverListTest, AnObserverMayDeleteItselfWhileItIsTold)
{
    auto* self = new Named('s');
    addAll("a");
    list->add(self);
    addAll("b");
    whileTold = [&](Named& told) {
        if (&told == self) delete self;
    };
    EXPECT_EQ(notifyOnce(), "asb");
    EXPECT_EQ(notifyOnce(), "ab");
}

TEST_F(ObserverListTest, ListsAndObserversMayGoInEitherOrder)
{
    ObserverList<Named> other;
    addAll("ab");
    other.add(observer('a'));
    other.add(observer('b'));
    list.reset();    // leaves a and b on the other list
    destroy('a');    // must not reach the list that is gone
    list.emplace();  // a new list, perhaps where the old one was
    addAll("bc");
    destroy('b');  // leaves both lists
    EXPECT_EQ(notifyOnce(), "c");
    std::string log;
    other.notify([&](Named& told) { log += told.name; });
    EXPECT_EQ(log, "");
}

}  // namespace

}  // namespace observer_list_test
