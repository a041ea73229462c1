/*
 * Translates the type part of a label and puts the subtype back unchanged, after finding the type
 * among the basic labels.
 */
#include "ui/common/ShownTypeLabel.h"

#include "classification/classes/BeatClassification.h"
#include "classification/classes/LabelText.h"
#include "platform/Exception.h"
#include "platform/Translator.h"

std::string shownTypeLabel(const std::string& label)
{
    // A subtype's label starts with its type's: "Indeterminado/RR prematuro".
    const std::size_t slash = label.find('/');
    const std::string type = label.substr(0, slash);
    // The slash stays with the subtype, so "/RR prematuro" can be appended as it is.
    const std::string subtype = slash == std::string::npos ? std::string() : label.substr(slash);
    for (int basic = 0; basic < TBeatClassification::basicTypeCount; ++basic) {
        try {
            const char* key = TBeatClassification::getBasicTypeLabel(basic);
            // The table's key is translated, not the given text, so differing letter case does not
            // matter.
            if (labelText::equalsIgnoringCase(type, key)) return translated(key) + subtype;
        } catch (const Exception&) {
            // No labels yet: nothing to translate.
            return label;
        }
    }
    return label;
}
