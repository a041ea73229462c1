/*
 * An observer being destroyed has each list in lists_ forget it.
 */
#include "platform/ListedObserver.h"

#include "platform/ObserverList.h"

ListedObserver::~ListedObserver()
{
    for (ObserverLinks* list : lists_)
        list->forget(this);
}
