/*
 * Tests how a TErgoStudy edits beats and classes, and how it runs its analyses, against a real
 * beat list and classification written to a temporary folder. The fixture connects these files and
 * a counting observer to one study; a test fills them, usually with addStandardBeats, calls an
 * edit and reads the outcome back through stored, membersOf or state. An edit has to keep several
 * things in step: the beat's class code, the class membership, the RR of the next valid beat, the
 * RR sum of its class, the notice to observers and the needsAnalysis flag. The flag stays set
 * until analyze runs.
 */
#include "study/ErgoStudy.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "classification/ClassificationSupport.h"
#include "classification/FailureText.h"
#include "classification/analyses/ErgoAnalysis.h"
#include "classification/analyses/ErgoAnalyzerObserver.h"
#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "signal/beats/Beat.h"
#include "signal/core/BufferedSignal.h"
#include "signal/files/RawFileBeatList.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoResultSet.h"
#include "support/TempFolder.h"
#include "support/TraceInTempFolder.h"

namespace ergo_study_test {

namespace {

// 2 leads at 20 Hz keep the class file small (templates of 10 values).
constexpr int leads = 2;
constexpr int rateHz = 20;
// The beat file keeps times and RRs in whole milliseconds, truncated: a test
// time gets half a millisecond more so that the file keeps the one meant, and
// an RR worked out from two kept times may come back one millisecond short.
constexpr double halfMs = 0.0005;
// Slightly above 0.001, so that a difference of one whole millisecond passes despite binary
// rounding.
constexpr double msTolerance = 0.00101;

// Looks for a fragment of the trace text, so a test need not know what else has been traced around
// it.
bool traced(const std::string& text)
{
    return TraceInTempFolder::tracedText().find(text) != std::string::npos;
}

// Left open for derivation, since one test adds detaching to it. The counters are public so that a
// test can set them back to 0 and count from there.
class CountingObserver : public IErgoStudyObserver {
public:
    void beatsChanged(TErgoStudy*) override { ++beatNotices; }
    void resultsChanged(TErgoStudy*) override { ++resultNotices; }

    int beatNotices = 0;
    int resultNotices = 0;
};

// Records in a shared log when a run starts it and which beats it is given.
class RecordingAnalysis final : public TErgoAnalysis {
public:
    RecordingAnalysis(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}

    // A run calls reset before it hands over beats, so the order of names in the log is the order
    // in which the analyses started. beatIds is not cleared here: a second run would append to it.
    void reset() override { log_.push_back(name_); }
    void processBeat(const TBeat& beat) override { beatIds.push_back(beat.getId()); }
    void finish() override {}

    std::vector<int> beatIds;

private:
    std::string name_;
    // A reference, so that several analyses write into one log; the log must outlive them.
    std::vector<std::string>& log_;
};

// What the edits may change, as the files hold it.
struct StudyState {
    std::vector<int> beatClassCodes;
    std::vector<double> rrs;
    std::vector<int> classCodes;
    std::map<int, std::vector<int>> members;  // by class code, the fixed classes included
    std::map<int, std::string> labels;

    // Compares the RRs exactly, without msTolerance. That works because both sides are read back
    // from the same records, so an untouched RR is the identical number.
    bool operator==(const StudyState&) const = default;
};

// A study whose beat list and classification are real files in a
// temporary folder.
class ErgoStudyEditTest : public ::testing::Test {
protected:
    ErgoStudyEditTest()
    {
        study.setSignal(&signal);
        study.setBeatList(&beats);
        study.setBeatClassification(&classes);
        study.attachObserver(&observer);
    }

    // Both leads get the same times, so the RR between two such beats is the same in either lead.
    // The id 0 is a placeholder; add works with the number that addBeat returns.
    TBeat beatAt(double rSec, double fiducialSec)
    {
        TBeat beat(0, &signal);
        for (int lead = 0; lead < leads; ++lead) {
            beat.setLeadValue(lead, TBeat::fiducialColumn, fiducialSec + halfMs);
            beat.setLeadValue(lead, TBeat::rWaveColumn, rSec + halfMs);
        }
        return beat;
    }

