#pragma once
// The base of the study's family of named results: single values, value
// arrays, events, event lists and trends. A result carries a tag and its own
// copy of its name; the kind code tells the family member apart where results
// are stored or written by kind. Copies keep the tag and copy the name.
// Nothing here throws beyond allocation.

#include <string>

class TResult {
public:
    // Kind codes, as stored and written.
    static constexpr int kValueKind = 0;
    static constexpr int kValueArrayKind = 1;
    static constexpr int kEventKind = 2;
    static constexpr int kEventListKind = 3;
    static constexpr int kTrendKind = 4;

    virtual ~TResult() = default;

    int getKind() const { return kind_; }
    int getTag() const { return tag_; }
    const char* getName() const { return name_.c_str(); }

protected:
    // A null name is the empty name.
    TResult(int tag, int kind, const char* name) : tag_(tag), kind_(kind), name_(name != nullptr ? name : "") {}
    TResult(const TResult&) = default;
    TResult& operator=(const TResult&) = default;

private:
    int tag_;
    int kind_;
    std::string name_;
};
