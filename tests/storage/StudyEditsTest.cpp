#include "study/StudyEdits.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "classification/classes/BeatClass.h"
#include "platform/ChildProcess.h"
#include "platform/FileContents.h"
#include "signal/files/FileTestSupport.h"
#include "storage/NewUserDatabase.h"
#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/ErgoReportData.h"
#include "study/ErgoResultSet.h"

namespace study_edits_test {

namespace {

using ::testing::HasSubstr;

// What a file holds and when it was last written.
struct FileState {
    std::string bytes;
    timespec modified{};

    bool operator==(const FileState& other) const
    {
        return bytes == other.bytes && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

// What the edits told, in order.
struct HeardAspects : IStudyEditsObserver {
    void changed(StudyAspect aspect) override { aspects.push_back(aspect); }
    std::vector<StudyAspect> aspects;
};

class StudyEditsTest : public NewUserDatabase {
protected:
    // Study 1 of three valid, unclassified beats, saved and closed.
    void storeStudy()
    {
        Ergo::PatientData patient;
        patient.name = "Ana";
        database_->addPatient(patient);
        Ergo::StudyData data = thirteenLeadStudyRecord(TErgoStudy::PROCESSED_STUDY);
        TErgoStudy* study = database_->createStudy(data);
        appendSeconds(*study->getSignal(), 2.0);
        for (const double time : {0.3, 0.9, 1.5})
            addBeat(*study, time);
        ASSERT_TRUE(database_->saveStudy(study));
        ASSERT_TRUE(database_->closeStudy(study));
    }

    std::map<std::string, FileState> folderState() const
    {
        std::map<std::string, FileState> state;
        for (const auto& entry : std::filesystem::directory_iterator(dataFolder_)) {
            struct stat status {};
            ::stat(entry.path().c_str(), &status);
            state[entry.path().filename().string()] = {readFileBytes(entry.path().string()), status.st_mtim};
        }
        return state;
    }

    // The work of a child that an ordinary user runs, so the files' modes hold even where the tests run as
    // root, after the child prepared what the user meets; the folders on the way let that user in, and
    // every file of the data folder is the user's to write. 100: the child could not become that user.
    int asOrdinaryUser(const std::function<void()>& prepare, const std::function<int()>& work) const
    {
        for (const std::string& folder : {home_.path(), home_.path() + "/Ulvetta"})
            ::chmod(folder.c_str(), 0755);
        ::chmod(dataFolder_.c_str(), 0777);
        for (const auto& entry : std::filesystem::directory_iterator(dataFolder_))
            ::chmod(entry.path().c_str(), 0666);
        return runInChild([&] {
            prepare();
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 100;
            return work();
        });
    }

    // Every beat's stored class and the class that lists it agree; the beat edited is in a ventricular class
    // when relabelled, else still unclassified.
    static int beatsAgreeWithClasses(TErgoStudy& study, int beatId, bool relabelled)
    {
        TRawFileBeatClassification& classes = *study.getBeatClassification();
        for (int id = 0; id < study.getBeatList()->getCount(); ++id) {
            TBeat beat;
            if (!study.getBeatList()->getBeat(id, beat)) return 10;
            TBeatClass* listing =
                beat.getClassId() == 0 ? classes.getUnclassifiedClass() : classes.getClass(beat.getClassId());
            if (listing == nullptr) return 11;
            const auto& ids = listing->getBeatIds();
            if (std::count(ids.begin(), ids.end(), id) != 1) return 12;
            if (id == beatId && (relabelled ? listing->getBasicType() != 1 : beat.getClassId() != 0)) return 13;
        }
        return 0;
    }
};

// A relabel whose beat records or class file cannot be written is taken back whole: the beat keeps its type,
// no class lists it elsewhere, and nothing is written then or at the close (a full disk, found only by the
// class file's write, has the beat records written back as they were); with nothing in the way it is saved.
TEST_F(StudyEditsTest, ABeatEditThatCannotBeSavedIsTakenBackWholeAndWritesNothing)
{
    struct Case {
        const char* name;
        std::function<void(const NewUserDatabase&)> obstacle;  // in the ordinary user's child
        bool saved;
        bool beatsWrittenBack;
    };
    const auto readOnly = [this](const char* extension) {
        return [this, extension](const NewUserDatabase&) { ::chmod(file(1, extension).c_str(), 0444); };
    };
    const Case cases[] = {
        {"class file made read-only", readOnly(".class"), false, false},
        {"beat file made read-only", readOnly(".beats"), false, false},
        {"full disk",
         [this](const NewUserDatabase&) { setFileSizeLimit(std::filesystem::file_size(file(1, ".class"))); }, false,
         true},
        {"nothing in the way", [](const NewUserDatabase&) {}, true, true},
    };
    storeStudy();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::map<std::string, FileState> before = folderState();
        const int code = asOrdinaryUser(
            [&] { c.obstacle(*this); },
            [&] {
                TErgoStudy* review = database_->openStudy(1);
                if (review == nullptr) return 1;
                StudyEdits edits(*review, *database_);
                const int beat[] = {1};
                const std::string told = edits.reclassifyBeats(beat, "Ventricular");
                if (told.empty() != c.saved) return 2;
                if (!c.saved && told.find("No se pudieron guardar los cambios del estudio") == std::string::npos)
                    return 3;
                if (const int disagree = beatsAgreeWithClasses(*review, 1, c.saved)) return disagree;
                if (!c.saved && review->getBeatClassification()->getClassCount() != 0) return 4;
                return database_->closeStudy(review) ? 0 : 5;
            });
        if (code == 100) GTEST_SKIP() << "the test could not run as an ordinary user, so no file mode holds";
        ASSERT_EQ(code, 0);
        if (!c.saved) {
            for (auto& [name, state] : folderState()) {
                const bool writtenBack = c.beatsWrittenBack && name == "00000001.beats";
                EXPECT_TRUE(writtenBack ? before.at(name).bytes == state.bytes : before.at(name) == state)
                    << name << " was written";
            }
            continue;
        }
        TErgoStudy* study = database_->openStudy(1);
        ASSERT_NE(study, nullptr);
        EXPECT_EQ(beatsAgreeWithClasses(*study, 1, true), 0) << "as saved";
        ASSERT_TRUE(database_->closeStudy(study));
    }
}

// Edits made while the disk is full are kept, marked unsaved, and said so; the close refuses while they cannot
// be written, and once there is room it writes every one of them.
TEST_F(StudyEditsTest, EditsThatFailedToSaveOnAFullDiskAreAllWrittenByTheCloseOnceThereIsRoom)
{
    storeStudy();
    const int code = runInChild([&] {
        TErgoStudy* review = database_->openStudy(1);
        if (review == nullptr) return 1;
        StudyEdits edits(*review, *database_);
        setFileSizeLimit(200);
        const std::pair<StudyAspect, std::function<void()>> changes[] = {
            {StudyAspect::StudyData,
             [&] {
                 review->setInfo("patient/surname", "Peña");
                 review->setInfo("patient/weight", "82");
             }},
            {StudyAspect::Conclusion, [&] { review->setInfo("conclusion", "Prueba positiva"); }},
            {StudyAspect::Stages, [&] { review->getResultSet()->maxSysBp().setValue(212); }},
            {StudyAspect::Events,
             [&] { review->getEventList()->addEvent()->setDescription(std::string(300, 'e').c_str()); }},
            {StudyAspect::ReportData,
             [&] { review->getReportData()->setUserData("PR_INTERVAL", std::string(300, '1').c_str()); }},
        };
        for (const auto& [aspect, change] : changes) {
            const std::string told = edits.edit(aspect, change);
            if (told.find("se guardará al cerrar") == std::string::npos) return 10 + static_cast<int>(aspect);
            if (!edits.isUnsaved(aspect)) return 20 + static_cast<int>(aspect);
        }
        if (edits.close().empty() || !database_->isStudyOpen(1)) return 2;
        setFileSizeLimit(RLIM_INFINITY);
        const std::string told = edits.close();
        return told.empty() && !database_->isStudyOpen(1) ? 0 : 3;
    });
    ASSERT_EQ(code, 0);

    // The lists as the child left them on disk.
    database_.reset();
    database_ = std::make_unique<TVclErgoDatabase>(clock_);
    TErgoStudy* study = database_->openStudy(1);
    ASSERT_NE(study, nullptr);
    EXPECT_STREQ(study->getInfo("patient/surname"), "Peña");
    EXPECT_STREQ(study->getInfo("patient/weight"), "82");
    EXPECT_STREQ(study->getInfo("conclusion"), "Prueba positiva");
    EXPECT_EQ(study->getResultSet()->maxSysBp().getValue(), 212);
    ASSERT_EQ(study->getEventList()->getCount(), 1);
    EXPECT_EQ(std::string(study->getEventList()->getEvent(0)->getDescription()), std::string(300, 'e'));
    EXPECT_EQ(std::string(study->getReportData()->getUserData("PR_INTERVAL")), std::string(300, '1'));
    ASSERT_TRUE(database_->closeStudy(study));
}

// An edit whose study document cannot be written is written nowhere else either: the lists and the signal's
// header, which repeat parts of the document, keep their bytes and times until the document takes it.
TEST_F(StudyEditsTest, AnEditTheDocumentRefusesIsWrittenNowhereElse)
{
    storeStudy();
    TErgoStudy* study = database_->openStudy(1);
    ASSERT_NE(study, nullptr);
    StudyEdits edits(*study, *database_);
    const std::string document = file(1, ".study");
    // A folder in the document's place: the new file cannot be renamed over it, not even by root.
    std::filesystem::rename(document, document + ".aside");
    std::filesystem::create_directories(document + "/in the way");
    const std::map<std::string, FileState> before = folderState();
    const std::string told = edits.edit(StudyAspect::StudyData, [&] {
        study->setInfo("conclusion", "Prueba positiva");
        study->setInfo("patient/surname", "Peña");
    });
    EXPECT_THAT(told, HasSubstr(document));
    // The user is told where the study's text was kept.
    EXPECT_THAT(told, HasSubstr("'" + document + ".raw'"));
    for (const auto& [name, state] : folderState()) {
        // The text a failed document save leaves beside it for rescue by hand, which no reader takes for the study.
        if (name == "00000001.study.raw") continue;
        EXPECT_TRUE(before.contains(name) && before.at(name) == state) << name << " was written";
    }

    // Why it is unsaved stays with the document's aspects until they are saved, and is told again then.
    EXPECT_THAT(edits.whyUnsaved(StudyAspect::Conclusion), HasSubstr(document));
    EXPECT_EQ(edits.whyUnsaved(StudyAspect::Events), "");
    const std::string retried = edits.saveUnsaved();
    EXPECT_EQ(retried, edits.whyUnsaved(StudyAspect::StudyData));

    std::filesystem::remove_all(document);
    std::filesystem::rename(document + ".aside", document);
    // What shows the document's aspects hears that they were saved.
    HeardAspects heard;
    edits.attachObserver(&heard);
    EXPECT_EQ(edits.saveUnsaved(), "");
    EXPECT_EQ(heard.aspects,
              (std::vector<StudyAspect>{StudyAspect::StudyData, StudyAspect::Conclusion, StudyAspect::Stages}));
    EXPECT_EQ(edits.whyUnsaved(StudyAspect::StudyData), "");
    edits.detachObserver(&heard);
    for (const char* name : {"STUDIES", "PATIENTS", "00000001.study"})
        EXPECT_FALSE(before.at(name) == folderState().at(name)) << name << " follows the saved edit";
    EXPECT_EQ(edits.close(), "");
}

// An edit saved at once leaves nothing for the close, and the observers hear of each aspect once.
TEST_F(StudyEditsTest, ASavedEditIsToldToTheObserversAndLeavesNothingUnsaved)
{
    HeardAspects heard;
    storeStudy();
    TErgoStudy* study = database_->openStudy(1);
    ASSERT_NE(study, nullptr);
    StudyEdits edits(*study, *database_);
    edits.attachObserver(&heard);
    EXPECT_EQ(edits.edit(StudyAspect::Conclusion, [&] { study->setInfo("conclusion", "Normal"); }), "");
    const int beat[] = {0};
    EXPECT_EQ(edits.deleteBeats(beat), "");
    EXPECT_FALSE(edits.isUnsaved(StudyAspect::Conclusion));
    EXPECT_EQ(heard.aspects, (std::vector<StudyAspect>{StudyAspect::Conclusion, StudyAspect::Beats}));
    EXPECT_EQ(edits.close(), "");
    EXPECT_FALSE(database_->isStudyOpen(1));
}

}  // namespace

}  // namespace study_edits_test