    // Appends the beat with its RR and puts it into the class with the code
    // (0 unclassified; a class above 0 is created when missing).
    void add(TBeat beat, double rrSec, int classCode)
    {
        // Set before addBeat, so that the stored record already holds the RR.
        beat.setBeatValue(TBeat::rrValue, rrSec);
        const int id = beats.addBeat(beat);
        TBeatClass* target = classCode == 0 ? classes.getUnclassifiedClass() : classes.getClass(classCode);
        if (target == nullptr) target = classes.createClass(classCode);
        // This also writes the class code into the stored beat: nothing in this helper sets it,
        // yet classCodeOf reads it back.
        target->addBeat(id);
    }

    // R waves 0.8 s apart, fiducials not at one distance from them:
    //   beat   0     1     2     3     4
    //   R (s)  10.0  10.8  11.6  12.4  13.2
    //   class  0     5     3     3     0
    void addStandardBeats()
    {
        // The first beat has RR 0 because nothing precedes it. The uneven fiducials make a wrong
        // choice of time visible: they would give 0.74 s for beat 1 and 0.86 s for beat 3 instead
        // of 0.8.
        add(beatAt(10.0, 9.96), 0.0, 0);
        add(beatAt(10.8, 10.70), 0.8, 5);
        add(beatAt(11.6, 11.50), 0.8, 3);
        add(beatAt(12.4, 12.36), 0.8, 3);
        add(beatAt(13.2, 13.10), 0.8, 0);
    }

    // Reads the record again on each call, so a test sees the state after the latest edit. A
    // failed read is reported with its number, and the caller then gets a default beat.
    TBeat stored(int id) const
    {
        TBeat beat;
        EXPECT_TRUE(beats.getBeat(id, beat)) << id;
        return beat;
    }
    double rrOf(int id) const { return stored(id).getBeatValue(TBeat::rrValue); }
    int classCodeOf(int id) const { return stored(id).getClassId(); }

    // The two fixed classes have getters of their own. For other codes the result is null when the
    // class does not exist, as after its last beat has left.
    TBeatClass* classWithCode(int code)
    {
        if (code == 0) return classes.getUnclassifiedClass();
        if (code == -1) return classes.getDiscardedClass();
        return classes.getClass(code);
    }
    // The class must exist, since the pointer is dereferenced unchecked. The ids come in the order
    // in which they joined the class, not in beat order.
    std::vector<int> membersOf(int code) { return classWithCode(code)->getBeatIds(); }

    StudyState state()
    {
        StudyState s;
        for (int id = 0; id < beats.getCount(); ++id) {
            s.beatClassCodes.push_back(classCodeOf(id));
            s.rrs.push_back(rrOf(id));
        }
        s.classCodes = codesOf(classes);
        for (int code : s.classCodes) {
            s.labels[code] = classes.getClass(code)->getLabel();
            s.members[code] = membersOf(code);
        }
        // codesOf lists the numbered classes without the two fixed ones, so these are added by
        // hand.
        s.members[0] = membersOf(0);
        s.members[-1] = membersOf(-1);
        return s;
    }

