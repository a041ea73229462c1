#include "storage/StudyStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "classification/ClassificationSupport.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "platform/ChildProcess.h"
#include "platform/Exception.h"
#include "platform/FileContents.h"
#include "platform/ScopedEnvironment.h"
#include "signal/beats/Beat.h"
#include "signal/files/FileTestSupport.h"
#include "signal/files/RawFileBeatList.h"
#include "signal/files/RawFileSignal.h"
#include "storage/NewUserDatabase.h"
#include "storage/StudyFileNames.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoReportData.h"
#include "study/ErgoResultSet.h"
#include "study/ErgoStudy.h"
#include "support/FakeTrazaClock.h"
#include "support/OpenDescriptors.h"
#include "support/TempFolder.h"
#include "support/TraceInTempFolder.h"

namespace study_store_test {

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// A study of the database on a new user's machine, as the main window makes one.
class StudyStoreTest : public NewUserDatabase {
protected:
    static Ergo::StudyData studyData(int status = TErgoStudy::PROCESSED_STUDY)
    {
        Ergo::StudyData data = thirteenLeadStudyRecord(status);
        data.patientWeight = "70";
        data.conclusion = "Prueba negativa";
        return data;
    }

    // The patient first, then the study, as the main window does.
    TErgoStudy* newStudy(int status = TErgoStudy::PROCESSED_STUDY)
    {
        Ergo::PatientData patient;
        patient.name = "Ana";
        patient.city = "Córdoba";
        database_->addPatient(patient);
        Ergo::StudyData data = studyData(status);
        return database_->createStudy(data);
    }

    std::set<std::string> dataFiles() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dataFolder_))
            names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(StudyStoreTest, ANewStudyHasItsSevenFilesAndItsPatientsNumber)
{
    TErgoStudy* study = newStudy();
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(study->getId(), 1);
    EXPECT_EQ(study->getPatientId(), 1);
    for (const char* extension : {".study", ".ecg", ".beats", ".class", ".averages", ".events", ".report"})
        EXPECT_TRUE(std::filesystem::exists(file(1, extension))) << extension;
    EXPECT_TRUE(database_->isStudyOpen(1));
    EXPECT_STREQ(study->getInfo("patient/city"), "Córdoba");
    EXPECT_STREQ(study->getInfo("conclusion"), "Prueba negativa");
    EXPECT_EQ(study->getRiskFactors().size(), 16u);
    EXPECT_NE(study->getAnalysis("PVC"), nullptr);
    EXPECT_STREQ(study->getReportData()->getOption("printLead(12)"), "true");
    EXPECT_EQ(study->getSignal()->getChannelCount(), 13);

    Ergo::StudyData listed;
    ASSERT_TRUE(database_->getFirstStudy(listed));
    EXPECT_EQ(listed.id, 1);
    EXPECT_EQ(listed.conclusion, "Prueba negativa");
}

TEST_F(StudyStoreTest, WhatASaveCoveredComesBackWhenTheStudyIsOpenedAgain)
{
    TErgoStudy* study = newStudy();
    appendSeconds(*study->getSignal(), 3.0);
    addBeat(*study, 0.5);
    addBeat(*study, 1.3);
    study->getResultSet()->bpmTrend().add(0.5, 75);
    study->getProtocol()->insertStage(0).setDuration(120);
    study->getEventList()->addEvent()->setDescription("Fin de etapa");
    study->setInfo("patient/city", "Rosario");
    study->getSignal()->setHeartAxis("60");
    ASSERT_TRUE(database_->saveStudy(study));
    ASSERT_TRUE(database_->closeStudy(study));
    EXPECT_FALSE(database_->isStudyOpen(1));

    study = database_->openStudy(1);
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(study->getSignal()->getSampleCount(), 3000);
    EXPECT_EQ(study->getBeatList()->getCount(), 2);
    EXPECT_EQ(study->getBeatClassification()->getUnclassifiedClass()->getBeatCount(), 2);
    EXPECT_EQ(study->getResultSet()->bpmTrend().getCount(), 1);
    EXPECT_EQ(study->getProtocol()->getStageCount(), 1);
    ASSERT_EQ(study->getEventList()->getCount(), 1);
    EXPECT_STREQ(study->getEventList()->getEvent(0)->getDescription(), "Fin de etapa");
    EXPECT_STREQ(study->getInfo("patient/city"), "Rosario");
    EXPECT_STREQ(study->getSignal()->getHeartAxis(), "60");
    Ergo::PatientData patient;
    ASSERT_TRUE(database_->findPatient(1, patient));
    EXPECT_EQ(patient.city, "Rosario");
}

// A save writes a list only when it changes the list's record of the study or its patient.
TEST_F(StudyStoreTest, TheListsOnDiskFollowASaveThatChangesTheirRecords)
{
    TErgoStudy* study = newStudy();
    ASSERT_TRUE(database_->saveStudy(study));
    study->setInfo("conclusion", "Isquemia inducible");
    study->setInfo("patient/city", "Salta");
    ASSERT_TRUE(database_->saveStudy(study));
    EXPECT_THAT(readFileBytes(dataFolder_ + "/STUDIES"), HasSubstr("Isquemia inducible"));
    EXPECT_THAT(readFileBytes(dataFolder_ + "/PATIENTS"), HasSubstr("Salta"));
    ASSERT_TRUE(database_->saveStudy(study));
    EXPECT_THAT(readFileBytes(dataFolder_ + "/PATIENTS"), HasSubstr("Salta"));
}

