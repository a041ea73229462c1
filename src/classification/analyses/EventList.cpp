/*
 * Looks events up by position with a range check, so both overloads share one bounds rule.
 */
#include "classification/analyses/EventList.h"

#include <utility>

TEvent* TEventList::getEvent(int i)
{
    return const_cast<TEvent*>(std::as_const(*this).getEvent(i));
}

const TEvent* TEventList::getEvent(int i) const
{
    if (i < 0 || i >= getCount()) return nullptr;
    return &events_[static_cast<std::size_t>(i)];
}