    // Keep this order. The files are created in the folder, the beat list takes the signal and the
    // classification takes both. Destruction runs backwards, so the study goes before the objects
    // it points to, and the files before their folder.
    BasicTypeLabelsInstalled labels;
    TempFolder folder;
    TBufferedSignal<double> signal{rateHz, 10 * rateHz, leads, rateHz};
    TRawFileBeatList beats{&signal, folder.file("00000001.beats").c_str(), 1};
    TRawFileBeatClassification classes{&signal, &beats, folder.file("00000001.class").c_str(),
                                       TRawFileBeatClassification::createMode};
    TErgoStudy study;
    CountingObserver observer;
};

TEST(ErgoStudyTest, ANewStudyStartsEmptyAndKeepsItsTexts)
{
    TErgoStudy study;
    EXPECT_EQ(study.getStatus(), TErgoStudy::NEW_STUDY);
    EXPECT_FALSE(study.needsAnalysis());
    EXPECT_STREQ(study.getStudyDateTime(), "00000000000000");
    EXPECT_STREQ(study.getRecordingDateTime(), "00000000000000");
    EXPECT_NE(study.getResultSet(), nullptr);
    EXPECT_NE(study.getProtocol(), nullptr);

    EXPECT_STREQ(study.getInfo("patient/weight"), "");
    // Holds on to the returned pointer across a setInfo for a different key, to show that callers
    // may keep it that long.
    const char* weight = study.getInfo("patient/weight");
    study.setInfo("patient/name", "Ana");
    EXPECT_STREQ(weight, "");  // still valid: another key was set
    study.setInfo("patient/weight", "70,5");
    EXPECT_STREQ(study.getInfo("patient/weight"), "70,5");

    // 20 digits go in and the first 16 are kept; the 14 digits of the recording time below fit
    // whole.
    study.setStudyDateTime("20240305090503123456");
    EXPECT_STREQ(study.getStudyDateTime(), "2024030509050312");
    study.setRecordingDateTime("20240305090510");
    EXPECT_STREQ(study.getRecordingDateTime(), "20240305090510");
}

TEST(ErgoStudyTest, ANameRegisteredTwiceKeepsTheFirstAnalysis)
{
    std::vector<std::string> log;
    RecordingAnalysis first("PVC", log);
    RecordingAnalysis second("PVC", log);
    TErgoStudy study;
    study.registerAnalysis("PVC", &first);
    // The second registration throws and leaves the first in place. Lookup is case-sensitive, and
    // a null name gives null.
    EXPECT_EQ(failureOf([&] { study.registerAnalysis("PVC", &second); }),
              "Ya existe un análisis registrado con el mismo nombre");
    EXPECT_EQ(study.getAnalysis("PVC"), &first);
    EXPECT_EQ(study.getAnalysis("pvc"), nullptr);
    EXPECT_EQ(study.getAnalysis(nullptr), nullptr);
}

TEST_F(ErgoStudyEditTest, DeletingABeatGivesTheNextValidBeatTheRRToThePreviousOne)
{
    addStandardBeats();
    // Beat 2 now follows beat 0: 11.6 - 10.0 = 1.6 s.
    study.deleteBeat(1);
    // R waves 10.0 and 11.6 s in both leads; the fiducials would give 1.54.
    EXPECT_NEAR(rrOf(2), 1.6, msTolerance);
    // The class keeps a sum of its members' RRs, so repairing beat 2 has to raise it too, from 0.8
    // + 0.8 to 1.6 + 0.8.
    EXPECT_NEAR(classes.getClass(3)->getRRSum(), 1.6 + 0.8, msTolerance);
    EXPECT_EQ(observer.beatNotices, 1);
    EXPECT_TRUE(study.needsAnalysis());

    // Deleted beats are stepped over on both sides.
    study.deleteBeat(2);
    // Beats 1 and 2 are gone, so beat 3 is measured from beat 0: 12.4 - 10.0 = 2.4 s.
    EXPECT_NEAR(rrOf(3), 2.4, msTolerance);

    // Nothing valid before: the next valid beat's RR is 0.
    study.deleteBeat(0);
    // Beat 3 is also the last member of class 3, so the sum of the class falls to 0 with it.
    EXPECT_EQ(rrOf(3), 0.0);
    EXPECT_EQ(classes.getClass(3)->getRRSum(), 0.0);
    EXPECT_EQ(observer.beatNotices, 3);
}

TEST_F(ErgoStudyEditTest, ALeadWithoutAnRWaveInEitherBeatUsesTheFiducialTimes)
{
    TBeat noRInLead1(0, &signal);
    noRInLead1.setLeadValue(0, TBeat::fiducialColumn, 9.96 + halfMs);
    noRInLead1.setLeadValue(0, TBeat::rWaveColumn, 10.0 + halfMs);
    noRInLead1.setLeadValue(1, TBeat::fiducialColumn, 9.90 + halfMs);
    add(noRInLead1, 0.0, 0);
    add(beatAt(10.8, 10.70), 0.8, 0);
    add(beatAt(11.6, 11.45), 0.8, 0);
    // Checks the premise: the lead without an R wave must still be reported as lacking one after
    // the trip through the file.
    ASSERT_FALSE(stored(0).hasLeadValue(1, TBeat::rWaveColumn));

    // The choice between R waves and fiducials is made lead by lead, so the two leads give
    // different distances here. The RR expected is the 1.55 s of lead 1, the smaller of the two.
    study.deleteBeat(1);
    // Lead 0: R waves, 1.6 s (its fiducials would give 1.49); lead 1: fiducials, 1.55 s.
    EXPECT_NEAR(rrOf(2), 1.55, msTolerance);
}

TEST_F(ErgoStudyEditTest, DeletingTheLastValidBeatChangesNoRR)
{
    addStandardBeats();
    study.deleteBeat(4);
    // Taken after beat 4 is gone, so that deleting beat 3 finds no valid beat behind it to repair.
    // The comparison covers the deleted beats as well: they keep the RR they had.
    const std::vector<double> rrs = state().rrs;
    study.deleteBeat(3);  // the only beat after it is deleted
    EXPECT_EQ(state().rrs, rrs);
    EXPECT_EQ(classCodeOf(3), -1);
}

TEST_F(ErgoStudyEditTest, DeletingTheLastBeatOfAClassDeletesTheClass)
{
    addStandardBeats();
    study.deleteBeat(2);
    EXPECT_NE(classes.getClass(3), nullptr);
    EXPECT_EQ(membersOf(3), std::vector<int>{3});

    study.deleteBeat(1);
    EXPECT_EQ(classes.getClass(5), nullptr);
    EXPECT_EQ(codesOf(classes), std::vector<int>{3});
    EXPECT_EQ(classCodeOf(1), -1);
    EXPECT_FALSE(stored(1).isValid());
    // In order of deletion: beat 2 went first.
    EXPECT_EQ(membersOf(-1), (std::vector<int>{2, 1}));

    study.deleteBeat(0);
    EXPECT_EQ(membersOf(0), std::vector<int>{4});
}

TEST_F(ErgoStudyEditTest, DeletingSeveralBeatsNotifiesOnceOrNotAtAll)
{
    addStandardBeats();
    study.deleteBeat(2);
    // Even with no analysis registered and no run observer, a run clears needsAnalysis, so the
    // flag checked below can only come from deleteBeats.
    study.analyze(nullptr);
    observer.beatNotices = 0;

    // Beat 2 is already deleted and is passed over. With 1 and 3 gone as well, beat 4 is measured
    // from beat 0: 13.2 - 10.0 = 3.2 s.
    const int some[] = {1, 2, 3};
    study.deleteBeats(some, 3);
    EXPECT_EQ(observer.beatNotices, 1);
    EXPECT_TRUE(study.needsAnalysis());
    EXPECT_EQ(classCodeOf(1), -1);
    EXPECT_EQ(classCodeOf(3), -1);
    EXPECT_NEAR(rrOf(4), 3.2, msTolerance);

    study.analyze(nullptr);
    const StudyState before = state();
    // Repeating the deletion, a null array, a count of 0 and a single deleted beat are all calls
    // without effect: no notice, no flag and no change in the files.
    study.deleteBeats(some, 3);
    study.deleteBeats(nullptr, 3);
    study.deleteBeats(some, 0);
    study.deleteBeat(1);
    EXPECT_EQ(observer.beatNotices, 1);
    EXPECT_FALSE(study.needsAnalysis());
    EXPECT_EQ(state(), before);
}

TEST_F(ErgoStudyEditTest, AClassWhoseMembersChangeRRAndLeaveInOneCallSumsWhatItKeeps)
{
    addStandardBeats();
    // Beat 2's RR is repaired when 1 goes, then 2 leaves class 3 and beat 3's RR is repaired.
    const int both[] = {1, 2};
    // Deleting 1 raises beat 2 to 1.6 and the sum to 2.4. Beat 2 must then leave with its current
    // 1.6, not the 0.8 it had when the call began; otherwise the sum would end at 3.2 once beat 3
    // is raised to 2.4.
    study.deleteBeats(both, 2);
    EXPECT_NEAR(rrOf(3), 2.4, msTolerance);
    ASSERT_EQ(classes.getClass(3)->getBeatCount(), 1);
    EXPECT_NEAR(classes.getClass(3)->getRRSum(), 2.4, msTolerance);
}

TEST_F(ErgoStudyEditTest, UndeletingBringsADeletedBeatBackUnclassified)
{
    addStandardBeats();
    const StudyState untouched = state();
    // Beat 2 is not deleted, so this must do nothing; in particular it must not move the beat out
    // of class 3.
    study.undeleteBeat(2);
    EXPECT_EQ(observer.beatNotices, 0);
    EXPECT_FALSE(study.needsAnalysis());
    EXPECT_EQ(state(), untouched);

    study.deleteBeat(2);
    study.deleteBeat(0);
    study.analyze(nullptr);
    // The valid beats around it are 1 and 3, so both repaired RRs are 0.8 again. The beat does not
    // return to class 3, whose sum therefore covers beat 3 alone.
    study.undeleteBeat(2);
    EXPECT_EQ(observer.beatNotices, 3);
    EXPECT_TRUE(study.needsAnalysis());
    EXPECT_EQ(classCodeOf(2), 0);
    EXPECT_TRUE(stored(2).isValid());
    EXPECT_EQ(membersOf(0), (std::vector<int>{4, 2}));
    EXPECT_EQ(membersOf(-1), std::vector<int>{0});
    EXPECT_NEAR(rrOf(2), 0.8, msTolerance);
    EXPECT_NEAR(rrOf(3), 0.8, msTolerance);
    EXPECT_NEAR(classes.getClass(3)->getRRSum(), 0.8, msTolerance);

    // Nothing valid before it: its RR is 0.
    study.undeleteBeat(0);
    EXPECT_EQ(rrOf(0), 0.0);
    // Beat 1 had RR 0 while nothing valid came before it; with beat 0 back it is measured from
    // there again.
    EXPECT_NEAR(rrOf(1), 0.8, msTolerance);
    EXPECT_EQ(classCodeOf(0), 0);
}

TEST_F(ErgoStudyEditTest, EveryReclassificationMakesANewClass)
{
    addStandardBeats();
    // New codes continue after the highest in use, here 5, so the two calls make 6 and 7 although
    // the label is the same.
    study.reclassifyBeat(0, "Ventricular");
    study.reclassifyBeat(4, "VENTRICULAR");
    EXPECT_EQ(codesOf(classes), (std::vector<int>{3, 5, 6, 7}));
    // The count is 2 because the label given in capitals is taken as the same type.
    EXPECT_EQ(classes.countClasses("Ventricular"), 2);
    EXPECT_EQ(classCodeOf(0), 6);
    EXPECT_EQ(classCodeOf(4), 7);
    EXPECT_TRUE(membersOf(0).empty());
    EXPECT_EQ(observer.beatNotices, 2);
    EXPECT_TRUE(study.needsAnalysis());

    // One class for all of them, a number given twice moving once; the
    // classes they leave empty are deleted.
    study.deleteBeat(0);
    observer.beatNotices = 0;
    // The repeated 2 and the deleted beat 0 are passed over, so 2, 1 and 3 move to the new class
    // 8. That empties classes 5 and 3, and class 7 stays because it still holds beat 4.
    const int numbers[] = {2, 2, 1, 0, 3};
    study.reclassifyBeats(numbers, 5, "Supraventricular");
    EXPECT_EQ(observer.beatNotices, 1);
    EXPECT_EQ(codesOf(classes), (std::vector<int>{7, 8}));
    EXPECT_EQ(membersOf(8), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(classes.getClass(8)->getLabel(), "Supraventricular");
    EXPECT_EQ(classCodeOf(0), -1);

    // Only deleted beats: no class, no notice.
    study.reclassifyBeats(numbers + 3, 1, "Normal");
    study.reclassifyBeat(0, "Normal");
    EXPECT_EQ(codesOf(classes), (std::vector<int>{7, 8}));
    EXPECT_EQ(observer.beatNotices, 1);
}

TEST_F(ErgoStudyEditTest, ARefusedLabelThrowsTheClassificationsTextAndChangesNothing)
{
    addStandardBeats();
    const StudyState before = state();
    const std::string prefix = "TBeatClassification::labelClass : ";
    // The refusals are told apart: no label at all, an unknown type, and a known type with an
    // unknown subtype after the slash.
    const std::pair<const char*, std::string> refused[] = {
        {nullptr, prefix + "la etiqueta no puede ser vacía"},
        {"", prefix + "la etiqueta no puede ser vacía"},
        {"Sinusal", prefix + "etiqueta inválida (tipo inválido)"},
        {"Ventricular/RR prematuro", prefix + "etiqueta inválida (subtipo inexistente)"},
    };
    const int numbers[] = {1, 0, 2};
    for (const auto& entry : refused) {
        const char* label = entry.first;
        const std::string& failure = entry.second;
        EXPECT_EQ(failureOf([&] { study.reclassifyBeat(1, label); }), failure);
        EXPECT_EQ(failureOf([&] { study.reclassifyBeats(numbers, 3, label); }), failure);
        EXPECT_EQ(failureOf([&] { study.reclassifyClass(5, label); }), failure);
    }
    // One comparison after all the refused calls: had any of them made its new class or moved a
    // beat before the label was refused, it would show here.
    EXPECT_EQ(state(), before);
    EXPECT_EQ(observer.beatNotices, 0);
    EXPECT_FALSE(study.needsAnalysis());
}

TEST_F(ErgoStudyEditTest, ReclassifyingClassesLabelsThemAndNotifiesOnceEvenForNone)
{
    addStandardBeats();
    // Unlike the calls on beats, this one notifies and sets the flag even for an empty list.
    study.reclassifyClasses(nullptr, 0, "Ventricular");
    EXPECT_EQ(observer.beatNotices, 1);
    EXPECT_TRUE(study.needsAnalysis());

    // Code 99 names no class and is passed over; the other two are labelled under a single notice.
    const int codes[] = {3, 5, 99};
    study.reclassifyClasses(codes, 3, "Ventricular");
    EXPECT_EQ(observer.beatNotices, 2);
    EXPECT_EQ(classes.countClasses("Ventricular"), 2);
    study.reclassifyClass(5, "Normal");
    EXPECT_EQ(classes.getClass(5)->getLabel(), "Normal");
    EXPECT_EQ(observer.beatNotices, 3);
}

// A class file older than the beat file after a crash: beats name classes
// the classification does not hold.
TEST_F(ErgoStudyEditTest, ABeatWhoseClassIsMissingIsStillEdited)
{
    addStandardBeats();
    add(beatAt(14.0, 13.96), 0.8, 7);
    add(beatAt(14.8, 14.76), 0.8, 9);
    // Deletes the classes behind the study's back, so the records of beats 5 and 6 keep the codes
    // 7 and 9.
    for (int code : {7, 9})
        classes.deleteClass(code);
    ASSERT_EQ(classCodeOf(5), 7);

    // Beat 5 is now measured from beat 3: 14.0 - 12.4 = 1.6 s. There is no class sum to adjust,
    // which is traced instead of stopping the edit.
    study.deleteBeat(4);  // the next valid beat, 5, names class 7
    EXPECT_NEAR(rrOf(5), 1.6, msTolerance);
    EXPECT_TRUE(traced("beat 5 names class 7, which the classification lacks"));

    study.deleteBeat(5);
    EXPECT_EQ(classCodeOf(5), -1);
    EXPECT_EQ(membersOf(-1), (std::vector<int>{4, 5}));

    study.reclassifyBeat(6, "Ventricular");
    // Read back rather than assumed, because codes 7 and 9 were used and then deleted.
    const int moved = classCodeOf(6);
    EXPECT_EQ(membersOf(moved), std::vector<int>{6});
    EXPECT_EQ(codesOf(classes), (std::vector<int>{3, 5, moved}));

    // Beat 5 is measured from beat 3 again, 14.0 - 12.4 = 1.6 s, and beat 6 from beat 5, 14.8 -
    // 14.0 = 0.8 s, which has to reach the sum of the new class.
    study.undeleteBeat(5);  // the next valid beat, 6, has its class again
    EXPECT_NEAR(rrOf(5), 1.6, msTolerance);
    EXPECT_NEAR(classes.getClass(moved)->getRRSum(), 0.8, msTolerance);
    EXPECT_EQ(observer.beatNotices, 4);
}

// After a crash between a reclassification and the save, a beat record may
// name the code the next new class takes; moving it there must not delete
// the new class under it.
TEST_F(ErgoStudyEditTest, ABeatNamingTheCodeOfTheNewClassMovesIntoIt)
{
    addStandardBeats();
    // Changes the record alone: the beat now names class 6 while the unclassified class still
    // lists it. The highest existing code is 5, so the next new class takes 6.
    TBeat stale = stored(4);
    stale.setClassId(6);
    beats.updateBeat(stale);

    // The beat seems to be in class 6 already when it is moved there. Treating 6 as the class it
    // leaves would find it empty and delete it. The repeated number tries the same once more,
    // after the move.
    study.reclassifyBeats(std::vector<int>{4, 4}.data(), 2, "Ventricular");
    ASSERT_NE(classes.getClass(6), nullptr);
    EXPECT_EQ(membersOf(6), std::vector<int>{4});
    EXPECT_EQ(classCodeOf(4), 6);
}

TEST_F(ErgoStudyEditTest, BeatNumbersTheListCannotReadAreLeftOut)
{
    addStandardBeats();
    const StudyState before = state();
    // Valid numbers are 0 to 4, so these lie on either side, and the 5 used below is the first
    // past the end.
    const int numbers[] = {-5, 99};
    study.deleteBeat(99);
    study.deleteBeats(numbers, 2);
    study.undeleteBeat(-1);
    study.reclassifyBeat(5, "Ventricular");
    study.reclassifyBeats(numbers, 2, "Ventricular");
    // Equal state also means that no empty class was created for the unreadable beats.
    EXPECT_EQ(state(), before);
    EXPECT_EQ(observer.beatNotices, 0);
    EXPECT_FALSE(study.needsAnalysis());
    EXPECT_TRUE(traced("beat 99 cannot be read from the beat list"));
    EXPECT_TRUE(traced("beat -5 cannot be read from the beat list"));

    // Together with numbers it can read, these are edited.
    const int mixed[] = {99, 1};
    study.deleteBeats(mixed, 2);
    EXPECT_EQ(classCodeOf(1), -1);
    EXPECT_EQ(observer.beatNotices, 1);
}

TEST_F(ErgoStudyEditTest, AStudyWithoutItsBeatListOrClassificationEditsNothing)
{
    addStandardBeats();
    const StudyState before = state();
    // Three incomplete studies: neither part, a beat list alone, and a classification alone. Each
    // must refuse the edits, since an edit has to change beat records and classes together.
    TErgoStudy bare;
    TErgoStudy withoutClasses;
    withoutClasses.setBeatList(&beats);
    TErgoStudy withoutBeats;
    withoutBeats.setBeatClassification(&classes);
    std::vector<std::string> log;
    RecordingAnalysis analysis("PVC", log);
    const int numbers[] = {1, 2};
    for (TErgoStudy* s : {&bare, &withoutClasses, &withoutBeats}) {
        s->attachObserver(&observer);
        s->registerAnalysis("PVC", &analysis);
        s->deleteBeat(1);
        s->deleteBeats(numbers, 2);
        s->undeleteBeat(1);
        s->reclassifyBeat(1, "Ventricular");
        s->reclassifyBeats(numbers, 2, "Ventricular");
        s->reclassifyClass(5, "Ventricular");
        // With both parts present, a count of 0 would still notify; here the check for missing
        // parts comes first.
        s->reclassifyClasses(numbers, 0, "Ventricular");
        EXPECT_FALSE(s->removeBeat(stored(1)));
        s->analyze(nullptr);
        EXPECT_FALSE(s->needsAnalysis());
    }
    EXPECT_EQ(state(), before);
    EXPECT_EQ(observer.beatNotices, 0);
    EXPECT_EQ(observer.resultNotices, 0);
    // The registered analysis was not even reset, so analyze gives up before it starts one.
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(traced("TErgoStudy::deleteBeat : the study has no beat list or no classification, nothing done"));
    EXPECT_TRUE(traced("TErgoStudy::analyze : the study has no beat list or no classification, nothing done"));
}

TEST_F(ErgoStudyEditTest, RemovingABeatIsTheDeletionWithoutItsNotice)
{
    addStandardBeats();
    // Takes the beat itself and answers whether it deleted it. The RR is repaired as in
    // deleteBeat, but the notice and the flag are left to the caller.
    EXPECT_TRUE(study.removeBeat(stored(1)));
    EXPECT_EQ(classCodeOf(1), -1);
    EXPECT_NEAR(rrOf(2), 1.6, msTolerance);
    // stored reads the record again, which now names the discarded class, hence false.
    EXPECT_FALSE(study.removeBeat(stored(1)));
    EXPECT_EQ(observer.beatNotices, 0);
    EXPECT_FALSE(study.needsAnalysis());
}

TEST_F(ErgoStudyEditTest, AnObserverMayDetachItselfAndAnotherWhileItIsTold)
{
    class Detaching final : public CountingObserver {
    public:
        void beatsChanged(TErgoStudy* study) override
        {
            CountingObserver::beatsChanged(study);
            // Both detachments happen while the study is going through its observers, so that loop
            // must survive the list changing under it and must not call one that has just been
            // removed.
            study->detachObserver(this);
            study->detachObserver(other);
        }
        IErgoStudyObserver* other = nullptr;
    };
    CountingObserver later;
    Detaching detaching;
    detaching.other = &later;
    study.attachObserver(&detaching);
    study.attachObserver(&later);
    // The order is now observer, detaching, later, observer. The first deletion tells observer
    // twice and detaching once, and later is removed before its turn; the second tells observer
    // twice more, which makes 4.
    study.attachObserver(&observer);  // told twice

    addStandardBeats();
    study.deleteBeat(1);
    study.deleteBeat(2);
    EXPECT_EQ(detaching.beatNotices, 1);
    EXPECT_EQ(later.beatNotices, 0);
    EXPECT_EQ(observer.beatNotices, 4);
}

TEST_F(ErgoStudyEditTest, AnalyzingRunsTheAnalysesInNameOrderAndTellsOfNewResultsOnce)
{
    class RunObserver final : public IErgoAnalyzerObserver {
    public:
        void analysisStarted(int) override { calls.push_back("started"); }
        void analysisProgress(int) override { calls.push_back("progress"); }
        void analysisFinished() override { calls.push_back("finished"); }
        std::vector<std::string> calls;
    };

    addStandardBeats();
    study.deleteBeat(0);
    ASSERT_TRUE(study.needsAnalysis());
    std::vector<std::string> log;
    // The study is given raw pointers, so the analyses are held by unique_ptr: their addresses
    // stay the same when the vector grows.
    std::vector<std::unique_ptr<RecordingAnalysis>> analyses;
    // Registered out of order on purpose, so that a run in order of registration would fail the
    // check of the log.
    for (const char* name : {"PVC", "TRIGEMINY", "ARRHYTHMIA", "PSVC", "BIGEMINY", "PAUSE"}) {
        analyses.push_back(std::make_unique<RecordingAnalysis>(name, log));
        study.registerAnalysis(name, analyses.back().get());
    }
    RunObserver run;
    study.analyze(&run);

    EXPECT_EQ(log, (std::vector<std::string>{"ARRHYTHMIA", "BIGEMINY", "PAUSE", "PSVC", "PVC", "TRIGEMINY"}));
    // The deleted beat 0 is not handed over; the others arrive in beat order.
    for (const auto& analysis : analyses)
        EXPECT_EQ(analysis->beatIds, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(run.calls, (std::vector<std::string>{"started", "finished"}));
    // One results notice for the whole run, not one per analysis. The single beat notice is that
    // of the deletion above, so a run does not report beats as changed.
    EXPECT_EQ(observer.resultNotices, 1);
    EXPECT_EQ(observer.beatNotices, 1);
    EXPECT_FALSE(study.needsAnalysis());
}

}  // namespace

}  // namespace ergo_study_test
