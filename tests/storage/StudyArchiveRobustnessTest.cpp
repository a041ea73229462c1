// Randomized checks of what a study archive brings from another workstation:
// mutated study documents and signal-file headers through their readers, and
// mutated whole archives through the import. Fixed seeds, so every run is the
// same; a failure names its seed.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "platform/Exception.h"
#include "storage/ArchiveDatabase.h"
#include "storage/EcgHeader.h"
#include "storage/StudyDocument.h"
#include "storage/ZipReader.h"
#include "support/Random.h"

namespace study_archive_robustness_test {

namespace {

// Bytes that mean something to XML, numbers and ZIP headers.
constexpr char kMeaningfulBytes[] = "<>/='\"&;#x0123456789-.e \n\0\xff\x7fPK\x01\x02\x03\x04\x05\x06";
constexpr std::string_view kMeaningful(kMeaningfulBytes, sizeof kMeaningfulBytes - 1);

class StudyArchiveRobustnessTest : public ArchiveDatabase {
protected:
    void SetUp() override { ASSERT_EQ(newStudy("Ana", 0.4), 1); }

    std::string work(const std::string& name) const { return scratch_.file(name); }

    TempFolder scratch_;
};

TEST_F(StudyArchiveRobustnessTest, MutatedStudyDocumentsAreReadOrRefusedAlike)
{
    const std::string document = readFileBytes(file(1, ".study"));
    int read = 0;
    for (std::uint64_t seed = 1; seed <= 3000; ++seed) {
        Random random(seed);
        writeBytes(work("mutated.study"), mutatedBytes(document, random, kMeaningful, 0, document.size()));
        Ergo::StudyData record;
        TErgoStudy study;
        const bool loaded = StudyDocument::loadStudyFile(work("mutated.study"), record);
        ASSERT_EQ(StudyDocument::readStudyXml(work("mutated.study"), &study), loaded) << "seed " << seed;
        ASSERT_EQ(record.patientId, record.id) << "seed " << seed;
        read += loaded;
    }
    EXPECT_GT(read, 300) << "the mutations leave many documents readable";
    EXPECT_LT(read, 2700) << "and damage many";
}

TEST_F(StudyArchiveRobustnessTest, MutatedSignalHeadersGiveAPatientOrNone)
{
    const std::string signal = readFileBytes(file(1, ".ecg")).substr(0, kEcgHeaderSize + 2600);
    const std::size_t headerEnd = signal.find('\0');
    int read = 0;
    for (std::uint64_t seed = 1; seed <= 3000; ++seed) {
        Random random(seed);
        writeBytes(work("mutated.ecg"), mutatedBytes(signal, random, kMeaningful, 0, headerEnd));
        Ergo::PatientData patient;
        patient.name = "untouched";
        const bool found = readPatientFromEcgHeader(work("mutated.ecg"), patient);
        ASSERT_TRUE(found || patient.name == "untouched") << "seed " << seed;
        read += found;
    }
    EXPECT_GT(read, 300);
    EXPECT_LT(read, 2700);
}

TEST_F(StudyArchiveRobustnessTest, AMutatedArchiveGivesAWholeStudyOrAClearErrorAndNothingElse)
{
    const std::string archive = home_.file("study.zip");
    database_->exportArchive(
        [] {
            StringList ids;
            ids.add("1");
            return ids;
        }(),
        archive.c_str());
    const std::string bytes = readFileBytes(archive);
    const auto outsideOfData = [&] {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.path()))
            if (entry.path().string().rfind(dataFolder_, 0) != 0) found.insert(entry.path().string());
        return found;
    };
    const std::set<std::string> outside = outsideOfData();
    auto before = dataFiles();
    int imported = 0;
    for (std::uint64_t seed = 1; seed <= 2000; ++seed) {
        Random random(seed);
        // Half the cases change the central directory and the comment, which decide what is read.
        const std::size_t from = random.below(2) == 0 ? 0 : bytes.size() - std::min<std::size_t>(bytes.size(), 700);
        const std::string changed = mutatedBytes(bytes, random, kMeaningful, from, bytes.size());
        int number = 0;
        try {
            number = database_->importArchive(*ZipReader::openBytes(changed, "mutated.zip"));
        } catch (const Exception&) {
            ASSERT_EQ(dataFiles(), before) << "seed " << seed;
            continue;
        }
        // A whole study (the import opened, saved and closed it): listed, with
        // its patient, its document and its signal; a member the archive
        // lacked is made when the study is opened. Then it goes, for the next case.
        ++imported;
        Ergo::PatientData patient;
        ASSERT_TRUE(database_->findPatient(number, patient)) << "seed " << seed;
        ASSERT_EQ(studyNumbers().back(), number) << "seed " << seed;
        for (const char* extension : {".study", ".ecg"})
            ASSERT_TRUE(std::filesystem::exists(file(number, extension))) << "seed " << seed << " " << extension;
        database_->deleteStudy(number);
        database_->deletePatient(number);
        // The study list keeps the largest number given.
        before = dataFiles();
    }
    EXPECT_GT(imported, 50) << "some mutations leave the study readable";
    EXPECT_EQ(outsideOfData(), outside) << "nothing written outside the data folder";
}

}  // namespace

}  // namespace study_archive_robustness_test
