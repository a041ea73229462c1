#pragma once
// Colours one or more display controls from one list of a colour group, so
// that every window colours its displays from a set the same way.

#include <functional>
#include <initializer_list>
#include <string_view>

#include "displays/ColorTable.h"
#include "platform/StringList.h"

// A display's setColorCode.
using ColorCodeSetter = std::function<void(std::string_view name, TColor colour)>;

// Sets every "name=value" entry with a non-empty name, in list order, on
// every display given, in the order given. A value that is not a whole
// number, or one outside -1..0xFFFFFF (which the displays refuse), is
// skipped for every display and traced once, so a damaged group keeps the
// displays' own colour for that name instead of stopping the window.
void applyColorList(const StringList& list, std::initializer_list<ColorCodeSetter> displays);

// The settings "colorCode/<label>" of the five basic type labels that hold a
// value, as "label=value" entries for applyColorList (which skips a value
// that is not a colour); empty without a database.
StringList basicTypeColours();
