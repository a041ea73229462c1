#pragma once
// The unit the user works in for a protocol target, from its setting. A unit
// the conversions do not know (a hand-edited setting) would make every shown
// load throw, so it gives way to the setting's built-in default, traced.

#include <string>

class TErgoDatabase;

// key: "workingUnits/treadmillSpeed", "workingUnits/treadmillIncline" or
// "workingUnits/ergometerWorkload"; parameter: "speed", "incline" or "workload".
std::string workingUnit(TErgoDatabase& database, const char* key, const char* parameter);

struct WorkingUnits {
    std::string speed;
    std::string incline;
    std::string workload;
};

WorkingUnits readWorkingUnits(TErgoDatabase& database);
