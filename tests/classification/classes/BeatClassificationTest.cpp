// The classification operations, on the system's one implementation.

#include "classification/classes/BeatClassification.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "classification/ClassificationSupport.h"
#include "classification/FailureText.h"
#include "classification/MemoryBeatList.h"
#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "signal/core/BufferedSignal.h"
#include "support/TempFolder.h"
#include "support/TraceInTempFolder.h"

namespace beat_classification_test {

namespace {

// Gives each test six stored beats, ids 0 to 5, with fiducial times from 1.0 to 6.0 s, and a
// classification newly created in a temporary folder.
class BeatClassificationTest : public ::testing::Test {
protected:
    BeatClassificationTest()
    {
        for (int i = 0; i < 6; ++i) {
            TBeat beat(0, &signal);
            beat.setLeadValue(0, 0, 1.0 + i);
            beat.setBeatValue(0, 0.8);
            beat.setBeatValue(1, 0.8);
            beats.addBeat(beat);
        }
    }

    // The order of these members matters. The classification cannot be built while the display
    // labels are unset, and it takes the addresses of signal and beats and a path in folder;
    // declared last, it is also destroyed first, while all of these still exist.
    BasicTypeLabelsInstalled labels;
    TempFolder folder;
    TBufferedSignal<double> signal{250, 2500, 1, 250};
    MemoryBeatList beats{&signal};
    TRawFileBeatClassification classes{&signal, &beats, folder.file("00000001.class").c_str(),
                                       TRawFileBeatClassification::createMode};
};

TEST_F(BeatClassificationTest, LabelListStartsWithTheDisplayLabelsAndGrowsWithoutDuplicates)
{
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(classes.getLabel(i), testTypeLabels[i]);
    EXPECT_EQ(classes.getLabel(-1), nullptr);
    EXPECT_EQ(classes.getLabel(5), nullptr);

    classes.addSubtypeLabel(4, "RR prematuro");
    // Compared without regard to case, this is the label just added, so the list does not grow.
    // The same subtype under type 0 is a different label and takes index 6.
    classes.addSubtypeLabel(4, "rr PREMATURO");
    classes.addSubtypeLabel(0, "RR prematuro");
    EXPECT_STREQ(classes.getLabel(5), "Otro/RR prematuro");
    EXPECT_STREQ(classes.getLabel(6), "Normal/RR prematuro");
    EXPECT_EQ(classes.getLabel(7), nullptr);

    const std::string prefix = "TBeatClassification::addSubtypeLabel : ";
    struct Case {
        int type;
        const char* subtype;
        std::string failure;
    };
    const std::string tooLong(61, 'x');
    const Case cases[] = {
        {4, nullptr, prefix + "la etiqueta no puede ser vacía"},
        {4, "", prefix + "la etiqueta no puede ser vacía"},
        {5, "RR normal", prefix + "código de tipo inválido"},
        {-1, "RR normal", prefix + "código de tipo inválido"},
        {4, tooLong.c_str(), prefix + "el subtipo es demasiado largo"},
        {4, "\xce\xa9", prefix + "el subtipo tiene caracteres que no se pueden guardar"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failureOf([&] { classes.addSubtypeLabel(c.type, c.subtype); }), c.failure) << c.type;
    // None of the refused calls left an entry behind; the list still ends at index 6.
    EXPECT_EQ(classes.getLabel(7), nullptr);
}

TEST_F(BeatClassificationTest, LabellingAClassChecksTheLabelAgainstTheList)
{
    TBeatClass* beatClass = classes.createClass();
    const int code = beatClass->getCode();
    beatClass->setLabel(1, nullptr);
    const std::string prefix = "TBeatClassification::labelClass : ";
    struct Case {
        const char* label;
        std::string failure;
    };
    // The text before the slash must name a type; the whole label must then be in the list.
    // "Normal/" fails this second check: its type is known, but a slash with nothing after it is
    // not the same as no subtype.
    const Case refused[] = {
        {nullptr, prefix + "la etiqueta no puede ser vacía"},
        {"", prefix + "la etiqueta no puede ser vacía"},
        {"/RR prematuro", prefix + "etiqueta inválida (tipo inválido)"},
        {"Sinusal", prefix + "etiqueta inválida (tipo inválido)"},
        {"Normal/RR prematuro", prefix + "etiqueta inválida (subtipo inexistente)"},
        {"Normal/", prefix + "etiqueta inválida (subtipo inexistente)"},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(failureOf([&] { classes.labelClass(code, c.label); }), c.failure) << (c.label ? c.label : "null");
        // checkLabel needs no class and fails with the very text of labelClass, prefix included.
        EXPECT_EQ(failureOf([&] { classes.checkLabel(c.label); }), c.failure) << (c.label ? c.label : "null");
        EXPECT_EQ(beatClass->getLabel(), "Ventricular");
    }

    // No class, or a fixed one: nothing happens, whatever the label.
    for (int other : {99, 0, -1}) {
        // The class is looked up before the label is checked, otherwise these two labels would
        // fail.
        classes.labelClass(other, "");
        classes.labelClass(other, "Sinusal");
    }
    EXPECT_EQ(classes.getUnclassifiedClass()->getLabel(), "");

    // Case is ignored in the match, and the label then shows the type as the table spells it.
    classes.labelClass(code, "nORMAL");
    EXPECT_EQ(beatClass->getBasicType(), 0);
    EXPECT_EQ(beatClass->getLabel(), "Normal");

    classes.addSubtypeLabel(0, "RR prematuro");
    EXPECT_EQ(failureOf([&] { classes.checkLabel("NORMAL/rr prematuro"); }), "(no failure)");
    classes.labelClass(code, "NORMAL/rr prematuro");
    EXPECT_EQ(beatClass->getBasicType(), 0);
    // The subtype, unlike the type, keeps the caller's spelling, not that of the list entry "RR
    // prematuro" it matched.
    EXPECT_EQ(beatClass->getSubtype(), "rr prematuro");
    EXPECT_EQ(beatClass->getLabel(), "Normal/rr prematuro");
}

TEST_F(BeatClassificationTest, CountsByWholeLabel)
{
    TBeatClass* a = classes.createClass();
    TBeatClass* b = classes.createClass();
    TBeatClass* c = classes.createClass();
    a->addBeat(0);
    a->addBeat(1);
    b->addBeat(2);
    c->addBeat(3);
    c->addBeat(4);
    c->addBeat(5);
    // Beat 0 is now in a fixed class as well, and the total below must stay at 6: fixed classes
    // are not counted.
    classes.getUnclassifiedClass()->addBeat(0);
    a->setLabel(0, nullptr);
    // setLabel on the class itself does not consult the list of labels, so no addSubtypeLabel is
    // needed first.
    b->setLabel(0, "RR normal");
    c->setLabel(0, nullptr);

    EXPECT_EQ(classes.getClassCount(), 3);
    EXPECT_EQ(classes.countClasses(""), 3);
    // Null and empty both stand for all labels.
    EXPECT_EQ(classes.countClasses(nullptr), 3);
    EXPECT_EQ(classes.countBeats(""), 6);
    // "normal" matches a and c but not b, whose whole label is "Normal/RR normal": 2 classes with
    // 2 + 3 = 5 beats.
    EXPECT_EQ(classes.countClasses("normal"), 2);
    EXPECT_EQ(classes.countBeats("normal"), 5);
    EXPECT_EQ(classes.countClasses("Normal/RR NORMAL"), 1);
    EXPECT_EQ(classes.countBeats("Normal/RR NORMAL"), 1);
    EXPECT_EQ(classes.countBeats("Ventricular"), 0);
}

TEST_F(BeatClassificationTest, CodesAreNeverGivenTwice)
{
    EXPECT_EQ(classes.createClass()->getCode(), 1);
    EXPECT_EQ(classes.createClass()->getCode(), 2);
    classes.deleteClass(2);
    // Code 2 is free again but is not reused, so a beat still carrying it cannot seem to belong to
    // the new class.
    EXPECT_EQ(classes.createClass()->getCode(), 3);
    EXPECT_EQ(classes.createClass(10)->getCode(), 10);
    // An explicit code may lie below the highest one if it is unused; the next automatic code
    // still follows the highest, 10 + 1 = 11.
    EXPECT_EQ(classes.createClass(5)->getCode(), 5);
    EXPECT_EQ(classes.createClass()->getCode(), 11);

    const std::string prefix = "TRawFileBeatClassification::createClass : ";
    EXPECT_EQ(failureOf([&] { classes.createClass(5); }), prefix + "el código ya está en uso");
    EXPECT_EQ(failureOf([&] { classes.createClass(0); }), prefix + "el código de clase no es válido");
    EXPECT_EQ(failureOf([&] { classes.createClass(-1); }), prefix + "el código de clase no es válido");
    classes.createClass(INT_MAX);
    // INT_MAX is taken, and one more would overflow, so creation fails instead.
    EXPECT_EQ(failureOf([&] { classes.createClass(); }), prefix + "no quedan códigos de clase");
}

TEST_F(BeatClassificationTest, FixedClassesAreApart)
{
    // The fixed classes, codes 0 and -1, are reached through their own getters only; lookup by
    // code, the walk and the class count leave them out.
    EXPECT_EQ(classes.getClass(0), nullptr);
    EXPECT_EQ(classes.getClass(-1), nullptr);
    EXPECT_EQ(classes.getUnclassifiedClass()->getCode(), 0);
    EXPECT_EQ(classes.getDiscardedClass()->getCode(), -1);
    EXPECT_EQ(classes.firstClass(), nullptr);
    EXPECT_EQ(classes.getClassCount(), 0);
    classes.getUnclassifiedClass()->addBeat(0);
    // Neither call fails: a merge or deletion that names a fixed class is ignored, and the beat
    // stays.
    classes.mergeClasses(0, -1);
    classes.deleteClass(0);
    EXPECT_EQ(classes.getUnclassifiedClass()->getBeatCount(), 1);
}

TEST_F(BeatClassificationTest, WalksInAscendingCodeOrderAlsoWhileClassesGo)
{
    for (int code : {7, 3, 12, 5})
        classes.createClass(code);
    EXPECT_EQ(codesOf(classes), (std::vector<int>{3, 5, 7, 12}));

    std::vector<int> visited;
    for (TBeatClass* c = classes.firstClass(); c != nullptr; c = classes.nextClass()) {
        visited.push_back(c->getCode());
        if (c->getCode() == 5) {
            // This deletes the class c points to, and the merge below deletes 7, the next in line.
            // The walk therefore has to find its next class by code, the first above 5 that still
            // exists, which is 12. Do not use c again before the loop has advanced it.
            classes.deleteClass(5);
            classes.mergeClasses(3, 7);
        }
    }
    EXPECT_EQ(visited, (std::vector<int>{3, 5, 12}));
    // Past the end, nextClass goes on giving null and does not start over.
    EXPECT_EQ(classes.nextClass(), nullptr);
    EXPECT_EQ(codesOf(classes), (std::vector<int>{3, 12}));
}

TEST_F(BeatClassificationTest, MergingMovesTheSourceIntoTheTargetAndDeletesIt)
{
    TBeatClass* target = classes.createClass();
    TBeatClass* source = classes.createClass();
    target->addBeat(0);
    source->addBeat(1);
    source->addBeat(2);

    // The target comes first. Merging a class with itself, from a missing source or into a missing
    // target changes nothing; in the last case class 2 must survive, or its beats would be lost.
    classes.mergeClasses(1, 1);
    classes.mergeClasses(1, 9);
    classes.mergeClasses(9, 2);
    EXPECT_EQ(codesOf(classes), (std::vector<int>{1, 2}));
    EXPECT_EQ(target->getBeatCount(), 1);

    // Deletes class 2, so source is dangling from here on.
    classes.mergeClasses(1, 2);
    EXPECT_EQ(codesOf(classes), std::vector<int>{1});
    EXPECT_EQ(target->getBeatIds(), (std::vector<int>{0, 1, 2}));
    for (int id : {0, 1, 2})
        EXPECT_EQ(beats.classIdOf(id), 1);
}

}  // namespace

}  // namespace beat_classification_test
