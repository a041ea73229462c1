#pragma once
// Reads a drawing-data text (see DrawingDataWriter) item by item. Every read
// checks what it reads: a number must be one, a text item must end with its
// 0xA8, a count must be sane and fit in the text that remains. The first
// failure makes the reader fail; every later read then fails too, so a
// caller reads all its fields and asks ok() once.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class DrawingDataReader {
public:
    explicit DrawingDataReader(std::string_view bytes) : bytes_(bytes) {}

    std::int64_t integer(std::int64_t min, std::int64_t max);
    int integer() { return static_cast<int>(integer(INT32_MIN, INT32_MAX)); }
    std::int16_t sample() { return static_cast<std::int16_t>(integer(INT16_MIN, INT16_MAX)); }
    bool boolean() { return integer(0, 1) != 0; }
    double real();
    // The item as UTF-8, cut to maxLength characters.
    std::string text(std::size_t maxLength);
    // The count of an array whose items take at least bytesPerItem bytes each, at most cap.
    std::size_t count(std::size_t bytesPerItem, std::size_t cap);
    // Fails unless that many items of at least bytesPerItem bytes each fit in the text that remains.
    void require(std::size_t items, std::size_t bytesPerItem);

    bool ok() const { return ok_; }
    bool atEnd() const;

private:
    void skipBlanks();
    void fail() { ok_ = false; }

    std::string_view bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};