TEST_F(StudyStoreTest, OpeningByStatusKeepsWhatHoldsData)
{
    struct Case {
        int status;
        int samplesAfterOpen;
        int beatsAfterOpen;
    };
    // New: a signal that holds samples is never emptied (opened as processed).
    // Acquired: the signal stays, the derived files are made anew. Unknown: as processed.
    const Case cases[] = {{TErgoStudy::NEW_STUDY, 2000, 1},
                          {TErgoStudy::ACQUIRED_STUDY, 2000, 0},
                          {TErgoStudy::PROCESSED_STUDY, 2000, 1},
                          {-1, 2000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        TErgoStudy* study = newStudy(c.status);
        const int number = study->getId();
        appendSeconds(*study->getSignal(), 2.0);
        addBeat(*study, 0.5);
        study->setStatus(c.status);
        ASSERT_TRUE(database_->saveStudy(study));
        ASSERT_TRUE(database_->closeStudy(study));

        study = database_->openStudy(number);
        ASSERT_NE(study, nullptr);
        EXPECT_EQ(study->getSignal()->getSampleCount(), c.samplesAfterOpen);
        EXPECT_EQ(study->getBeatList()->getCount(), c.beatsAfterOpen);
        ASSERT_TRUE(database_->closeStudy(study));
    }
}

// The document is read before anything is made or emptied: a new or acquired
// study's files would be made anew by the open.
TEST_F(StudyStoreTest, AStudyWhoseDocumentDoesNotLoadIsNotOpenedAndNoFileChanges)
{
    for (const int status : {TErgoStudy::NEW_STUDY, TErgoStudy::ACQUIRED_STUDY, TErgoStudy::PROCESSED_STUDY}) {
        SCOPED_TRACE(status);
        TErgoStudy* study = newStudy(status);
        const int number = study->getId();
        addBeat(*study, 0.5);
        study->getEventList()->addEvent()->setDescription("Fin de etapa");
        study->getReportData()->setUserData("MAX_BPM", "172");
        ASSERT_TRUE(database_->saveStudy(study));
        ASSERT_TRUE(database_->closeStudy(study));
        writeBytes(file(number, ".study"), "<ergoStudy version='1' id='1'><patientId>1</pat");
        std::map<std::string, std::string> before;
        for (const std::string& name : dataFiles())
            before[name] = readFileBytes(dataFolder_ + "/" + name);

        try {
            database_->openStudy(number);
            ADD_FAILURE() << "a study with a damaged document was opened";
        } catch (const Exception& failure) {
            EXPECT_THAT(failure.message(), HasSubstr("No se pudo abrir el estudio " + std::to_string(number)));
        }
        EXPECT_FALSE(database_->isStudyOpen(number));
        for (const auto& [name, bytes] : before)
            EXPECT_EQ(readFileBytes(dataFolder_ + "/" + name), bytes) << name;
    }
}

TEST_F(StudyStoreTest, AnOpenStudyIsNeitherOpenedTwiceNorDeleted)
{
    TErgoStudy* study = newStudy();
    ASSERT_TRUE(database_->saveStudy(study));
    EXPECT_THROW(database_->openStudy(1), Exception);
    database_->deleteStudy(1);
    EXPECT_TRUE(std::filesystem::exists(file(1, ".ecg")));

    TErgoStudy stranger;
    EXPECT_FALSE(database_->closeStudy(&stranger));
    EXPECT_TRUE(database_->closeStudy(study));
    database_->deleteStudy(1);
    EXPECT_FALSE(std::filesystem::exists(file(1, ".ecg")));
    Ergo::StudyData listed;
    EXPECT_FALSE(database_->getFirstStudy(listed));
    EXPECT_EQ(database_->openStudy(1), nullptr);
}

// A delete that fails at any one file of the study leaves every other file as it was and the study listed: the
// user was told it was not deleted, so nothing of it may be gone.
TEST_F(StudyStoreTest, ADeleteThatFailsAtAnyFileLeavesEveryOtherFileOfTheStudy)
{
    for (const char* blocked : kStudyFileExtensions) {
        SCOPED_TRACE(blocked);
        TErgoStudy* study = newStudy();
        const int number = study->getId();
        ASSERT_TRUE(database_->closeStudy(study));
        // A folder with a file in it, in that file's place, resists removal, for root too.
        const std::string blocker = file(number, blocked);
        std::filesystem::remove(blocker);
        std::filesystem::create_directories(blocker + "/in the way");
        std::map<std::string, std::string> before;
        for (const std::string& name : dataFiles())
            if (name.starts_with(studyFileName(number, "")))
                before[name] = std::filesystem::is_directory(dataFolder_ + "/" + name)
                                   ? "(folder)"
                                   : readFileBytes(dataFolder_ + "/" + name);

        EXPECT_THAT(database_->deleteStudy(number), HasSubstr("'" + blocker + "'"));
        for (const auto& [name, bytes] : before) {
            const std::string path = dataFolder_ + "/" + name;
            EXPECT_EQ(std::filesystem::is_directory(path) ? "(folder)" : readFileBytes(path), bytes) << name;
        }
        Ergo::StudyData listed;
        bool found = false;
        for (bool more = database_->getFirstStudy(listed); more; more = database_->getNextStudy(listed))
            found = found || listed.id == number;
        EXPECT_TRUE(found);
        std::filesystem::remove_all(blocker);
        EXPECT_EQ(database_->deleteStudy(number), "");
        for (const char* extension : kStudyFileExtensions)
            EXPECT_FALSE(std::filesystem::exists(file(number, extension))) << extension;
    }
    for (const std::string& name : dataFiles())
        EXPECT_FALSE(name.ends_with(".deleted")) << name;
}

TEST_F(StudyStoreTest, NumbersStepPastDeletedAndStrayStudiesAndAFailedCreateLeavesNothing)
{
    TErgoStudy* study = newStudy();
    ASSERT_TRUE(database_->closeStudy(study));
    database_->deleteStudy(1);
    writeBytes(file(2, ".study"), "stray");
    study = newStudy();
    EXPECT_EQ(study->getId(), 3) << "patient 1 is still listed, a stray study document holds 2";
    ASSERT_TRUE(database_->closeStudy(study));

    // Another study's file under the next number is never emptied.
    writeBytes(file(4, ".class"), "someone else's classes");
    Ergo::PatientData patient;
    database_->addPatient(patient);
    EXPECT_EQ(patient.id, 5) << "a stray class file holds 4";
    writeBytes(file(5, ".class"), "someone else's classes");
    Ergo::StudyData data = studyData();
    EXPECT_THROW(database_->createStudy(data), Exception);
    EXPECT_EQ(readFileBytes(file(5, ".class")), "someone else's classes");

    // A study that cannot be made whole leaves no file and no record behind.
    const int code = runInChild([&] {
        Ergo::PatientData another;
        database_->addPatient(another);
        limitFileSize(3000);  // the signal file's header does not fit
        Ergo::StudyData failing = studyData();
        try {
            database_->createStudy(failing);
        } catch (const Exception&) {
            return another.id;
        }
        return 0;
    });
    ASSERT_EQ(code, 6);
    for (const char* extension : {".study", ".ecg", ".beats", ".class", ".averages", ".events", ".report"})
        EXPECT_FALSE(std::filesystem::exists(file(6, extension))) << extension;
    Ergo::StudyData listed;
    ASSERT_TRUE(database_->getFirstStudy(listed));
    EXPECT_EQ(listed.id, 3);
    EXPECT_FALSE(database_->getNextStudy(listed));
}

TEST_F(StudyStoreTest, AProcessedStudyMissingDerivedFilesOpensWithThemMadeEmpty)
{
    TErgoStudy* study = newStudy();
    appendSeconds(*study->getSignal(), 1.0);
    ASSERT_TRUE(database_->saveStudy(study));
    ASSERT_TRUE(database_->closeStudy(study));
    for (const char* extension : {".beats", ".class", ".averages", ".events", ".report"})
        std::filesystem::remove(file(1, extension));
    study = database_->openStudy(1);
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(study->getBeatList()->getCount(), 0);
    EXPECT_EQ(study->getSignal()->getSampleCount(), 1000);
    ASSERT_TRUE(database_->closeStudy(study));

    std::filesystem::remove(file(1, ".ecg"));
    EXPECT_THROW(database_->openStudy(1), Exception);
}

// The beat records take a new class at once, the class file at the save: a
// review that dies in between leaves beats naming a class the class file does
// not list them in, and the first new class would take that code.
TEST_F(StudyStoreTest, AfterACrashEveryBeatNamesTheClassTheLastSaveListedItIn)
{
    TErgoStudy* study = newStudy();
    appendSeconds(*study->getSignal(), 2.0);
    for (const double time : {0.3, 0.9, 1.5})
        addBeat(*study, time);
    ASSERT_TRUE(database_->saveStudy(study));
    ASSERT_TRUE(database_->closeStudy(study));
    const int crashedReview = runInChild([&] {
        TErgoStudy* review = database_->openStudy(1);
        const int beats[] = {0, 1};
        review->reclassifyBeats(beats, 2, "Ventricular");
        return review->getBeatClassification()->getClassCount();
    });
    ASSERT_EQ(crashedReview, 1);

    study = database_->openStudy(1);
    ASSERT_NE(study, nullptr);
    TRawFileBeatClassification& classes = *study->getBeatClassification();
    EXPECT_EQ(classes.getClassCount(), 0);
    EXPECT_EQ(classes.getUnclassifiedClass()->getBeatCount(), 3);
    for (int id = 0; id < 3; ++id) {
        TBeat beat;
        ASSERT_TRUE(study->getBeatList()->getBeat(id, beat));
        EXPECT_EQ(beat.getClassId(), 0) << "beat " << id;
    }
    const int first[] = {0};
    study->reclassifyBeats(first, 1, "Normal");
    ASSERT_NE(classes.getClass(1), nullptr);
    EXPECT_EQ(classes.getClass(1)->getBeatCount(), 1);
    EXPECT_EQ(classes.getUnclassifiedClass()->getBeatCount(), 2);
}

// A study whose beats were never classified after its test (recorded before that was done) has a class
// file that lists none of them, or lists only some after a crash: the beats it leaves out open as a
// classification without grouping puts them, valid ones unclassified and the others discarded, each counted
// with what it brings to its class's sums, while the files stay byte for byte as they were.
TEST_F(StudyStoreTest, BeatsTheClassFileListsNowhereOpenUnclassifiedOrDiscardedAndTheFilesStayAsTheyWere)
{
    struct Case {
        const char* name;
        bool emptyClassFile;     // the file as created, before its first save
        bool firstBeatInAClass;  // beat 0 listed in a class of its own
        std::vector<int> unclassified;
    };
    const Case cases[] = {
        {"fixed classes without members", false, false, {0, 1, 2, 3}},
        {"class file never saved", true, false, {0, 1, 2, 3}},
        {"one beat listed in a class", false, true, {1, 2, 3}},
    };
    // Whole milliseconds in binary too: the beat record keeps milliseconds.
    const double rrs[] = {0.75, 0.5, 1.25, 0.625};
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TErgoStudy* study = newStudy();
        number = study->getId();
        appendSeconds(*study->getSignal(), 4.0);
        for (int id = 0; id < 5; ++id) {
            TBeat beat(id, study->getSignal());
            beat.setTime(0.3 + 0.6 * id);
            const bool valid = id < 4;
            beat.setValid(valid);
            beat.setClassId(valid ? 0 : -1);
            if (valid) beat.setBeatValue(TBeat::rrValue, rrs[id]);
            study->getBeatList()->addBeat(beat);
        }
        if (c.firstBeatInAClass) {
            TBeatClass* normal = study->getBeatClassification()->createClass();
            normal->setLabel(0, nullptr);
            normal->addBeat(0);
        }
        ASSERT_TRUE(database_->saveStudy(study));
        ASSERT_TRUE(database_->closeStudy(study));
        if (c.emptyClassFile) writeBytes(file(number, ".class"), "");
        const std::optional<std::string> classBytes = readFileContents(file(number, ".class"));
        const std::optional<std::string> beatBytes = readFileContents(file(number, ".beats"));
        ASSERT_TRUE(classBytes && beatBytes);

        study = database_->openStudy(number);
        ASSERT_NE(study, nullptr);
        TRawFileBeatClassification& classes = *study->getBeatClassification();
        EXPECT_EQ(classes.getUnclassifiedClass()->getBeatIds(), c.unclassified);
        EXPECT_EQ(classes.getDiscardedClass()->getBeatIds(), std::vector<int>{4});
        double rrSum = 0;
        for (const int id : c.unclassified)
            rrSum += rrs[id];
        EXPECT_DOUBLE_EQ(classes.getUnclassifiedClass()->getRRSum(), rrSum);
        EXPECT_EQ(classes.countBeats(""), c.firstBeatInAClass ? 1 : 0);
        EXPECT_FALSE(classes.hasChanges());
        ASSERT_TRUE(database_->closeStudy(study));
        EXPECT_EQ(readFileContents(file(number, ".class")), classBytes) << "opening is no edit";
        EXPECT_EQ(readFileContents(file(number, ".beats")), beatBytes);
    }

    // An edit then moves such a beat as it moves any unclassified beat, and its save lists the others.
    TErgoStudy* study = database_->openStudy(number);
    ASSERT_NE(study, nullptr);
    const int moved[] = {2};
    study->reclassifyBeats(moved, 1, "Ventricular");
    ASSERT_TRUE(database_->closeStudy(study));
    study = database_->openStudy(number);
    ASSERT_NE(study, nullptr);
    TRawFileBeatClassification& classes = *study->getBeatClassification();
    EXPECT_EQ(classes.getUnclassifiedClass()->getBeatIds(), (std::vector<int>{1, 3}));
    EXPECT_DOUBLE_EQ(classes.getUnclassifiedClass()->getRRSum(), rrs[1] + rrs[3]);
    EXPECT_EQ(classes.countBeats("Ventricular"), 1);
}

