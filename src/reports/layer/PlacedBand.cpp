/*
 * Cuts an evaluated band in two at a height where its items can part, and joins instances side by
 * side. splitAt() first lowers the cut until it crosses nothing unbreakable, then deals each item
 * to the upper part, the lower part or both. items and lines run in parallel by index, so whatever
 * is added to one needs its entry in the other.
 */
#include "reports/layer/PlacedBand.h"

#include <algorithm>

namespace {

constexpr double kEpsilon = 1e-6;

bool breaksAnywhere(const PreparedItem& item)
{
    return std::holds_alternative<PreparedShape>(item.content) || std::holds_alternative<PreparedRule>(item.content);
}

}  // namespace

void PlacedBand::addBeside(PlacedBand other)
{
    height = std::max(height, other.height);
    for (std::size_t i = 0; i < other.items.size(); ++i) {
        items.push_back(std::move(other.items[i]));
        lines.push_back(std::move(other.lines[i]));
    }
}

std::optional<PlacedBand> PlacedBand::splitAt(double room)
{
    // Lower the cut until no item that cannot break there crosses it.
    double cut = room;
    for (bool moved = true; moved && cut > 0;) {
        moved = false;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const QRectF& rect = items[i].rect;
            if (rect.top() >= cut - kEpsilon || rect.bottom() <= cut + kEpsilon || breaksAnywhere(items[i])) continue;
            double at = rect.top();  // pictures and views move whole
            if (!lines[i].empty()) {
                const auto next = std::find_if(lines[i].begin(), lines[i].end(), [&](const auto& line) {
                    return rect.top() + line.second > cut + kEpsilon;
                });
                if (next == lines[i].end()) continue;  // its lines all fit above the cut
                // When not even the first line fits, the cut goes to the item's top and the item
                // moves whole.
                if (next != lines[i].begin()) at = rect.top() + next->first;
            }
            if (at < cut - kEpsilon) {
                cut = at;
                moved = true;
            }
        }
    }
    // Nothing was moved out of items yet, so the instance is still whole for the caller.
    if (cut <= kEpsilon) return std::nullopt;

    PlacedBand rest{band, height - cut, {}, {}};
    PlacedBand kept{band, cut, {}, {}};
    for (std::size_t i = 0; i < items.size(); ++i) {
        PreparedItem& item = items[i];
        if (item.rect.bottom() <= cut + kEpsilon) {
            kept.items.push_back(std::move(item));
            kept.lines.push_back(std::move(lines[i]));
            continue;
        }
        if (item.rect.top() >= cut - kEpsilon) {
            item.rect.translate(0, -cut);
            rest.items.push_back(std::move(item));
            rest.lines.push_back(std::move(lines[i]));
            continue;
        }
        // Crosses the cut: the lines above stay, those below go on with the rest.
        const double inside = cut - item.rect.top();
        PreparedItem lower = item;
        lower.rect = QRectF(item.rect.left(), 0, item.rect.width(), item.rect.bottom() - cut);
        // Only after the lower height was taken from the old bottom, which this changes.
        item.rect.setHeight(inside);
        std::vector<std::pair<double, double>> upperLines, lowerLines;
        // Lines below the cut are counted from the new top, so the rest can be split again: 80-120
        // cut at 80 becomes 0-40.
        for (const auto& [top, bottom] : lines[i]) {
            if (bottom <= inside + kEpsilon)
                upperLines.emplace_back(top, bottom);
            else
                lowerLines.emplace_back(top - inside, bottom - inside);
        }
        if (auto* text = std::get_if<PreparedText>(&item.content)) {
            PreparedText& lowerText = std::get<PreparedText>(lower.content);
            std::erase_if(text->lines, [&](const PlacedLine& line) { return line.topLeft.y() >= inside - kEpsilon; });
            std::erase_if(lowerText.lines,
                          [&](const PlacedLine& line) { return line.topLeft.y() < inside - kEpsilon; });
            for (PlacedLine& line : lowerText.lines)
                line.topLeft.ry() -= inside;
        } else if (auto* document = std::get_if<PreparedRichText>(&lower.content)) {
            // Both parts share one document; the offset adds up over repeated splits, 300 and then
            // 250 giving 550.
            document->offset += inside;
        }
        // A frame is drawn around each part; the fill too.
        kept.items.push_back(std::move(item));
        kept.lines.push_back(std::move(upperLines));
        rest.items.push_back(std::move(lower));
        rest.lines.push_back(std::move(lowerLines));
    }
    *this = std::move(kept);
    return rest;
}
