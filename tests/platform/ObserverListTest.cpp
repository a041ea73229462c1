// The observer list: order and duplicates, and an observer that adds or
// removes observers while it is being told.

#include "platform/ObserverList.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace observer_list_test {

namespace {

struct Named {
    char name;
};

// Observers named by one letter; each telling appends its letter to the log.
class ObserverListTest : public ::testing::Test {
protected:
    void addAll(const std::string& names)
    {
        for (const char name : names)
            list.add(&observers[name]);
    }
    std::string notifyOnce()
    {
        std::string log;
        list.notify([&](Named& observer) {
            log += observer.name;
            if (whileTold) whileTold(observer);
        });
        return log;
    }

    std::map<char, Named> observers{{'a', {'a'}}, {'b', {'b'}}, {'c', {'c'}}, {'d', {'d'}}};
    ObserverList<Named> list;
    std::function<void(Named&)> whileTold;
};

TEST_F(ObserverListTest, TellsInTheOrderAddedAndRemovesEveryEntry)
{
    EXPECT_EQ(notifyOnce(), "");
    addAll("aba");
    EXPECT_EQ(notifyOnce(), "aba");
    list.remove(&observers['a']);
    EXPECT_EQ(notifyOnce(), "b");
    list.remove(&observers['c']);  // not in the list
    EXPECT_EQ(notifyOnce(), "b");
}

TEST_F(ObserverListTest, AnObserverMayChangeTheListWhileItIsTold)
{
    enum class Change { add, remove };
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list = {};
        addAll(c.added);
        bool changed = false;
        whileTold = [&](Named& observer) {
            if (observer.name != c.actor || changed) return;
            changed = true;
            if (c.change == Change::add)
                list.add(&observers[c.target]);
            else
                list.remove(&observers[c.target]);
        };
        EXPECT_EQ(notifyOnce(), c.first);
        EXPECT_EQ(notifyOnce(), c.next);
    }
}

}  // namespace

}  // namespace observer_list_test