TEST_F(StudyStoreTest, TheStoredAveragesAreFilteredAndCutWhenAStudyIsOpened)
{
    TErgoStudy* study = newStudy();
    for (int stage = 0; stage < 5; ++stage)
        study->getProtocol()->insertStage(stage);
    appendSeconds(*study->getAverages(), 19.0);
    ASSERT_TRUE(database_->saveStudy(study));
    ASSERT_TRUE(database_->closeStudy(study));

    study = database_->openStudy(1);
    ASSERT_NE(study, nullptr);
    EXPECT_TRUE(study->averagesFiltered);
    EXPECT_EQ(study->getAverages()->getSampleCount(), 4000);
    EXPECT_EQ(std::filesystem::file_size(file(1, ".averages")), 19000u * 13 * 2) << "the file stays as it is";
}

// Another workstation's events and report cannot be derived again: an
// acquired study keeps them, and what its derived files held is kept beside them.
TEST_F(StudyStoreTest, OpeningAnAcquiredStudyKeepsItsEventsAndReportAndKeepsItsDerivedFilesAside)
{
    TErgoStudy* study = newStudy(TErgoStudy::ACQUIRED_STUDY);
    appendSeconds(*study->getSignal(), 2.0);
    appendSeconds(*study->getAverages(), 1.0);
    addBeat(*study, 0.5);
    study->getEventList()->addEvent()->setDescription("Dolor torácico");
    study->getReportData()->setUserData("MAX_BPM", "172");
    ASSERT_TRUE(database_->saveStudy(study));
    ASSERT_TRUE(study->getReportData()->save());
    ASSERT_TRUE(database_->closeStudy(study));
    std::map<std::string, std::string> derived;
    for (const char* extension : {".beats", ".class", ".averages"})
        derived[extension] = readFileBytes(file(1, extension));

    study = database_->openStudy(1);
    ASSERT_NE(study, nullptr);
    ASSERT_EQ(study->getEventList()->getCount(), 1);
    EXPECT_STREQ(study->getEventList()->getEvent(0)->getDescription(), "Dolor torácico");
    EXPECT_STREQ(study->getReportData()->getUserData("MAX_BPM"), "172");
    EXPECT_EQ(study->getBeatList()->getCount(), 0) << "the beats are found again from the signal";
    EXPECT_EQ(study->getSignal()->getSampleCount(), 2000);
    for (const auto& [extension, bytes] : derived) {
        std::vector<std::string> copies;
        for (const std::string& name : dataFiles())
            if (name.rfind("00000001" + extension + ".damaged-", 0) == 0) copies.push_back(name);
        ASSERT_EQ(copies.size(), 1u) << extension;
        EXPECT_EQ(readFileBytes(dataFolder_ + "/" + copies[0]), bytes) << extension;
    }
    ASSERT_TRUE(database_->closeStudy(study));
}

