#pragma once
// The colour sets every installation starts with, as the storage writes
// them, and their application to a display control as its owner applies them.

#include <string>
#include <utility>
#include <vector>

#include "displays/ColorTable.h"
#include "platform/NumberText.h"
#include "storage/ColorTable.h"
#include "support/TempFolder.h"

// Each built-in set by name.
inline std::vector<std::pair<std::string, Ergo::EcgColorData>> builtInColourSets()
{
    TempFolder folder;
    ColorTable table(folder.path());
    table.writeDefaultColorTable();
    table.readColorTable();
    std::vector<std::pair<std::string, Ergo::EcgColorData>> sets;
    for (const char* name = table.getFirstColorGroupName(); name != nullptr; name = table.getNextColorGroupName())
        sets.emplace_back(name, *table.getColorGroup(name));
    return sets;
}

// Sets every colour of a list on the control.
template <typename Control>
void applyColours(Control& control, const StringList& colours)
{
    for (std::size_t i = 0; i < colours.count(); ++i)
        control.setColorCode(colours.name(i),
                             static_cast<TColor>(numbertext::parseInt(colours.valueFromIndex(i)).value_or(0)));
}
