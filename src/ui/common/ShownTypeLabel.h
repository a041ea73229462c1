#pragma once
// A beat label as the user reads it. The basic types' labels are keys as
// well as texts (the colour tables name their colours by them, and the class
// file stores them), so they keep their Spanish form in memory and on disk
// ("Indeterminado" for every language) and are translated only where they
// show; every other label (the RR subtypes, the user's own) shows as it is.

#include <string>

std::string shownTypeLabel(const std::string& label);