// A failed write is told with its reason, and a close that cannot write
// leaves the study open with its edits until the write works.
TEST_F(StudyStoreTest, AFailedSaveOrCloseSaysWhyAndACloseThatFailedKeepsTheStudyOpen)
{
    TErgoStudy* study = newStudy();
    appendSeconds(*study->getSignal(), 1.0);
    ASSERT_TRUE(database_->saveStudy(study));
    EXPECT_EQ(database_->getLastSaveFailure(), "");
    ASSERT_TRUE(database_->closeStudy(study));
    // More events than the file-size limit lets the event file hold; every other file fits.
    constexpr int kEvents = 2000;
    constexpr rlim_t kLimit = 160'000;

    const int code = runInChild([&] {
        TErgoStudy* review = database_->openStudy(1);
        for (int i = 0; i < kEvents; ++i)
            review->getEventList()->addEvent()->setDescription("Extrasístole ventricular aislada del registro");
        setFileSizeLimit(kLimit);
        if (database_->saveStudy(review)) return 1;
        const std::string reason = database_->getLastSaveFailure();
        if (reason.find("00000001.events") == std::string::npos ||
            reason.find("Archivo demasiado grande") == std::string::npos)
            return 2;
        // The study's own files report into it too, and a save that worked empties it.
        if (!review->getReportData()->save() || !database_->getLastSaveFailure().empty()) return 7;
        if (review->getEventList()->save() || database_->getLastSaveFailure().find(".events") == std::string::npos)
            return 8;
        if (database_->closeStudy(review) || !database_->isStudyOpen(1)) return 3;
        if (database_->getLastSaveFailure() != reason || review->getEventList()->getCount() != kEvents) return 4;
        setFileSizeLimit(RLIM_INFINITY);
        if (!database_->closeStudy(review) || database_->isStudyOpen(1)) return 5;
        return database_->getLastSaveFailure().empty() ? 0 : 6;
    });
    ASSERT_EQ(code, 0);
    EXPECT_GT(std::filesystem::file_size(file(1, ".events")), kLimit);
    study = database_->openStudy(1);
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(study->getEventList()->getCount(), kEvents);
    ASSERT_TRUE(database_->closeStudy(study));
}

