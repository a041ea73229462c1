/*
 * Keeps the two directions of each link in step: adding, removing or destroying on this side also
 * updates the observer's own lists_. Only forget leaves that other side alone.
 */
#include "platform/ObserverList.h"

#include <algorithm>

ObserverLinks::~ObserverLinks()
{
    for (ListedObserver* observer : observers_)
        std::erase(observer->lists_, this);
}

void ObserverLinks::add(ListedObserver* observer)
{
    // Added twice, an observer gets two entries on both sides.
    observers_.push_back(observer);
    observer->lists_.push_back(this);
}

void ObserverLinks::remove(ListedObserver* observer)
{
    // One that is not listed may be gone already: it is not touched.
    if (std::erase(observers_, observer) > 0) std::erase(observer->lists_, this);
}

bool ObserverLinks::contains(const ListedObserver* observer) const
{
    return std::find(observers_.begin(), observers_.end(), observer) != observers_.end();
}

void ObserverLinks::forget(const ListedObserver* observer)
{
    std::erase(observers_, observer);
}
