/*
 * Finds the drawing colour of a class and remembers it by class id for the life of the object.
 * Lookups by id therefore do not follow later edits of the classification or table, while lookups
 * by class object read the table each time.
 */
#include "displays/BeatColours.h"

#include <algorithm>
#include <optional>

#include "classification/classes/BeatClass.h"
#include "classification/classes/BeatClassification.h"
#include "displays/ColorTable.h"
#include "displays/VisibleColour.h"

namespace displays {

// The signal colour is adapted to the paper once here; table colours are adapted at each lookup.
BeatColours::BeatColours(const ColorTable& table, TBeatClassification* classification, QRgb signal, QRgb paper)
    : table_(table), classification_(classification), signal_(visibleOn(signal, paper)), paper_(paper)
{
}

QRgb BeatColours::ofClass(const TBeatClass& beatClass) const
{
    const std::optional<TColor> entry = table_.findTypeColour(beatClass.getBasicType());
    return entry ? visibleOn(toQColor(*entry).rgb(), paper_) : signal_;
}

QRgb BeatColours::ofClass(int classId)
{
    if (classification_ == nullptr || classId == 0) return signal_;
    const auto known = std::find_if(known_.begin(), known_.end(), [&](const auto& k) { return k.first == classId; });
    if (known != known_.end()) return known->second;
    const TBeatClass* beatClass = classification_->getClass(classId);
    const QRgb colour = beatClass != nullptr ? ofClass(*beatClass) : signal_;
    // The signal fallback is remembered too, so an unknown id is not looked up again.
    known_.emplace_back(classId, colour);
    return colour;
}

}  // namespace displays
