#pragma once
// A stage's duration as the stage editor shows and reads it: minutes, a colon
// and seconds, two digits each, the minutes not wrapping at the hour.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// "%02d:%02d" of the whole minutes and the remaining whole seconds (180 s "03:00", 75 min "75:00").
std::string formatStageDuration(double seconds);

// Seconds of a "m:ss" or "mm:ss" text (up to minuteDigits digits of minutes), read in decimal whatever its
// leading zeros; blanks and the edit's placeholders are ignored. None when it does not read so, when the
// seconds are 60 or more, or when the total is 0.
std::optional<int> parseStageDuration(std::string_view text, std::size_t minuteDigits = 2);
