/*
 * Checks that a list of events keeps its own copies in the order of appending and gives null for
 * an index it does not hold.
 */
#include "classification/analyses/EventList.h"

#include <gtest/gtest.h>

namespace event_list_test {

TEST(EventListTest, HoldsCopiesInOrderOfAppending)
{
    TEventList list(7, "Eventos de par");
    EXPECT_EQ(list.getKind(), TResult::kEventListKind);
    EXPECT_EQ(list.getTag(), 7);
    EXPECT_STREQ(list.getName(), "Eventos de par");
    EXPECT_EQ(list.getCount(), 0);

    {
        TEvent event(7, "Eventos de par");
        event.set(10.0, 1.5, 2.0);
        list.addEvent(event);
        // Reusing one event object makes the copying visible: a list that kept a reference would
        // read 20.0 at index 0 too.
        event.set(20.0, 3.0, 2.0);
        list.addEvent(event);
    }  // the list keeps its own copies
    ASSERT_EQ(list.getCount(), 2);
    const TEvent* second = list.getEvent(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getTag(), 7);
    EXPECT_STREQ(second->getName(), "Eventos de par");
    EXPECT_EQ(second->getTimestamp(), 20.0);
    EXPECT_EQ(list.getEvent(0)->getTimestamp(), 10.0);
    EXPECT_EQ(list.getEvent(0)->getDuration(), 1.5);
    EXPECT_EQ(list.getEvent(0)->getValue(), 2.0);

    list.clear();
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_EQ(list.getEvent(0), nullptr);
}

TEST(EventListTest, AnIndexOutsideTheListGivesNull)
{
    TEventList list(0, "Pausas");
    TEvent event(0, "Pausas");
    list.addEvent(event);
    list.addEvent(event);
    // Two events make 0 and 1 the valid indexes, so 2 is the first past the end; -2147483647 - 1
    // spells the smallest int without overflowing a literal.
    for (int index : {-1, 2, 3, -2147483647 - 1, 2147483647})
        EXPECT_EQ(list.getEvent(index), nullptr) << index;
    EXPECT_NE(list.getEvent(0), nullptr);
    EXPECT_NE(list.getEvent(1), nullptr);
}

}  // namespace event_list_test
