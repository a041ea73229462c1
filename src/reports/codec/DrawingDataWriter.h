#pragma once
// Writes the drawing-data text of a report object: Windows-1252 bytes, each
// item followed by exactly one blank, the last included; numbers in the C
// locale, doubles as "%.20g" writes them (10 -> "10", 0.1 ->
// "0.10000000000000000555"); Booleans "0"/"1"; a text item is its
// characters, the byte 0xA8, a blank.

#include <cstdint>
#include <string>
#include <string_view>

class DrawingDataWriter {
public:
    void integer(std::int64_t value);
    void boolean(bool value) { integer(value ? 1 : 0); }
    void real(double value);
    // A UTF-8 text; a 0xA8 in it ("¨") would end the item early, so it is written as a blank.
    void text(std::string_view utf8);

    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};
