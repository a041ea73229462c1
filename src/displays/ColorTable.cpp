/*
 * Keeps colours by name, matched without regard to case. The working entries start as a copy of
 * the defaults, which set leaves alone so that a fixed entry can return to its first colour. Basic
 * types reach their colour through a name.
 */
#include "displays/ColorTable.h"

#include <algorithm>
#include <cassert>
#include <iterator>

#include "classification/classes/LabelText.h"

namespace displays {

QColor toQColor(TColor colour)
{
    // Red is in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

TColor fromQColor(const QColor& colour)
{
    // The colour may be held in another model, such as HSV, so it is converted before its
    // components are packed.
    const QColor rgb = colour.toRgb();
    return rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16);
}

ColorTable::ColorTable(std::initializer_list<Entry> defaults) : defaults_(defaults), entries_(defaults) {}

std::vector<ColorTable::Entry>::iterator ColorTable::entryNamed(std::string_view name)
{
    return std::find_if(entries_.begin(), entries_.end(),
                        [&](const Entry& e) { return labelText::equalsIgnoringCase(e.name, name); });
}

const ColorTable::Entry* ColorTable::defaultNamed(std::string_view name) const
{
    const auto found = std::find_if(defaults_.begin(), defaults_.end(),
                                    [&](const Entry& e) { return labelText::equalsIgnoringCase(e.name, name); });
    return found == defaults_.end() ? nullptr : &*found;
}

void ColorTable::set(std::string_view name, TColor colour)
{
    assert(colour >= -1 && colour <= maxColor);
    const auto entry = entryNamed(name);
    if (colour >= 0 && colour <= maxColor) {
        // An existing entry keeps its spelling and its fixed flag; only the colour changes.
        if (entry != entries_.end())
            entry->colour = colour;
        else
            entries_.push_back({std::string(name), colour, false});
    } else if (colour == -1 && entry != entries_.end()) {
        // Entries added by set are not fixed, so removing one makes find return nothing, while a
        // fixed one goes back to its default.
        if (entry->fixed)
            entry->colour = defaultNamed(name)->colour;
        else
            entries_.erase(entry);
    }
}

std::optional<TColor> ColorTable::find(std::string_view name) const
{
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& e) { return labelText::equalsIgnoringCase(e.name, name); });
    if (found == entries_.end()) return std::nullopt;
    return found->colour;
}

std::string_view ColorTable::typeEntryName(int basicType)
{
    static constexpr std::string_view names[] = {"Normal", "Ventricular", "Fusion", "Supra ventricular",
                                                 "Indeterminado"};
    // The basic type is the position in the list; outside it the name is empty, which
    // findTypeColour turns into no colour.
    return basicType >= 0 && basicType < static_cast<int>(std::size(names)) ? names[basicType] : std::string_view();
}

std::optional<TColor> ColorTable::findTypeColour(int basicType) const
{
    const std::string_view name = typeEntryName(basicType);
    return name.empty() ? std::nullopt : find(name);
}

TColor ColorTable::fixedColor(std::string_view name) const
{
    const std::optional<TColor> colour = find(name);
    assert(colour.has_value());
    // Where asserts are compiled out, a missing name gives 0, which is black.
    return colour.value_or(0);
}

}  // namespace displays
