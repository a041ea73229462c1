/*
 * Moves a cursor, at_, over bytes it does not own and turns each item into a value. Numbers may
 * have several blanks before them; a text starts exactly one byte after the previous item, because
 * further blanks belong to it. A failed read gives 0 or an empty string.
 */
#include "reports/codec/DrawingDataReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/Encoding.h"

namespace {

constexpr char kTextEnd = '\xA8';

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

void DrawingDataReader::skipBlanks()
{
    while (at_ < bytes_.size() && isBlank(bytes_[at_]))
        ++at_;
}

bool DrawingDataReader::atEnd() const
{
    std::size_t at = at_;
    while (at < bytes_.size() && isBlank(bytes_[at]))
        ++at;
    return at == bytes_.size();
}

std::int64_t DrawingDataReader::integer(std::int64_t min, std::int64_t max)
{
    if (!ok_) return 0;
    skipBlanks();
    // from_chars accepts a minus sign but no plus, so a plus is stepped over here.
    if (at_ < bytes_.size() && bytes_[at_] == '+') ++at_;
    std::int64_t value = 0;
    const char* begin = bytes_.data() + at_;
    const auto [end, error] = std::from_chars(begin, bytes_.data() + bytes_.size(), value);
    if (error != std::errc() || value < min || value > max) {
        fail();
        return 0;
    }
    at_ += end - begin;
    return value;
}

double DrawingDataReader::real()
{
    if (!ok_) return 0;
    skipBlanks();
    if (at_ < bytes_.size() && bytes_[at_] == '+') ++at_;
    double value = 0;
    const char* begin = bytes_.data() + at_;
    const auto [end, error] = std::from_chars(begin, bytes_.data() + bytes_.size(), value);
    if (error != std::errc()) {
        fail();
        return 0;
    }
    at_ += end - begin;
    return value;
}

std::string DrawingDataReader::text(std::size_t maxLength)
{
    if (!ok_) return {};
    // The one blank after the previous item; the text starts right after it.
    if (at_ >= bytes_.size()) {
        fail();
        return {};
    }
    // In "7 abc¨ 9" the number leaves at_ on the first blank; this step reaches the "a", and the
    // read ends on the blank before the 9.
    ++at_;
    const std::size_t end = bytes_.find(kTextEnd, at_);
    if (end == std::string_view::npos) {
        fail();
        return {};
    }
    // Cut while still one byte to a character, so no UTF-8 sequence is split; the cursor passes
    // the whole item even so.
    const std::string_view item = bytes_.substr(at_, std::min(end - at_, maxLength));
    at_ = end + 1;
    return encoding::cp1252ToUtf8(item);
}

std::size_t DrawingDataReader::count(std::size_t bytesPerItem, std::size_t cap)
{
    const auto value = static_cast<std::size_t>(integer(0, INT32_MAX));
    if (value > cap) fail();
    require(value, bytesPerItem);
    return ok_ ? value : 0;
}

void DrawingDataReader::require(std::size_t items, std::size_t bytesPerItem)
{
    // Dividing the bytes left avoids an overflow in items times size: 10 bytes at 4 each allow 2
    // items. bytesPerItem must not be zero.
    if (ok_ && items > (bytes_.size() - at_) / bytesPerItem) fail();
}
