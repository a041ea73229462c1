#pragma once
// An array of a trivial type that starts as zeros, for the large rings of the
// live chain. It takes its memory through calloc, whose fresh pages come from
// the system already zero: a ring costs a page fault only where it is written,
// so a ring that is never filled (the monitoring's, a beat list's spare room)
// costs next to nothing, where a zero fill would touch every page at once.

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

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
