#pragma once
// Tells a reader that keeps what it made of a list of numbers (the study
// document's writer keeps each list's text from one save to the next) that
// the list only grew since: the edition stays while numbers are appended, and
// every other change (a number changed, the list cut or emptied) gives the
// list an edition no list of the process has had before. A copy is a list of
// its own and starts with an edition of its own. Editions are never 0, so a
// reader can use 0 for a list that keeps none. The number's changes are the
// list's: one thread at a time, as for the list; editions are drawn from one
// counter for all threads.

#include <cstdint>

class ListEdition {
public:
    ListEdition() : number_(next()) {}
    ListEdition(const ListEdition&) : number_(next()) {}
    ListEdition& operator=(const ListEdition&)
    {
        renew();
        return *this;
    }

    // After any change but an append.
    void renew() { number_ = next(); }
    std::uint64_t number() const { return number_; }

private:
    static std::uint64_t next();

    std::uint64_t number_;
};
