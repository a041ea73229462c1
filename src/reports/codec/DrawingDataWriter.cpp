/*
 * Appends each item and its separator to one byte string; to_chars keeps the numbers independent
 * of the process locale.
 */
#include "reports/codec/DrawingDataWriter.h"

#include <algorithm>
#include <charconv>

#include "platform/Encoding.h"

namespace {

constexpr char kTextEnd = '\xA8';

}  // namespace

void DrawingDataWriter::integer(std::int64_t value)
{
    // The longest value, -9223372036854775808, takes 20 characters.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    bytes_.append(buffer, end);
    bytes_ += ' ';
}

void DrawingDataWriter::real(double value)
{
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 20).ptr;
    bytes_.append(buffer, end);
    bytes_ += ' ';
}

void DrawingDataWriter::text(std::string_view utf8)
{
    std::string cp1252 = encoding::utf8ToCp1252(utf8);
    // Done after the conversion, because in UTF-8 the byte 0xA8 can be part of another character,
    // such as "è" (C3 A8).
    std::replace(cp1252.begin(), cp1252.end(), kTextEnd, ' ');
    bytes_ += cp1252;
    bytes_ += kTextEnd;
    bytes_ += ' ';
}
