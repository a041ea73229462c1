#pragma once
// The observers of a subject, not owned, told in the order they were added;
// one added twice is told twice, and removing it removes every entry.
//
// An observer may add or remove observers, itself included, while it is
// being told. A notification walks the list as it was when the notification
// began, so a removal never makes it skip the next observer and an observer
// added meanwhile is told from the next notification on; an observer removed
// meanwhile is not told, as it may be gone already.
//
// The link goes both ways (the observers derive from ListedObserver), so
// neither side has to outlive the other: an observer that is destroyed leaves
// every list it is on, also while it is being told, and a list destroyed with
// its subject leaves its observers. Nobody removes an observer only because
// it or its subject is about to go. An observer leaves as the last part of
// its destruction, though: one whose own destruction can make a subject
// notify removes itself first. A list is neither copied nor moved, as its
// subject's copy would tell observers that never asked to watch it.
//
// Nothing is locked: a subject and its observers are used on one thread at a
// time, one that is destroyed included.

#include <vector>

#include "platform/ListedObserver.h"

// What every ObserverList keeps, whatever its observers' interface.
class ObserverLinks {
public:
    ObserverLinks() = default;
    ~ObserverLinks();
    ObserverLinks(const ObserverLinks&) = delete;
    ObserverLinks& operator=(const ObserverLinks&) = delete;

    void add(ListedObserver* observer);
    void remove(ListedObserver* observer);
    bool contains(const ListedObserver* observer) const;
    const std::vector<ListedObserver*>& observers() const { return observers_; }

private:
    friend class ListedObserver;
    // An observer being destroyed: off the list, without touching it.
    void forget(const ListedObserver* observer);

    std::vector<ListedObserver*> observers_;
};

template <class Observer>
class ObserverList {
public:
    void add(Observer* observer) { links_.add(observer); }
    void remove(Observer* observer) { links_.remove(observer); }

    // tell(observer) for every observer, as above.
    template <class Tell>
    void notify(Tell tell)
    {
        const std::vector<ListedObserver*> snapshot = links_.observers();
        for (ListedObserver* observer : snapshot) {
            if (links_.contains(observer)) tell(static_cast<Observer&>(*observer));
        }
    }

private:
    ObserverLinks links_;
};
