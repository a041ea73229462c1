#pragma once
// An array of a trivial type that starts as zeros, for the large rings of the
// live chain. It takes its memory through calloc: a block the C library maps
// afresh comes from the system already zero, so memory costs a page fault only
// where it is written and the spare room of an array filled from its start (a
// beat list's) costs nothing, where a zero fill would touch every page at once.
// (glibc maps afresh a block above its mapping threshold, which rises to the
// largest block freed, up to 32 MB; calloc zeroes a smaller one itself.) A
// large array is offered as huge pages: a ring a test fills costs one fault
// per 2 MB instead of one per 4 KB.

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

#include "platform/HugePages.h"

template <typename T>
class ZeroedArray {
    static_assert(std::is_trivial_v<T>, "zero bytes must be a valid value of T");

public:
    ZeroedArray() = default;
    // Throws std::bad_alloc when the memory is not there.
    explicit ZeroedArray(std::size_t count)
        : values_(count == 0 ? nullptr : static_cast<T*>(std::calloc(count, sizeof(T)))), count_(count)
    {
        if (count != 0 && values_ == nullptr) throw std::bad_alloc();
        offerHugePages(values_.get(), count * sizeof(T));
    }

    T* data() { return values_.get(); }
    const T* data() const { return values_.get(); }
    std::size_t size() const { return count_; }

private:
    struct Free {
        void operator()(T* values) const { std::free(values); }
    };
    std::unique_ptr<T[], Free> values_;
    std::size_t count_ = 0;
};
