/*
 * Joins, grows and shortens a text held in pieces; append and cut change pieces and length
 * together, keeping length the sum of the piece sizes.
 */
#include "storage/NumberListTexts.h"

std::string NumberListTexts::joined(const std::vector<std::string_view>& pieces)
{
    std::string text;
    for (const std::string_view piece : pieces)
        text += piece;
    return text;
}

void NumberListTexts::append(List& list, std::string_view numberText) const
{
    if (list.pieces.empty() || list.pieces.back().size() + numberText.size() > pieceBytes_) {
        list.pieces.emplace_back().reserve(pieceBytes_);
    }
    list.pieces.back() += numberText;
    list.length += numberText.size();
}

void NumberListTexts::cut(List& list, std::size_t length)
{
    // Pieces starting at or past length go whole: of 10, 10 and 4 bytes, cutting to 10 drops the
    // last two.
    while (!list.pieces.empty() && list.length - list.pieces.back().size() >= length) {
        list.length -= list.pieces.back().size();
        list.pieces.pop_back();
    }
    if (list.pieces.empty()) return;
    std::string& last = list.pieces.back();
    last.resize(last.size() - (list.length - length));
    list.length = length;
}
