// The process-wide table of display labels, from empty to filled. One test,
// because the table can only be filled once per program.

#include <gtest/gtest.h>

#include <string>

#include "classification/FailureText.h"
#include "classification/MemoryBeatList.h"
#include "classification/classes/BeatClass.h"
#include "classification/classes/BeatClassification.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "signal/core/BufferedSignal.h"
#include "support/TempFolder.h"

namespace basic_type_label_table_test {

namespace {

const std::string notAssigned =
    "TBeatClassification::getBasicTypeLabel : la etiqueta de tipo especificada no fue asignada";

TEST(BasicTypeLabelTable, IsFilledOnceWithDistinctTexts)
{
    TBufferedSignal<double> signal(25, 250, 1, 250);
    MemoryBeatList beats(&signal);
    TempFolder folder;

    // Empty: out-of-range types read as null, unset ones fail.
    EXPECT_EQ(TBeatClassification::getBasicTypeLabel(-1), nullptr);
    EXPECT_EQ(TBeatClassification::getBasicTypeLabel(5), nullptr);
    EXPECT_EQ(failureOf([] { TBeatClassification::getBasicTypeLabel(0); }), notAssigned);
    EXPECT_EQ(TBeatClassification::getTypeCode("Normal"), -1);

    // No classification can be built yet, and no file is made for one.
    const std::string path = folder.file("00000001.class");
    EXPECT_EQ(failureOf([&] { TRawFileBeatClassification(&signal, &beats, path.c_str(), 1); }), notAssigned);
    EXPECT_TRUE(readFileBytes(path).empty());

    // A label that cannot be built leaves the class as it was.
    TBeatClass beatClass(1, &signal, &beats);
    EXPECT_EQ(failureOf([&] { beatClass.setLabel(0, "RR prematuro"); }), notAssigned);
    EXPECT_EQ(beatClass.getBasicType(), -1);
    EXPECT_EQ(beatClass.getSubtype(), "");
    EXPECT_EQ(beatClass.getLabel(), "");

    TBeatClassification::setBasicTypeLabel(0, "Normal");
    beatClass.setLabel(0, "RR prematuro");
    EXPECT_EQ(failureOf([&] { beatClass.setLabel(1, nullptr); }), notAssigned);
    EXPECT_EQ(beatClass.getBasicType(), 0);
    EXPECT_EQ(beatClass.getSubtype(), "RR prematuro");
    EXPECT_EQ(beatClass.getLabel(), "Normal/RR prematuro");

    struct Refused {
        int type;
        const char* label;
        const char* failure;
    };
    const std::string prefix = "TBeatClassification::setBasicTypeLabel : ";
    const Refused refused[] = {
        {1, nullptr, "la etiqueta especificada es vacía"},
        {1, "", "la etiqueta especificada es vacía"},
        {-1, "Ventricular", "el código de tipo no es válido"},
        {5, "Ventricular", "el código de tipo no es válido"},
        {0, "Normal", "la etiqueta especificada ya fue utilizada"},
        {1, "nORMAL", "la etiqueta especificada ya fue utilizada"},
    };
    for (const Refused& r : refused)
        EXPECT_EQ(failureOf([&] { TBeatClassification::setBasicTypeLabel(r.type, r.label); }), prefix + r.failure)
            << r.type << " " << (r.label ? r.label : "null");

    TBeatClassification::setBasicTypeLabel(1, "Ventricular");
    TBeatClassification::setBasicTypeLabel(2, "Fusión");
    TBeatClassification::setBasicTypeLabel(3, "Supraventricular");
    TBeatClassification::setBasicTypeLabel(4, "Otro");
    // A text none of the five has may replace one.
    TBeatClassification::setBasicTypeLabel(4, "Otra");
    const char* expected[] = {"Normal", "Ventricular", "Fusión", "Supraventricular", "Otra"};
    for (int type = 0; type < 5; ++type)
        EXPECT_STREQ(TBeatClassification::getBasicTypeLabel(type), expected[type]);

    struct Lookup {
        const char* label;
        int type;
    };
    const Lookup lookups[] = {
        {"Normal", 0}, {"NORMAL", 0},   {"ventricular/RR prematuro", 1},
        {"fusión", 2}, {"FUSIÓN", -1},  // only A to Z ignore case
        {"Otra/", 4},  {"Otro", -1},    {"/Normal", -1},
        {"", -1},      {"Normal ", -1},
    };
    for (const Lookup& l : lookups)
        EXPECT_EQ(TBeatClassification::getTypeCode(l.label), l.type) << l.label;
    EXPECT_EQ(TBeatClassification::getTypeCode(nullptr), -1);
}

}  // namespace

}  // namespace basic_type_label_table_test
