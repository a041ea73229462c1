#pragma once
// What the classification tests share: the display labels a test program
// runs with, set once per process (the table can be filled only once with
// these texts), and the codes a walk visits.

#include <vector>

#include "classification/classes/BeatClass.h"
#include "classification/classes/BeatClassification.h"
#include "platform/Exception.h"

inline constexpr const char* testTypeLabels[] = {"Normal", "Ventricular", "Fusión", "Supraventricular", "Otro"};

inline void installBasicTypeLabels()
{
    for (int type = 0; type < TBeatClassification::basicTypeCount; ++type) {
        try {
            TBeatClassification::getBasicTypeLabel(type);
        } catch (const Exception&) {
            TBeatClassification::setBasicTypeLabel(type, testTypeLabels[type]);
        }
    }
}

// A first member of a fixture whose later members build classifications.
struct BasicTypeLabelsInstalled {
    BasicTypeLabelsInstalled() { installBasicTypeLabels(); }
};

// The codes of a whole walk, in the order given.
inline std::vector<int> codesOf(TBeatClassification& classes)
{
    std::vector<int> codes;
    for (TBeatClass* c = classes.firstClass(); c != nullptr; c = classes.nextClass())
        codes.push_back(c->getCode());
    return codes;
}