// A list that cannot be written fails the save, with its reason; the other files are written.
TEST_F(StudyStoreTest, ASaveWhoseListCannotBeWrittenAnswersFalse)
{
    TErgoStudy* study = newStudy();
    ASSERT_TRUE(database_->saveStudy(study));
    // A folder in the list's place: the new list cannot be renamed over it.
    std::filesystem::remove(dataFolder_ + "/STUDIES");
    std::filesystem::create_directories(dataFolder_ + "/STUDIES/held");
    study->setInfo("conclusion", "Isquemia inducible");
    EXPECT_FALSE(database_->saveStudy(study));
    EXPECT_THAT(database_->getLastSaveFailure(), HasSubstr("STUDIES"));
    EXPECT_THAT(readFileBytes(file(1, ".study")), HasSubstr("Isquemia inducible"));

    std::filesystem::remove_all(dataFolder_ + "/STUDIES");
    EXPECT_TRUE(database_->saveStudy(study));
    EXPECT_EQ(database_->getLastSaveFailure(), "");
    EXPECT_THAT(readFileBytes(dataFolder_ + "/STUDIES"), HasSubstr("Isquemia inducible"));
    ASSERT_TRUE(database_->closeStudy(study));
}

// A study or patient that left its list while the study was open (a rebuild
// that did not find its document) is put back by the next save.
TEST_F(StudyStoreTest, ASaveAddsBackAStudyAndPatientMissingFromTheLists)
{
    TErgoStudy* study = newStudy();
    ASSERT_TRUE(database_->saveStudy(study));
    std::filesystem::remove(file(1, ".study"));
    database_->rebuildStudyList();
    database_->deletePatient(1);
    Ergo::StudyData listed;
    ASSERT_FALSE(database_->getFirstStudy(listed));

    ASSERT_TRUE(database_->saveStudy(study));
    ASSERT_TRUE(database_->getFirstStudy(listed));
    EXPECT_EQ(listed.id, 1);
    EXPECT_EQ(listed.conclusion, "Prueba negativa");
    Ergo::PatientData patient;
    ASSERT_TRUE(database_->findPatient(1, patient));
    EXPECT_EQ(patient.name, "Ana");
    EXPECT_THAT(readFileBytes(dataFolder_ + "/STUDIES"), HasSubstr("Prueba negativa"));
    EXPECT_THAT(readFileBytes(dataFolder_ + "/PATIENTS"), HasSubstr("Ana"));
    ASSERT_TRUE(database_->closeStudy(study));
}

