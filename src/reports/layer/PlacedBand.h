#pragma once
// One evaluated instance of a band: its items relative to the band's top and
// its height, ready to be placed on an output page or split between lines.

#include <optional>
#include <utility>
#include <vector>

#include "reports/layer/PreparedReport.h"

class ReportBand;

struct PlacedBand {
    const ReportBand* band = nullptr;
    double height = 0;
    std::vector<PreparedItem> items;
    // Per item, the tops and bottoms of its lines relative to the item (texts and
    // documents break between them); empty for items that are never split.
    std::vector<std::vector<std::pair<double, double>>> lines;

    // Adds the items of an instance of the same height range beside these.
    void addBeside(PlacedBand other);

    // Cuts the instance at most `room` below its top, between lines; the part
    // below the cut is returned and this keeps the part above. Nothing when no
    // line ends above the room.
    std::optional<PlacedBand> splitAt(double room);
};
