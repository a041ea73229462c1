#include "ui/common/ShownTypeLabel.h"

#include "classification/classes/BeatClassification.h"
#include "classification/classes/LabelText.h"
#include "platform/Exception.h"
#include "platform/Translator.h"

std::string shownTypeLabel(const std::string& label)
{
    for (int type = 0; type < TBeatClassification::basicTypeCount; ++type) {
        try {
            const char* key = TBeatClassification::getBasicTypeLabel(type);
            if (labelText::equalsIgnoringCase(label, key)) return translated(key);
        } catch (const Exception&) {
            // No labels yet: nothing to translate.
            return label;
        }
    }
    return label;
}
