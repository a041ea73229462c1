#pragma once
// One cardiovascular risk factor of a patient, as the reference table names
// it and a study records it. The fifteenth (index 14) holds the pacemaker.

#include <string>

struct RiskFactorData {
    static constexpr int YES = 0;
    static constexpr int NO = 1;
    static constexpr int NOT_STATED = -1;

    std::string name;
    int state = NOT_STATED;
    std::string comment;
};
