/*
 * Runs TempSignalFiles against a real folder that each test gets for itself, and judges the
 * results by the bytes on disk as well as by the return values. A test first creates one or more
 * files from studies built by the fixture, then opens, deletes or moves them by the number that
 * creation answered. That number is the only handle: path() turns it into the file's location.
 * Signals and studies stay in the fixture until the test ends, because the studies refer to their
 * signals by raw pointer.
 */
#include "storage/TempSignalFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "signal/core/BufferedSignal.h"
#include "signal/files/RawFileSignal.h"
#include "storage/EcgHeader.h"
#include "storage/StorageSupport.h"
#include "study/ErgoStudy.h"
#include "support/TempFolder.h"
#include "support/TraceInTempFolder.h"

namespace temp_signal_files_test {

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Signal files of no study in a data folder of their own, made from a study
// whose signal has the given channels at 1000 Hz.
class TempSignalFilesTest : public ::testing::Test {
protected:
    int createFile(int channels = 13, int studyId = 7)
    {
        // Held by unique_ptr so that growth of the vector leaves each signal at the address its
        // study was given.
        signals_.push_back(std::make_unique<TBufferedSignal<short>>(1000, 1000, channels, 1000));
        studies_.push_back(std::make_unique<TErgoStudy>());
        TErgoStudy& study = *studies_.back();
        study.setId(studyId);
        study.setPatientId(studyId);
        study.setSignal(signals_.back().get());
        return files_.createTempSignalFile(&study);
    }

    std::string fileBytes(int number) const { return readFileBytes(files_.path(number)); }

    // Declared before files_, whose initializer takes its path; the folder is also destroyed after
    // it.
    TempFolder dataFolder_;
    TempSignalFiles files_{dataFolder_.path()};
    // Declared before studies_ so that the studies, which point at these signals, are destroyed
    // first.
    std::vector<std::unique_ptr<TSignal>> signals_;
    std::vector<std::unique_ptr<TErgoStudy>> studies_;
};

TEST_F(TempSignalFilesTest, EachNewFileHasItsOwnNumberAndHoldsTheHeaderAlone)
{
    const int first = createFile(13, 7);
    const int second = createFile(13, 8);
    EXPECT_NE(first, second);
    for (const int number : {first, second}) {
        SCOPED_TRACE(number);
        // regex_match compares the whole name: a 1 and seven digits, so numbers run from 10000000
        // to 19999999.
        EXPECT_TRUE(std::regex_match(std::filesystem::path(files_.path(number)).filename().string(),
                                     std::regex("1[0-9]{7}\\.ecg")));
        const std::string bytes = fileBytes(number);
        ASSERT_EQ(bytes.size(), static_cast<std::size_t>(kEcgHeaderSize)) << "the header and no sample";
        EXPECT_THAT(bytes, StartsWith("<ergoFile"));
        EXPECT_EQ(bytes.back(), '\0');
    }
    EXPECT_THAT(fileBytes(first), HasSubstr("<studyID>7</studyID>")) << "the second file is another file";
    EXPECT_THAT(fileBytes(second), HasSubstr("<studyID>8</studyID>"));
}

TEST_F(TempSignalFilesTest, AFileIsReadAsThirteenLeadsAt1000HzWhateverItsHeaderSays)
{
    const int number = createFile(12);
    EXPECT_THAT(fileBytes(number), HasSubstr("<channels>12</channels>"));
    // 1300 frames of 12 leads are 1200 frames of 13.
    writeBytes(files_.path(number), fileBytes(number) + std::string(12 * 1300 * sizeof(short), '\1'));

    TRawFileSignal<short>* signal = files_.openSignalFile(number);
    ASSERT_NE(signal, nullptr);
    EXPECT_EQ(signal->getChannelCount(), 13);
    EXPECT_EQ(signal->getSampleRate(), 1000);
    // The 12 * 1300 = 15600 samples make 15600 / 13 = 1200 frames; a reader that believed the
    // header would answer 1300.
    EXPECT_EQ(signal->getSampleCount(), 1200);
    TempSignalFiles::releaseSignal(signal);
    // Releasing null has to be accepted and do nothing harmful.
    TempSignalFiles::releaseSignal(nullptr);

    EXPECT_THROW(files_.openSignalFile(number + 1), Exception) << "no such file";
}

TEST_F(TempSignalFilesTest, DeletingAnswersNonZeroOnlyForAFileThatWasThere)
{
    const int number = createFile();
    EXPECT_NE(files_.deleteSignalFile(number), 0);
    EXPECT_FALSE(std::filesystem::exists(files_.path(number)));
    EXPECT_EQ(files_.deleteSignalFile(number), 0);
}

TEST_F(TempSignalFilesTest, MovingReplacesTheTargetAndAMissingSourceLeavesItAlone)
{
    const int source = createFile(13, 7);
    const int target = createFile(13, 8);
    // Read before the move, since the source path is gone afterwards. The two headers differ in
    // their study number, 7 against 8, so equal bytes prove the target was replaced.
    const std::string sourceBytes = fileBytes(source);
    EXPECT_NE(files_.moveSignalFile(source, target), 0);
    EXPECT_FALSE(std::filesystem::exists(files_.path(source)));
    EXPECT_EQ(fileBytes(target), sourceBytes);

    // The source is gone now: the target keeps what it holds.
    EXPECT_EQ(files_.moveSignalFile(source, target), 0);
    EXPECT_EQ(fileBytes(target), sourceBytes);
}

}  // namespace

}  // namespace temp_signal_files_test