// The event file is replaced by renaming a new file over it: a close writes it once.
TEST_F(StudyStoreTest, ACloseWritesTheEventFileOnce)
{
    TErgoStudy* study = newStudy();
    study->getEventList()->addEvent()->setDescription("Fin de etapa");
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(::inotify_add_watch(watch, dataFolder_.c_str(), IN_MOVED_TO), 0);
    ASSERT_TRUE(database_->closeStudy(study));
    int replaced = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && std::string(event->name) == "00000001.events") ++replaced;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    ::close(watch);
    EXPECT_EQ(replaced, 1);
    EXPECT_THAT(readFileBytes(file(1, ".events")), HasSubstr("Fin de etapa"));
}

// An event file cut short (a crash, a full disk) keeps every event it holds
// whole; the user hears once which file it is and where its original is kept.
TEST_F(StudyStoreTest, ACutEventFileOpensWithItsWholeEventsAndSaysWhereItsOriginalIs)
{
    TErgoStudy* study = newStudy();
    for (const char* description : {"Etapa 1", "Marca", "Etapa 2"})
        study->getEventList()->addEvent()->setDescription(description);
    ASSERT_TRUE(database_->closeStudy(study));
    const std::string eventsPath = file(1, ".events");
    const std::string whole = readFileBytes(eventsPath);
    const std::string copy = eventsPath + ".damaged-20240305-090503";
    const auto endOfEvent = [&](int n) {
        std::size_t at = 0;
        for (int i = 0; i < n; ++i)
            at = whole.find("/>", at) + 2;
        return at;
    };
    const struct {
        std::size_t cut;
        std::vector<std::string> events;
    } cases[] = {
        {endOfEvent(1) - 4, {}},
        {endOfEvent(1) + 1, {"Etapa 1"}},
        {endOfEvent(2) - 20, {"Etapa 1"}},
        {endOfEvent(3), {"Etapa 1", "Marca", "Etapa 2"}},
        {whole.size() - 3, {"Etapa 1", "Marca", "Etapa 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut);
        const std::string cut = whole.substr(0, c.cut);
        writeBytes(eventsPath, cut);
        std::filesystem::remove(copy);
        notices_.messages.clear();

        study = database_->openStudy(1);
        ASSERT_NE(study, nullptr);
        std::vector<std::string> read;
        for (int i = 0; i < study->getEventList()->getCount(); ++i)
            read.emplace_back(study->getEventList()->getEvent(i)->getDescription());
        EXPECT_EQ(read, c.events);
        EXPECT_EQ(
            notices_.messages,
            std::vector<std::string>{"No se pudo leer entero el archivo de eventos " + eventsPath +
                                     ": el estudio se abre con los eventos que se pudieron leer (" +
                                     std::to_string(c.events.size()) + "). El original se conserva en " + copy + "."});
        EXPECT_EQ(readFileBytes(copy), cut);
        ASSERT_TRUE(database_->closeStudy(study));

        // Said once: the close wrote the events that were read.
        study = database_->openStudy(1);
        ASSERT_NE(study, nullptr);
        EXPECT_EQ(study->getEventList()->getCount(), static_cast<int>(c.events.size()));
        EXPECT_EQ(notices_.messages.size(), 1u);
        ASSERT_TRUE(database_->closeStudy(study));
    }
}

// A program started while a study is open (the mail client, a viewer) holds none of its files.
TEST_F(StudyStoreTest, AStartedProgramInheritsNoFileOfAnOpenStudy)
{
    TErgoStudy* study = newStudy();
    appendSeconds(*study->getSignal(), 1.0);
    addBeat(*study, 0.5);
    ASSERT_FALSE(descriptorsOpenOn(file(1, ".ecg")).empty()) << "the signal file is held open";
    std::FILE* listing = ::popen("ls -l /proc/self/fd/", "r");
    ASSERT_NE(listing, nullptr);
    std::string inherited;
    char line[512];
    while (std::fgets(line, sizeof line, listing) != nullptr)
        inherited += line;
    ASSERT_EQ(::pclose(listing), 0);
    EXPECT_THAT(inherited, Not(HasSubstr(dataFolder_))) << inherited;
    ASSERT_TRUE(database_->closeStudy(study));
}

// A study on a folder that cannot be written (a colleague's disk mounted
// read-only) can be reviewed: it opens, reads and closes when nothing changed.
// A study whose document a crash cut inside its last values opens for review
// with word of the cut; the file keeps what the cut left until it is saved.
TEST_F(StudyStoreTest, AStudyCutShortOpensWithWordOfTheCutAndItsFileAsItWas)
{
    TErgoStudy* study = newStudy();
    appendSeconds(*study->getSignal(), 1.0);
    study->getResultSet()->sysBpPerStage().setValue(0, 130);
    study->getResultSet()->sysBpPerStage().setValue(1, 150);
    ASSERT_TRUE(database_->saveStudy(study));
    ASSERT_TRUE(database_->closeStudy(study));
    const std::string path = file(1, ".study");
    const std::string whole = readFileBytes(path);
    const std::size_t lastArray = whole.rfind("<valueArrayResult name=\"SYS_BP_PER_STAGE\"");
    ASSERT_NE(lastArray, std::string::npos);
    ASSERT_EQ(whole.find("<valueArrayResult", lastArray + 1), std::string::npos) << "the last value array";
    const std::string cut = whole.substr(0, whole.find("150", lastArray));
    writeBytes(path, cut);
    const auto written = std::filesystem::last_write_time(path) - std::chrono::hours(1);
    std::filesystem::last_write_time(path, written);

    TErgoStudy* review = database_->openStudy(1);
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->getResultSet()->sysBpPerStage().getValue(0), 130.0);
    EXPECT_THAT(notices_.messages,
                ElementsAre("El documento del estudio 1 está cortado en el byte " + std::to_string(cut.size()) +
                            ", dentro de los valores de 'SYS_BP_PER_STAGE': faltan los resultados que seguían al "
                            "corte."));
    EXPECT_EQ(readFileBytes(path), cut);
    EXPECT_EQ(std::filesystem::last_write_time(path), written);
    database_->closeStudy(review);
}

TEST_F(StudyStoreTest, AStudyInAFolderThatCannotBeWrittenIsReviewed)
{
    TErgoStudy* study = newStudy();
    appendSeconds(*study->getSignal(), 2.0);
    addBeat(*study, 0.5);
    study->getEventList()->addEvent()->setDescription("Fin de etapa");
    ASSERT_TRUE(database_->saveStudy(study));
    ASSERT_TRUE(database_->closeStudy(study));
    const std::vector<std::string> folders = {home_.path(), home_.path() + "/Ulvetta", dataFolder_};

    // Root writes whatever the modes say: the child of a root test reads as an ordinary user.
    const int code = runInChild([&] {
        for (const std::string& folder : folders)
            ::chmod(folder.c_str(), 0755);
        for (const std::string& name : dataFiles())
            ::chmod((dataFolder_ + "/" + name).c_str(), 0444);
        ::chmod(dataFolder_.c_str(), 0555);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 100;
        TErgoStudy* review = database_->openStudy(1);
        if (review == nullptr) return 1;
        if (review->getSignal()->getSampleCount() != 2000 || review->getBeatList()->getCount() != 1 ||
            review->getEventList()->getCount() != 1)
            return 2;
        return database_->closeStudy(review) ? 0 : 3;
    });
    ::chmod(dataFolder_.c_str(), 0755);
    EXPECT_EQ(code, 0);
}

// A study that cannot be written is opened as stored and says so with the
// file that refused: an acquired one is neither re-derived nor copied aside,
// a save writes nothing and says why, and the close writes nothing either.
TEST_F(StudyStoreTest, AStudyThatCannotBeWrittenOpensReadOnlyAndSaysWhy)
{
    struct Case {
        const char* name;
        int status;
        bool filesReadOnly;
        bool folderReadOnly;
    };
    const Case cases[] = {{"files read-only in a writable folder", TErgoStudy::PROCESSED_STUDY, true, false},
                          {"a read-only folder", TErgoStudy::PROCESSED_STUDY, false, true},
                          {"an acquired study in a read-only folder", TErgoStudy::ACQUIRED_STUDY, true, true}};
    const std::vector<std::string> folders = {home_.path(), home_.path() + "/Ulvetta", dataFolder_};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        database_.reset();
        std::filesystem::remove_all(dataFolder_);
        database_ = std::make_unique<TVclErgoDatabase>(clock_);
        TErgoStudy* study = newStudy(test.status);
        appendSeconds(*study->getSignal(), 2.0);
        addBeat(*study, 0.5);
        study->getEventList()->addEvent()->setDescription("Fin de etapa");
        ASSERT_TRUE(database_->saveStudy(study));
        ASSERT_TRUE(database_->closeStudy(study));
        for (const std::string& folder : folders)
            ::chmod(folder.c_str(), 0755);
        std::map<std::string, std::string> before;
        for (const std::string& name : dataFiles()) {
            if (test.filesReadOnly) ::chmod((dataFolder_ + "/" + name).c_str(), 0444);
            if (std::filesystem::is_regular_file(dataFolder_ + "/" + name))
                before[name] = readFileBytes(dataFolder_ + "/" + name);
        }
        // Writable by whoever the child reads as, or by nobody.
        ::chmod(dataFolder_.c_str(), test.folderReadOnly ? 0555 : 0777);
        const std::string refused = test.folderReadOnly ? dataFolder_ : file(1, ".study");
        notices_.messages.clear();

        // Root writes whatever the modes say: the child of a root test reads as an ordinary user.
        const int code = runInChild([&] {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 100;
            TErgoStudy* review = nullptr;
            try {
                review = database_->openStudy(1);
            } catch (const Exception&) {
                return 1;
            }
            if (review == nullptr || review->getBeatList()->getCount() != 1 || review->getEventList()->getCount() != 1)
                return 2;
            const std::string notice = "Estudio 1 abierto sólo para lectura: no se puede escribir en '" + refused +
                                       "' (Permiso denegado). Se puede revisar, pero no modificar.";
            if (notices_.messages != std::vector<std::string>{notice}) {
                for (const std::string& message : notices_.messages)
                    std::fprintf(stderr, "told: %s\n", message.c_str());
                return 3;
            }
            review->setInfo("conclusion", "Cambiada");
            if (database_->saveStudy(review)) return 4;
            if (database_->getLastSaveFailure().find("sólo para lectura") == std::string::npos) return 5;
            return database_->closeStudy(review) ? 0 : 6;
        });
        ::chmod(dataFolder_.c_str(), 0755);
        EXPECT_EQ(code, 0) << "1 not opened, 2 not whole, 3 not told, 4 saved, 5 not said why, 6 not closed";
        std::map<std::string, std::string> after;
        for (const std::string& name : dataFiles())
            if (std::filesystem::is_regular_file(dataFolder_ + "/" + name))
                after[name] = readFileBytes(dataFolder_ + "/" + name);
        EXPECT_EQ(after, before) << "every file as it was, none added";
    }
}

