#pragma once
// The base of every observer interface kept in an ObserverList: it knows the
// lists it is on, so destroying the observer takes it off all of them and no
// subject is ever left holding it. Neither copied nor moved: a copy would be
// on lists nobody added it to.

#include <vector>

class ObserverLinks;

class ListedObserver {
public:
    ListedObserver(const ListedObserver&) = delete;
    ListedObserver& operator=(const ListedObserver&) = delete;

protected:
    ListedObserver() = default;
    ~ListedObserver();

private:
    friend class ObserverLinks;
    // Once per entry: an observer added twice to a list holds it twice.
    std::vector<ObserverLinks*> lists_;
};
