/*
 * Runs studies through export and import against a database folder on disk, and checks both what
 * arrives and what is left after a refusal. The fixture prepares two studies and an archive of
 * them; crafted archives and loose recording folders are derived from the same files. Refusals are
 * judged by comparing a snapshot taken before with one taken after, so a case must finish its own
 * preparation before the first snapshot. New numbers follow the largest one in use, which is why
 * 21 and 22 recur as expected results.
 */
#include "storage/StudyArchive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"
#include "platform/Exception.h"
#include "storage/ArchiveDatabase.h"
#include "storage/CraftedZip.h"
#include "storage/EcgHeader.h"
#include "storage/StudyDocument.h"
#include "storage/ZipReader.h"
#include "study/ErgoReportData.h"
#include "support/OpenDescriptors.h"

namespace study_archive_test {

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The order counts: an exported archive is expected to list each study's members in exactly this
// sequence.
const char* const kExtensions[] = {".study", ".ecg", ".beats", ".class", ".averages", ".events", ".report"};

// Pads the number to eight digits, so 3 and ".ecg" give "00000003.ecg". The number may have at
// most eight digits, because the count of zeros is an unsigned subtraction.
std::string entryName(int number, const std::string& extension)
{
    return std::string(8 - std::to_string(number).size(), '0') + std::to_string(number) + extension;
}

// The texts go in as they are, so a case can also pass something that is no number, or one with a
// space before it.
StringList studyIds(std::initializer_list<const char*> texts)
{
    StringList ids;
    for (const char* text : texts)
        ids.add(text);
    return ids;
}

// The shell's "command -v" ends with status 0 when it finds the program; its output is thrown
// away.
bool hasTool(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Each test starts with this state built anew, so the numbers it expects do not depend on the
// tests that ran before.
class StudyArchiveTest : public ArchiveDatabase {
protected:
    // Studies 3 and 7 of patients "P3" and "P7" (stray files take the numbers
    // before them), a stray file that makes 20 the largest number anywhere,
    // and the archive of studies 3 and 7.
    void SetUp() override
    {
        writeBytes(file(2, ".beats"), "stray");
        ASSERT_EQ(newStudy("P3"), 3);
        writeBytes(file(6, ".beats"), "stray");
        ASSERT_EQ(newStudy("P7"), 7);
        // Written after both studies exist; any earlier, and the next study would have been
        // numbered 21 instead of 7.
        writeBytes(file(20, ".beats"), "stray");
        database_->exportArchive(studyIds({"3", "7"}), archive().c_str());
    }

    std::string archive() const { return home_.file("studies.zip"); }
    // The exact comment an export of these two studies writes, down to the last line with its
    // single space. Other tests also use its length to replace it in the archive's bytes.
    static constexpr const char* kComment = "[ergoArchive]\n\nStudyID=3\nStudyID=7\n \n";

    // The archive of study 3 with other members, made entry by entry.
    std::string craftedArchive(const std::vector<CraftedZip::Entry>& extra, const std::vector<std::string>& left,
                               const std::string& comment = "[ergoArchive]\nStudyID=3\n")
    {
        const std::string path = home_.file("crafted.zip");
        // The path is the same for every call, so the archive of an earlier case has to go first.
        std::filesystem::remove(path);
        CraftedZip zip(path);
        // To replace a member, a caller names its extension in left and supplies its own entry in
        // extra. Naming it only in left makes an archive that lacks it.
        for (const char* extension : kExtensions)
            if (std::find(left.begin(), left.end(), extension) == left.end())
                zip.add(entryName(3, extension), readFileBytes(file(3, extension)));
        for (const CraftedZip::Entry& entry : extra)
            zip.add(entry);
        zip.close(comment);
        return path;
    }

    // A folder holding study 3's files as "test" and their extensions.
    std::string recordingOfStudy3() const
    {
        const std::string folder = home_.file("recording");
        std::filesystem::create_directory(folder);
        // copy_file throws when the target exists, so a test can call this only once unless it
        // clears the folder.
        for (const char* extension : kExtensions)
            std::filesystem::copy_file(file(3, extension), folder + "/test" + extension);
        return folder;
    }

    // What a refused operation must not alter: the data files with their bytes, the listed study
    // and patient numbers, and the paths that exist outside the data folder.
    struct Snapshot {
        std::map<std::string, std::string> files;
        std::vector<int> studies;
        std::vector<int> patients;
        std::set<std::string> outside;
    };

    Snapshot snapshot()
    {
        std::set<std::string> outside;
        // A path belongs to the data folder when it begins with that folder's path. The iterator
        // does not follow links to folders, so a link is listed but not what lies behind it.
        // Outside, only paths are kept, so changed contents there would go unnoticed.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.path()))
            if (entry.path().string().rfind(dataFolder_, 0) != 0) outside.insert(entry.path().string());
        return {dataFiles(), studyNumbers(), patientNumbers(), outside};
    }

    void expectUnchanged(const Snapshot& before)
    {
        const Snapshot after = snapshot();
        EXPECT_EQ(after.studies, before.studies);
        EXPECT_EQ(after.patients, before.patients);
        EXPECT_EQ(after.outside, before.outside);
        // Equal counts, together with the loop below finding each present name among the earlier
        // ones, also prove that no file has disappeared.
        EXPECT_EQ(after.files.size(), before.files.size());
        // The lists' documents among them.
        for (const auto& [name, bytes] : after.files) {
            // The bytes are compared inside a plain condition, so a failure prints the file's name
            // and not the whole contents.
            const auto found = before.files.find(name);
            EXPECT_TRUE(found != before.files.end() && found->second == bytes) << name << " changed or is new";
        }
    }

    // The import fails with the message and leaves everything as it was.
    void expectRefused(const std::function<void()>& import, const std::string& message)
    {
        // Taken anew on each call, so a loop of refused cases compares each one with the state
        // just before it.
        const Snapshot before = snapshot();
        try {
            import();
            // Not fatal, so the comparison below still runs and shows what the unexpected import
            // left behind.
            ADD_FAILURE() << "imported";
        } catch (const Exception& failure) {
            EXPECT_THAT(failure.message(), HasSubstr(message));
        }
        expectUnchanged(before);
    }
};

// Follows both studies through a whole round trip: first the names and comment in the archive,
// then the files, the documents, the signal headers, the patients and the opened studies under the
// new numbers.
TEST_F(StudyArchiveTest, TwoStudiesTravelWithTheirFilesAndComeBackUnderNewNumbersEverywhere)
{
    std::vector<std::string> names;
    for (const ZipEntryHeader& header : zipEntryHeaders(archive()))
        names.push_back(header.name);
    std::vector<std::string> expected;
    for (const int number : {3, 7})
        for (const char* extension : kExtensions)
            expected.push_back(entryName(number, extension));
    EXPECT_EQ(names, expected);
    EXPECT_EQ(ZipReader::openFile(archive())->comment(), kComment);

    // The result is the number of the last study imported: study 3 becomes 21 and study 7 becomes
    // 22.
    EXPECT_EQ(database_->importArchive(archive().c_str()), 22);

    EXPECT_THAT(studyNumbers(), ElementsAre(3, 7, 21, 22));
    for (const auto& [oldNumber, newNumber] : std::map<int, int>{{3, 21}, {7, 22}}) {
        SCOPED_TRACE(newNumber);
        for (const char* extension : kExtensions)
            EXPECT_TRUE(std::filesystem::exists(file(newNumber, extension))) << extension;
        // The header carries the study and patient numbers and so must differ; only the samples
        // behind it have to be the same bytes.
        EXPECT_EQ(readFileBytes(file(newNumber, ".ecg")).substr(kEcgHeaderSize),
                  readFileBytes(file(oldNumber, ".ecg")).substr(kEcgHeaderSize));
        for (const char* extension : {".beats", ".averages"})
            EXPECT_EQ(readFileBytes(file(newNumber, extension)), readFileBytes(file(oldNumber, extension)));

        Ergo::StudyData record;
        ASSERT_TRUE(StudyDocument::loadStudyFile(file(newNumber, ".study"), record));
        // The document's own number must follow the file name, while the conclusion below still
        // names the old patient, which proves that the contents came from the right study.
        EXPECT_EQ(record.id, newNumber);
        EXPECT_EQ(record.conclusion, "Prueba negativa de P" + std::to_string(oldNumber));
        const std::string header = readFileBytes(file(newNumber, ".ecg")).substr(0, kEcgHeaderSize);
        // Study and patient get the same new number, and the signal header has to name both, in
        // step with the document and the patient list.
        EXPECT_THAT(header, HasSubstr("<studyID>" + std::to_string(newNumber) + "</studyID>"));
        EXPECT_THAT(header, HasSubstr("<patientID>" + std::to_string(newNumber) + "</patientID>"));

        Ergo::PatientData patient;
        ASSERT_TRUE(database_->findPatient(newNumber, patient));
        EXPECT_EQ(patient.name, "P" + std::to_string(oldNumber));
        EXPECT_EQ(patient.city, "Córdoba");

        TErgoStudy* study = database_->openStudy(newNumber);
        ASSERT_NE(study, nullptr);
        EXPECT_EQ(study->getPatientId(), newNumber);
        EXPECT_EQ(study->getSignal()->getSampleCount(), 2000);
        EXPECT_EQ(study->getBeatList()->getCount(), 2);
        EXPECT_EQ(study->getResultSet()->maxBpm().getValue(), 151);
        EXPECT_EQ(study->getProtocol()->getStageCount(), 1);
        ASSERT_EQ(study->getEventList()->getCount(), 1);
        EXPECT_TRUE(database_->closeStudy(study));
    }
    EXPECT_EQ(patientNumbers().back(), 22);
    // Two studies use up two numbers; nothing may appear under a third.
    EXPECT_FALSE(std::filesystem::exists(file(23, ".study")));
}

// An acquired study comes from a workstation whose events and report text
// cannot be derived again: the import and every open keep them.
TEST_F(StudyArchiveTest, AnAcquiredStudyKeepsItsEventsAndReportThroughExportImportAndOpen)
{
    TErgoStudy* study = database_->openStudy(3);
    ASSERT_NE(study, nullptr);
    // The status and the report text have to be saved and the study closed before the export,
    // which takes its members from the files on disk.
    study->setStatus(TErgoStudy::ACQUIRED_STUDY);
    study->getReportData()->setUserData("MAX_BPM", "172");
    ASSERT_TRUE(study->getReportData()->save());
    ASSERT_TRUE(database_->saveStudy(study));
    ASSERT_TRUE(database_->closeStudy(study));
    // Kept for the comparison at the end, where the imported study's set-aside beats must be these
    // same bytes.
    const std::string beats = readFileBytes(file(3, ".beats"));
    database_->exportArchive(studyIds({"3"}), archive().c_str());

    ASSERT_EQ(database_->importArchive(archive().c_str()), 21);
    // Opened twice, so that what the first open and close may write is also read back.
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        study = database_->openStudy(21);
        ASSERT_NE(study, nullptr);
        ASSERT_EQ(study->getEventList()->getCount(), 1);
        EXPECT_STREQ(study->getEventList()->getEvent(0)->getDescription(), "Fin de etapa");
        EXPECT_STREQ(study->getReportData()->getUserData("MAX_BPM"), "172");
        EXPECT_EQ(study->getStatus(), TErgoStudy::ACQUIRED_STUDY);
        EXPECT_TRUE(database_->closeStudy(study));
    }
    // The beats the other workstation found are kept beside the file made anew.
    std::vector<std::string> keptBeats;
    for (const auto& [name, bytes] : dataFiles())
        if (name.rfind("00000021.beats.damaged-", 0) == 0) keptBeats.push_back(bytes);
    // Exactly one copy, so neither of the two opens after the import set another one aside.
    EXPECT_THAT(keptBeats, ElementsAre(beats));
}

// Covers archives with fewer members than usual. The first lacks only the classes; the second
// holds just the document and the signal, the two members whose absence is refused elsewhere in
// these tests.
TEST_F(StudyArchiveTest, AStudyExportedWithoutItsClassesImportsAndStoredEntriesAreTaken)
{
    std::filesystem::remove(file(3, ".class"));
    database_->exportArchive(studyIds({"3"}), archive().c_str());
    // The seven kinds of file less the removed one: an absent classes file is left out of the
    // archive, while an absent document or signal stops an export.
    EXPECT_EQ(zipEntryHeaders(archive()).size(), 6u);
    EXPECT_EQ(database_->importArchive(archive().c_str()), 21);
    TErgoStudy* study = database_->openStudy(21);
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(study->getBeatList()->getCount(), 2);
    EXPECT_TRUE(database_->closeStudy(study));

    const std::string stored = home_.file("stored.zip");
    {
        // The 0 at the end of each entry is ZIP's method for data stored without compression. The
        // block ends the writer's life before the archive is imported.
        CraftedZip zip(stored);
        for (const char* extension : {".study", ".ecg"})
            zip.add(CraftedZip::Entry{entryName(7, extension), readFileBytes(file(7, extension)), 0});
        zip.close("[ergoArchive]\nStudyID=7\n");
    }
    EXPECT_EQ(database_->importArchive(stored.c_str()), 22);
}

// Studies are imported one after another as their lines are read, so an invalid line further down
// raises an error but does not take back the studies before it. A line with another key just ends
// the walk.
TEST_F(StudyArchiveTest, TheCommentIsWalkedWhileItsLinesNameStudies)
{
    const std::string bytes = readFileBytes(archive());
    const std::size_t commentBytes = std::string(kComment).size();
    struct Case {
        std::string comment;
        std::vector<int> imported;  // the new numbers, in order
        bool invalid;
    };
    // Spaces around the equals sign, CR LF breaks and the case of the section name do not matter,
    // but the case of the key does. "Other=1" after study 3 ends the list quietly, so study 7
    // stays out; the same line in first place leaves no study at all, which is an error.
    const Case cases[] = {
        {"[ergoArchive]\r\n\r\nStudyID=3\r\nStudyID = 7\r\n ", {21, 22}, false},
        {"[ERGOARCHIVE]\nStudyID=7\n", {21}, false},
        {"[ergoArchive]\nStudyID=3\nOther=1\nStudyID=7\n", {21}, false},
        {"[ergoArchive]\nStudyID=3\nStudyID=x\nStudyID=7\n", {21}, true},
        {"[ergoArchive]\nStudyID=3\nStudyID=0\n", {21}, true},
        {"[ergoArchive]\nStudyID=-3\n", {}, true},
        {"", {}, true},
        {"[ergoArchive]\n \n", {}, true},
        {"[other]\nStudyID=3\n", {}, true},
        {"[ergoArchive]\nstudyid=3\n", {}, true},
        {"[ergoArchive]\nOther=1\nStudyID=3\n", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comment);
        // Numbers are never given twice: each case's first study takes the next one, the table's 21.
        const int next = database_->newStudyId();
        std::vector<int> imported;
        // Shifts the table's numbers to this case's start: if the next free number is 23, the
        // table's 21 and 22 stand for 23 and 24.
        for (const int number : c.imported)
            imported.push_back(next + number - 21);
        writeBytes(home_.file("case.zip"), withComment(bytes, commentBytes, c.comment));
        try {
            const int last = database_->importArchive(home_.file("case.zip").c_str());
            EXPECT_FALSE(c.invalid);
            EXPECT_EQ(last, imported.back());
        } catch (const Exception& failure) {
            EXPECT_TRUE(c.invalid) << failure.message();
            // The message is the same whether nothing was imported or a study had already come in
            // before the bad line.
            EXPECT_EQ(failure.message(), "El archivo no es válido.");
        }
        // Checked after failures as well: with "StudyID=x" in second place, study 3's copy is
        // still expected in the list.
        std::vector<int> expected{3, 7};
        expected.insert(expected.end(), imported.begin(), imported.end());
        EXPECT_EQ(studyNumbers(), expected);
        // The next case starts from the two studies alone.
        for (const int number : imported) {
            database_->deleteStudy(number);
            database_->deletePatient(number);
        }
    }
}

// Unlike an invalid line, a repeated study is noticed before anything is imported, even when the
// repetition comes last. Numbers are compared, not texts, so "03" repeats 3.
TEST_F(StudyArchiveTest, AnArchiveThatNamesAStudyTwiceImportsNothing)
{
    const std::string bytes = readFileBytes(archive());
    std::string fortyTimes = "[ergoArchive]\n";
    for (int line = 0; line < 40; ++line)
        fortyTimes += "StudyID=3\n";
    for (const std::string& comment :
         {fortyTimes, std::string("[ergoArchive]\nStudyID=3\nStudyID=7\nStudyID = 03\n")}) {
        SCOPED_TRACE(comment);
        writeBytes(home_.file("case.zip"), withComment(bytes, std::string(kComment).size(), comment));
        expectRefused([&] { database_->importArchive(home_.file("case.zip").c_str()); },
                      "El archivo nombra el estudio 3 más de una vez: no se importa ningún estudio.");
    }
}

// An import needs the reserve plus the full size of the files it brings. The free space is
// supplied by the test, so the limit can be checked to the byte.
TEST_F(StudyArchiveTest, AnImportThatWouldLeaveTheDiskWithoutItsReserveImportsNothing)
{
    // 256 shifted by 20 bits is 268,435,456 bytes, or 256 MiB.
    constexpr std::uint64_t kReserve = 256 << 20;
    // Adds up the files as they lie in the data folder, so for the archive the need is the
    // unpacked size and not that of the ZIP.
    const auto bytesOf = [&](int number) {
        std::uint64_t bytes = 0;
        for (const char* extension : kExtensions)
            bytes += std::filesystem::file_size(file(number, extension));
        return bytes;
    };
    std::uint64_t freeBytes = 0;
    // The old database is destroyed before the new one is made for the same folder. The new one
    // calls the function below for the free space, which reads freeBytes by reference, so each
    // later assignment takes effect.
    database_.reset();
    database_ = std::make_unique<TVclErgoDatabase>(clock_, [&](const std::string& folder) {
        EXPECT_EQ(folder, dataFolder_);
        return freeBytes;
    });
    const std::string recording = recordingOfStudy3();
    struct Import {
        const char* what;
        std::function<int()> run;
        std::uint64_t bytes;
    };
    const Import imports[] = {
        {"archive", [&] { return database_->importArchive(archive().c_str()); }, bytesOf(3) + bytesOf(7)},
        {"folder", [&] { return database_->importStudyFiles((recording + "/test.*").c_str()); }, bytesOf(3)},
    };
    for (const Import& import : imports) {
        SCOPED_TRACE(import.what);
        // Nothing free, only the reserve, and one byte less than needed: all three must be
        // refused.
        for (const std::uint64_t claimed : {std::uint64_t{0}, kReserve, kReserve + import.bytes - 1}) {
            freeBytes = claimed;
            // The size is rounded up to whole megabytes: 1,048,576 bytes give 1 MB and one byte
            // more gives 2.
            expectRefused(import.run, "No hay espacio suficiente para importar: los estudios ocupan " +
                                          std::to_string((import.bytes + (1 << 20) - 1) >> 20) + " MB y ");
        }
        freeBytes = kReserve + import.bytes;
        EXPECT_NO_THROW(import.run());
    }
    // The archive took 21 and 22 and the folder 23, so the six refusals before them used up no
    // number.
    EXPECT_THAT(studyNumbers(), ElementsAre(3, 7, 21, 22, 23));
}

TEST_F(StudyArchiveTest, AnExportThatCannotBeWholeWritesNothingAndSaysWhy)
{
    // Measured before the next line overwrites the archive; the size limit further down is derived
    // from it.
    const auto twoStudies = std::filesystem::file_size(archive());
    writeBytes(archive(), "the user's old archive");
    std::filesystem::remove(file(7, ".ecg"));
    struct Case {
        StringList ids;
        std::string path;
        const char* message;
    };
    // The check of the numbers goes by value, so " 3" repeats 3. The long entry also reads as 3,
    // but its 70,000 spaces exceed the 65,535 bytes a ZIP comment can hold. The last two paths
    // reach the data folder by way of ".." and of a link, so comparing the text of the path alone
    // would miss them.
    const Case cases[] = {
        {studyIds({"3", "x"}), archive(), "'x' no es un número de estudio."},
        {studyIds({"3", "0"}), archive(), "'0' no es un número de estudio."},
        {studyIds({"3", "10000001"}), archive(), "no es un número de estudio."},
        {studyIds({"3", " 3"}), archive(), "El estudio 3 figura dos veces."},
        {studyIds({"3", "9"}), archive(), "Falta el archivo 00000009.study del estudio 9"},
        {studyIds({"7"}), archive(), "Falta el archivo 00000007.ecg del estudio 7"},
        {studyIds({}), archive(), "No hay estudios que exportar."},
        // About 3,700 studies would not fit in the comment.
        {studyIds({("3" + std::string(70000, ' ')).c_str()}), archive(), "el comentario del archivo no cabe"},
        {studyIds({"3"}), home_.file("no such folder/studies.zip"), "No existe el archivo o la carpeta"},
        // An archive in the data folder could take the place of a study's file.
        {studyIds({"3"}), file(3, ".study"), "dentro de la carpeta de datos"},
        {studyIds({"3"}), file(7, ".events"), "dentro de la carpeta de datos"},
        {studyIds({"3"}), file(3, ".zip"), "dentro de la carpeta de datos"},
        {studyIds({"3"}), home_.file("elsewhere/../Ulvetta/OstrelineZurozidavo/temp/x.zip"),
         "dentro de la carpeta de datos"},
        {studyIds({"3"}), home_.file("a link to it/00000003.ecg"), "dentro de la carpeta de datos"},
    };
    std::filesystem::create_directory(home_.file("elsewhere"));
    std::filesystem::create_directory_symlink(dataFolder_, home_.file("a link to it"));
    // Taken once the folder and the link exist, so that they count as part of the starting state.
    const auto before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            database_->exportArchive(c.ids, c.path.c_str());
            ADD_FAILURE() << "exported";
        } catch (const Exception& failure) {
            EXPECT_THAT(failure.message(), HasSubstr(c.message));
        }
        expectUnchanged(before);
    }
    EXPECT_EQ(readFileBytes(archive()), "the user's old archive");

    // A full disk: the user's file stays, and no part of an archive is left.
    const int code = runInChild([&] {
        // The limit is set in a child process so that it does not hold for the rest of the run. A
        // quarter of the two-study archive is too little for study 3 alone. The child returns 0
        // for the expected message, 2 for another one and 1 if the export succeeded.
        limitFileSize(twoStudies / 4);
        try {
            database_->exportArchive(studyIds({"3"}), archive().c_str());
        } catch (const Exception& failure) {
            return failure.message().find("Archivo demasiado grande") != std::string::npos ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(code, 0);
    expectUnchanged(before);
}

// Entries that the comment's study does not account for are passed over, and the import still
// succeeds with the seven proper members.
TEST_F(StudyArchiveTest, ArchivesFromElsewhereWriteOnlyTheListedStudysFilesUnderNamesOfTheirOwn)
{
    const std::string outside = home_.file("outside");
    std::filesystem::create_directory(outside);
    // Names that lead upwards, an absolute path, folders, a name that differs only in case, and an
    // entry whose mode bits mark it as a symbolic link to the outside folder.
    const std::vector<CraftedZip::Entry> hostile{
        {"../00000003.study", "climbs out"},   {"../../evil", "climbs out"},
        {outside + "/absolute", "absolute"},   {"sub/", ""},
        {"sub/00000003.study", "in a folder"}, {"00000003.study/", ""},
        {"00000003.Study", "another case"},    {"link", outside, 0, nullptr, S_IFLNK | 0777},
    };
    const std::string path = craftedArchive(hostile, {});
    const auto before = snapshot();
    EXPECT_EQ(database_->importArchive(path.c_str()), 21);

    const auto after = snapshot();
    EXPECT_EQ(after.outside, before.outside) << "nothing written outside the data folder";
    // Both the absolute name and the link point at this folder, so following either of them would
    // leave something here.
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    std::set<std::string> added;
    for (const auto& [name, bytes] : after.files)
        if (before.files.count(name) == 0) added.insert(name);
    std::set<std::string> expected;
    for (const char* extension : kExtensions)
        expected.insert(entryName(21, extension));
    EXPECT_EQ(added, expected);
    // Asks about the entry itself and not its target, so a link that was created would be found
    // even if it led nowhere.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dataFolder_))
        EXPECT_FALSE(entry.is_symlink()) << entry.path();
}

// In each case one genuine member is left out and, in most, a faulty one takes its place. The
// refusal has to come with its own message and leave files, lists and numbers as they were.
TEST_F(StudyArchiveTest, AStudyWhoseMembersCannotBeTrustedIsNotImportedAndLeavesNothing)
{
    const std::string ecg = readFileBytes(file(3, ".ecg"));
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(ecg.data()), static_cast<uInt>(ecg.size()));
    struct Case {
        std::vector<CraftedZip::Entry> members;
        std::vector<std::string> left;
        const char* message;
    };
    // The wrong checksum is the right one with a single bit flipped, over intact data. The
    // averages have 67,108,865 bytes, one more than allowed, yet being all zeros they take little
    // room in the archive. The cut document ends in the middle of a tag.
    const Case cases[] = {
        {{{"00000003.ecg", ecg, 0, nullptr, S_IFLNK | 0777}}, {".ecg"}, "'00000003.ecg' no es un archivo."},
        {{{"00000003.ecg", ecg, Z_DEFLATED, "secret"}}, {".ecg"}, "'00000003.ecg' está cifrado."},
        {{{"00000003.ecg", ecg, 0, nullptr, 0, true, static_cast<std::uint32_t>(crc) ^ 4u, ecg.size()}},
         {".ecg"},
         "su CRC no coincide."},
        // A bomb of zeros past the averages' 64 MiB.
        {{{"00000003.averages", std::string((64 << 20) + 1, '\0')}},
         {".averages"},
         "'00000003.averages' es demasiado grande: pasa de 67108864 bytes."},
        {{{"00000003.study", "<ergoStudy version='1' id='3'><patientId>3</pat"}}, {".study"}, "está dañado."},
        {{}, {".study"}, "Falta el documento del estudio '00000003.study'."},
        // The study cannot be opened: no signal, or a signal file shorter than its header.
        {{}, {".ecg"}, "No se pudo importar el estudio 3 del archivo"},
        {{{"00000003.ecg", ecg.substr(0, 100)}}, {".ecg"}, "No se pudo importar el estudio 3 del archivo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const std::string path = craftedArchive(c.members, c.left);
        expectRefused([&] { database_->importArchive(path.c_str()); }, c.message);
        // Checked after each refusal, since an exception must not leave the archive's file open.
        EXPECT_TRUE(descriptorsOpenOn(path).empty()) << "the archive is closed";
    }
    const std::string whole = readFileBytes(craftedArchive({}, {}));
    // The comment has 24 bytes and the ZIP end record before it 22, so cutting 30 removes the
    // comment and the last 6 bytes of the record. Opening happens inside the function, so that its
    // exception is caught too.
    expectRefused([&] { database_->importArchive(*ZipReader::openBytes(whole.substr(0, whole.size() - 30), "cut")); },
                  "no es un archivo ZIP o está incompleto.");
    // The numbers of studies taken back are free again.
    EXPECT_EQ(database_->importArchive(craftedArchive({}, {}).c_str()), 21);
}

TEST_F(StudyArchiveTest, ASignalFileThatNamesNoPatientGivesTheStudyAnEmptyPatientTraced)
{
    std::string ecg = readFileBytes(file(3, ".ecg"));
    // Only the header is blanked. The file keeps its length, because one shorter than its header
    // would make the import fail.
    std::fill(ecg.begin(), ecg.begin() + kEcgHeaderSize, '\0');
    EXPECT_EQ(database_->importArchive(craftedArchive({{"00000003.ecg", ecg}}, {".ecg"}).c_str()), 21);
    Ergo::PatientData patient;
    ASSERT_TRUE(database_->findPatient(21, patient));
    EXPECT_EQ(patient.name, "");
    EXPECT_THAT(TraceInTempFolder::tracedText(), HasSubstr("imported study 21: its signal file names no patient"));
    // The import writes the header anew, so the signal names patient 21 from then on even though
    // it arrived naming nobody.
    EXPECT_THAT(readFileBytes(file(21, ".ecg")).substr(0, kEcgHeaderSize), HasSubstr("<patientID>21</patientID>"));
}

TEST_F(StudyArchiveTest, AFullDiskTakesTheStudyBackAndALaterImportSucceeds)
{
    // An earlier import that was interrupted left its folder behind.
    std::filesystem::create_directories(dataFolder_ + "/import-a1b2c3");
    writeBytes(dataFolder_ + "/import-a1b2c3/00000021.study", "left behind");
    // Comes after the leftover folder is made, so that the folder belongs to the state that must
    // be preserved.
    const auto before = snapshot();
    const int code = runInChild([&] {
        // Room for every file but the signal.
        limitFileSize(std::filesystem::file_size(file(3, ".ecg")) - 1);
        // One byte less than the signal needs. The limit holds only in the child, which reports 0
        // for the expected message, 2 for a different one and 1 for an import that went through.
        try {
            database_->importArchive(archive().c_str());
        } catch (const Exception& failure) {
            return failure.message().find("Archivo demasiado grande") != std::string::npos ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(code, 0);
    expectUnchanged(before);
    // The result is 22 for two studies, so they took 21 and 22: neither the failed attempt nor the
    // file named 21 in the leftover folder moved the count.
    EXPECT_EQ(database_->importArchive(archive().c_str()), 22);
    EXPECT_EQ(readFileBytes(dataFolder_ + "/import-a1b2c3/00000021.study"), "left behind");
}

TEST_F(StudyArchiveTest, OneRecordingsStudyFilesAreImportedFromAFolderUnderOneNewNumber)
{
    const std::string recording = recordingOfStudy3();
    // A different recording in the same folder, which the pattern "test.*" must not bring in; the
    // folder made next does match the pattern but is no file.
    writeBytes(recording + "/other.ecg", "another recording");
    std::filesystem::create_directory(recording + "/test.folder");
    // A signal file named where case does not count, and files beside the study that are none of its.
    std::filesystem::rename(recording + "/test.ecg", recording + "/test.ECG");
    for (const char* other : {"test.notes", "test.study.bak", "test.raw"})
        writeBytes(recording + "/" + other, "not the study's");
    // Another program's file under the new number.
    writeBytes(file(21, ".notes"), "someone's notes");
    const auto before = snapshot();

    // The notes file already bears the number 21, yet the study still gets it: unlike the stray
    // beats file of number 20, it does not count as a number in use.
    EXPECT_EQ(database_->importStudyFiles((recording + "/test.*").c_str()), 21);
    EXPECT_EQ(studyNumbers().back(), 21);
    std::set<std::string> added;
    for (const auto& [name, bytes] : snapshot().files)
        if (before.files.count(name) == 0) added.insert(name);
    std::set<std::string> expected;
    for (const char* extension : kExtensions)
        expected.insert(entryName(21, extension));
    EXPECT_EQ(added, expected);
    EXPECT_EQ(readFileBytes(file(21, ".notes")), "someone's notes");
    Ergo::StudyData record;
    ASSERT_TRUE(StudyDocument::loadStudyFile(file(21, ".study"), record));
    // The copied document came from study 3, so its number has to be rewritten as well as its file
    // name.
    EXPECT_EQ(record.id, 21);
    Ergo::PatientData patient;
    ASSERT_TRUE(database_->findPatient(21, patient));
    EXPECT_EQ(patient.name, "P3");
    TErgoStudy* study = database_->openStudy(21);
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(study->getResultSet()->maxBpm().getValue(), 151);
    EXPECT_TRUE(database_->closeStudy(study));
}

// A folder import checks the whole group of files as one: names that collide, a damaged document,
// a missing document or a copy that fails halfway must each leave the data folder untouched.
TEST_F(StudyArchiveTest, AFolderImportThatCannotBeWholeLeavesNothingCopied)
{
    const std::string recording = recordingOfStudy3();
    // Differs from the copied test.ecg only in case, and since case does not count for extensions,
    // both would become the new study's one signal file.
    writeBytes(recording + "/test.ECG", "an older signal");
    writeBytes(recording + "/bad.study", "<ergoStudy version='1' id='3'><patientId>3</pat");
    writeBytes(recording + "/bad.ecg", readFileBytes(file(3, ".ecg")));
    writeBytes(recording + "/lone.ecg", readFileBytes(file(3, ".ecg")));
    struct Case {
        const char* pattern;
        const char* message;
    };
    const Case cases[] = {
        {"none.*", "Ningún archivo coincide con"},
        {"test.*", "se copiarían al mismo archivo"},
        {"bad.*", "está dañado."},
        {"lone.*", "Falta el documento del estudio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        expectRefused([&] { database_->importStudyFiles((recording + "/" + c.pattern).c_str()); }, c.message);
    }
    // With the second signal gone, the same pattern names a complete recording, so that from here
    // on only the disk limit can make the import fail.
    std::filesystem::remove(recording + "/test.ECG");
    const auto before = snapshot();
    const int code = runInChild([&] {
        // One byte below the signal's size, so that file cannot be copied whole.
        limitFileSize(std::filesystem::file_size(file(3, ".ecg")) - 1);
        try {
            database_->importStudyFiles((recording + "/test.*").c_str());
        } catch (const Exception& failure) {
            return failure.message().find("No se pudo copiar") != std::string::npos ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(code, 0);
    expectUnchanged(before);
    const int number = database_->importStudyFiles((recording + "/test.*").c_str());
    EXPECT_EQ(studyNumbers().back(), number);
}

TEST_F(StudyArchiveTest, ARecordingsNameIsTakenLiterallyWildcardsIncluded)
{
    // Study 3's files under names with wildcard characters, beside study 7's
    // files under names those characters would match.
    const std::string recording = home_.file("recording");
    std::filesystem::create_directory(recording);
    struct Case {
        const char* name;
        const char* other;
    };
    // Read as a pattern, "a*" would also match "ab", "t?st" would match "test" and "[12]" would
    // match "1". For "x" the danger lies in the ending: "x.*" also fits "x.old.study", which
    // belongs to another recording.
    const Case cases[] = {
        {"a*", "ab"}, {"t?st", "test"}, {"[12]", "1"}, {"r [1] é", "r 1 é"}, {"x", "x.old"},
    };
    int expected = 20;  // the largest number anywhere, a stray file's
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* extension : kExtensions) {
            std::filesystem::copy_file(file(3, extension), recording + "/" + c.name + extension);
            std::filesystem::copy_file(file(7, extension), recording + "/" + c.other + extension);
        }
        const auto before = snapshot();
        // Each case keeps its study, so the expected number rises by one each time, from 21 to 25.
        EXPECT_EQ(database_->importStudyFiles((recording + "/" + c.name + ".*").c_str()), ++expected);
        EXPECT_EQ(studyNumbers().back(), expected);
        std::size_t added = 0;
        for (const auto& [name, bytes] : snapshot().files)
            added += before.files.count(name) == 0 ? 1 : 0;
        // Exactly one study's worth of files: a name matched too widely would add more or collide.
        EXPECT_EQ(added, std::size(kExtensions));
        Ergo::PatientData patient;
        ASSERT_TRUE(database_->findPatient(expected, patient));
        // The neighbour's files come from study 7, so P7 here would mean that the wrong recording
        // was taken.
        EXPECT_EQ(patient.name, "P3");
        // Empties the folder so that one case's names cannot match in the next.
        for (const auto& entry : std::filesystem::directory_iterator(recording))
            std::filesystem::remove(entry.path());
    }
}

TEST_F(StudyArchiveTest, InfoZipReadsOurArchivesAndOursImportTheirs)
{
    if (!hasTool("zip") || !hasTool("unzip")) GTEST_SKIP() << "zip and unzip are not installed";
    const std::string quoted = "'" + archive() + "'";
    // With -t, unzip unpacks in memory and checks each member's checksum; status 0 means it found
    // no error.
    EXPECT_EQ(std::system(("unzip -tq " + quoted + " >/dev/null").c_str()), 0);
    const std::string printed = home_.file("comment.txt");
    ASSERT_EQ(std::system(("unzip -z " + quoted + " >'" + printed + "'").c_str()), 0);
    EXPECT_THAT(readFileBytes(printed), HasSubstr(kComment));

    // Info-ZIP's "zip -z" stores the comment with CR LF and no final break.
    const std::string theirs = home_.file("theirs.zip");
    std::string files;
    for (const char* extension : kExtensions)
        files += " '" + file(7, extension) + "'";
    writeBytes(home_.file("comment.in"), "[ergoArchive]\n\nStudyID=7\n");
    // The option -j drops the folders from the names, so the entries are called 00000007.study and
    // so on, as the import looks for them.
    ASSERT_EQ(std::system(("zip -jq '" + theirs + "'" + files).c_str()), 0);
    ASSERT_EQ(std::system(("zip -zq '" + theirs + "' <'" + home_.file("comment.in") + "'").c_str()), 0);
    EXPECT_EQ(database_->importArchive(theirs.c_str()), 21);
    Ergo::PatientData patient;
    ASSERT_TRUE(database_->findPatient(21, patient));
    // Shows that study 7 arrived, the one that their archive holds, and not a study of the
    // fixture's own archive.
    EXPECT_EQ(patient.name, "P7");
}

}  // namespace

}  // namespace study_archive_test