// A study that cannot be written whose event file was cut short still says
// so, with every whole event it holds, and leaves the file as it is.
TEST_F(StudyStoreTest, AReadOnlyStudyWithACutEventFileSaysSoAndKeepsTheFile)
{
    TErgoStudy* study = newStudy();
    appendSeconds(*study->getSignal(), 2.0);
    for (const char* description : {"Fin de etapa", "Dolor precordial"})
        study->getEventList()->addEvent()->setDescription(description);
    ASSERT_TRUE(database_->saveStudy(study));
    ASSERT_TRUE(database_->closeStudy(study));
    const std::string events = file(1, ".events");
    const std::string whole = readFileBytes(events);
    const std::string cut = whole.substr(0, whole.find("Dolor precordial"));
    writeBytes(events, cut);
    for (const std::string& folder : {home_.path(), home_.path() + "/Ulvetta"})
        ::chmod(folder.c_str(), 0755);
    for (const std::string& name : dataFiles())
        ::chmod((dataFolder_ + "/" + name).c_str(), 0444);
    ::chmod(dataFolder_.c_str(), 0555);
    const std::set<std::string> before = dataFiles();

    const int code = runInChild([&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 100;
        TErgoStudy* review = database_->openStudy(1);
        if (review == nullptr || review->getEventList()->getCount() != 1) return 1;
        const std::vector<std::string> told = {
            "No se pudo leer entero el archivo de eventos " + events +
                ": el estudio se abre con los eventos que se pudieron leer (1). El archivo no se modificará.",
            "Estudio 1 abierto sólo para lectura: no se puede escribir en '" + dataFolder_ +
                "' (Permiso denegado). Se puede revisar, pero no modificar."};
        if (notices_.messages != told) {
            for (const std::string& message : notices_.messages)
                std::fprintf(stderr, "told: %s\n", message.c_str());
            return 2;
        }
        return database_->closeStudy(review) ? 0 : 3;
    });
    ::chmod(dataFolder_.c_str(), 0755);
    EXPECT_EQ(code, 0) << "1 not opened with the whole event, 2 not told, 3 not closed";
    EXPECT_EQ(readFileBytes(events), cut);
    EXPECT_EQ(dataFiles(), before) << "nothing kept aside";
}

