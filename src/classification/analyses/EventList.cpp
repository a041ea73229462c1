#include "classification/analyses/EventList.h"

TEvent* TEventList::getEvent(int i)
{
    if (i < 0 || i >= getCount()) return nullptr;
    return &events_[static_cast<std::size_t>(i)];
}
