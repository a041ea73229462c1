/*
 * Turns stored colour texts into calls on displays: basicTypeColours gathers settings into a list
 * of the form that applyColorList checks and hands to the setters.
 */
#include "ui/common/ColorSet.h"

#include "classification/classes/BeatClassification.h"
#include "platform/NumberText.h"
#include "study/ErgoDatabase.h"
#include "trace/Traza.h"

void applyColorList(const StringList& list, std::initializer_list<ColorCodeSetter> displays)
{
    for (std::size_t i = 0; i < list.count(); ++i) {
        const std::string name = list.name(i);
        if (name.empty()) continue;
        const std::string text = list.valueFromIndex(i);
        const std::optional<std::int64_t> value = numbertext::parseInt(text);
        // With the limit at 0xFFFFFF, 16777215 passes and 16777216 is skipped before any setter
        // runs.
        if (!value || *value < -1 || *value > displays::maxColor) {
            Traza::instancia()->imprimir(0, "Color inválido omitido: %s=%s", name.c_str(), text.c_str());
            continue;
        }
        for (const ColorCodeSetter& setColorCode : displays)
            setColorCode(name, static_cast<TColor>(*value));
    }
}

StringList basicTypeColours()
{
    StringList colours;
    // The database test sits in the loop condition, so a null pointer gives an empty list.
    for (int type = 0; ergoDatabase && type < 5; ++type) {
        const char* label = TBeatClassification::getBasicTypeLabel(type);
        const std::string value = ergoDatabase->readConfig(("colorCode/" + std::string(label)).c_str());
        if (!value.empty()) colours.add(std::string(label) + "=" + value);
    }
    return colours;
}