// Whatever part of a study cannot be opened, the message names its file.
TEST_F(StudyStoreTest, AnOpenThatFailsNamesTheFile)
{
    TErgoStudy* study = newStudy();
    appendSeconds(*study->getSignal(), 1.0);
    ASSERT_TRUE(database_->saveStudy(study));
    ASSERT_TRUE(database_->closeStudy(study));
    for (const char* extension : {".class", ".beats", ".averages", ".ecg"}) {
        SCOPED_TRACE(extension);
        const std::string path = file(1, extension);
        const std::string held = dataFolder_ + "/held";
        std::filesystem::rename(path, held);
        std::filesystem::create_directory(path);
        try {
            database_->openStudy(1);
            ADD_FAILURE() << "opened";
        } catch (const Exception& failure) {
            EXPECT_THAT(failure.message(), HasSubstr("'" + path + "'"));
        }
        EXPECT_FALSE(database_->isStudyOpen(1));
        std::filesystem::remove(path);
        std::filesystem::rename(held, path);
    }
}

// A rate no ECG is sampled at is refused by name before any file is opened.
TEST_F(StudyStoreTest, AStudySampledAtOneHertzIsRefusedClearly)
{
    Ergo::PatientData patient;
    database_->addPatient(patient);
    Ergo::StudyData data = studyData();
    data.ECGSamplingRate = "1";
    TErgoStudy* study = database_->createStudy(data);
    appendSeconds(*study->getSignal(), 30.0);
    ASSERT_TRUE(database_->saveStudy(study));
    ASSERT_TRUE(database_->closeStudy(study));
    try {
        database_->openStudy(1);
        FAIL() << "opened";
    } catch (const Exception& failure) {
        EXPECT_EQ(
            failure.message(),
            "No se puede abrir el estudio 1: su señal está muestreada a 1 Hz, y un ECG necesita al menos 100 Hz.");
    }
    EXPECT_FALSE(database_->isStudyOpen(1));
}

}  // namespace

}  // namespace study_store_test
