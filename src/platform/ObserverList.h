#pragma once
// The observers of a subject, not owned, told in the order they were added;
// one added twice is told twice, and removing it removes every entry.
//
// An observer may add or remove observers, itself included, while it is
// being told. A notification walks the list as it was when the notification
// began, so a removal never makes it skip the next observer and an observer
// added meanwhile is told from the next notification on; an observer removed
// meanwhile is not told, as it may be gone already.

#include <algorithm>
#include <vector>

template <class Observer>
class ObserverList {
public:
    void add(Observer* observer) { observers_.push_back(observer); }
    void remove(Observer* observer) { std::erase(observers_, observer); }

    // tell(observer) for every observer, as above.
    template <class Tell>
    void notify(Tell tell)
    {
        const std::vector<Observer*> snapshot = observers_;
        for (Observer* observer : snapshot) {
            if (contains(observer)) tell(*observer);
        }
    }

private:
    bool contains(const Observer* observer) const
    {
        return std::find(observers_.begin(), observers_.end(), observer) != observers_.end();
    }

    std::vector<Observer*> observers_;
};
