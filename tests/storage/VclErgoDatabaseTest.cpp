#include "storage/VclErgoDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>

#include "classification/ClassificationSupport.h"
#include "platform/ChildProcess.h"
#include "platform/Exception.h"
#include "platform/ScopedEnvironment.h"
#include "storage/StorageSupport.h"
#include "study/ErgoProtocol.h"
#include "study/ErgoStudy.h"
#include "support/FakeTrazaClock.h"
#include "support/TempFolder.h"
#include "support/TraceInTempFolder.h"
#include "trace/Traza.h"

namespace vcl_ergo_database_test {

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// A new user's machine: an empty application-data folder and registry.
class VclErgoDatabaseTest : public ::testing::Test {
protected:
    VclErgoDatabaseTest()
    {
        // The trace log stays where the test program put it, out of the data folder.
        Traza::instancia();
        environment_.set("OSTRELINE_COMMON_APPDATA", home_.path() + "/");
        environment_.set("OSTRELINE_REGISTRY", home_.file("registry.ini"));
    }

    std::unique_ptr<TVclErgoDatabase> open() { return std::make_unique<TVclErgoDatabase>(clock_); }
    std::string dataFile(const std::string& name) const { return dataFolder_ + "/" + name; }

    // The data folder made once, the folders above it opened to every user and the folder itself given `mode`,
    // as a folder shared by the users of one computer is.
    void letOtherUsersReach(mode_t mode)
    {
        open().reset();
        for (const std::string& folder : {home_.path(), home_.path() + "/Ulvetta"})
            ::chmod(folder.c_str(), 0755);
        ::chmod(dataFolder_.c_str(), mode);
    }

    std::set<std::string> dataFiles() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dataFolder_))
            names.insert(entry.path().filename().string());
        return names;
    }

    // A closed 13-lead study of its own new patient; answers its number.
    static int storeStudyOf(TVclErgoDatabase& database, const std::string& name)
    {
        Ergo::PatientData patient;
        patient.name = name;
        database.addPatient(patient);
        Ergo::StudyData data;
        data.status = TErgoStudy::PROCESSED_STUDY;
        data.ECGChannels = "13";
        data.ECGSamplingRate = "1000";
        data.ECGResolution = "12";
        TErgoStudy* study = database.createStudy(data);
        EXPECT_TRUE(database.closeStudy(study));
        return data.id;
    }

    static std::vector<std::string> protocolNames(TErgoDatabase& database, int type)
    {
        std::vector<std::string> names;
        for (const char* name = database.getFirstProtocolName(type); name != nullptr;
             name = database.getNextProtocolName(type))
            names.emplace_back(name);
        return names;
    }

    TempFolder home_;
    ScopedEnvironment environment_;
    const std::string dataFolder_ = home_.path() + "/Ulvetta/OstrelineZurozidavo";
    std::shared_ptr<FakeTrazaClock> clock_ = std::make_shared<FakeTrazaClock>();
    RecordingNotifier notices_;
};

TEST_F(VclErgoDatabaseTest, AFirstStartWritesEveryTableAndReadsTheBuiltInOnes)
{
    auto database = open();

    EXPECT_EQ(database->getDataFolder(), dataFolder_);
    EXPECT_EQ(dataFiles(), (std::set<std::string>{"ACQTEMPLATES", "AUXTABLES", "COLORS", "DefaultReportOptions",
                                                  "HEADINGS", "PATIENTS", "PROTOCOLS", "RISKFACTORS", "STUDIES"}));
    EXPECT_THAT(readFileBytes(dataFile("PROTOCOLS")), HasSubstr("<?xml version='1.0' encoding='ISO-8859-1'?>"));
    EXPECT_THAT(readFileBytes(dataFile("STUDIES")), HasSubstr("<studyTable version=\"1\""));
    EXPECT_TRUE(notices_.messages.empty());

    EXPECT_THAT(protocolNames(*database, TErgoProtocol::TREADMILL),
                ElementsAre("Balke-Ware", "Bruce", "Bruce modificado", "Deportes recreativos", "Naughton",
                            "Naughton Modificado", "Ramp"));
    TErgoProtocol bruce;
    ASSERT_TRUE(database->getProtocol("Bruce", bruce));
    EXPECT_EQ(bruce.getStageCount(), 13);

    ASSERT_EQ(database->getRiskFactorTable().size(), 16u);
    EXPECT_EQ(database->getRiskFactorTable()[14].name, "Marcapasos");
    ASSERT_EQ(database->getAcqTemplateTable().size(), 2u);
    EXPECT_TRUE(database->getAcqTemplateTable()[0].selected);
    EXPECT_TRUE(database->getHeadingTable().empty());
    EXPECT_EQ(database->getDoctorsTable().count(), 0);

    ASSERT_NE(database->getColorGroup("default"), nullptr);
    EXPECT_EQ(database->getColorGroup("default")->colorBase.value("Grid"), "11184810");
    EXPECT_EQ(database->getColorGroup("Default"), nullptr);
    // The windows walk the groups through the database's interface.
    TErgoDatabase& groups = *database;
    std::vector<std::string> groupNames;
    for (const char* name = groups.getFirstColorGroupName(); name != nullptr; name = groups.getNextColorGroupName())
        groupNames.push_back(name);
    EXPECT_THAT(groupNames, ElementsAre("Blue", "Dark", "Green", "Negative", "default"));

    EXPECT_EQ(database->readConfig("filter/lineNotchType"), "50hz");
    EXPECT_EQ(database->getDefaultReportOption("fullDisclosureHeightFactor"), "2.5");
    Ergo::StudyData study;
    EXPECT_FALSE(database->getFirstStudy(study));
    EXPECT_EQ(database->newStudyId(), 1);
}

TEST_F(VclErgoDatabaseTest, WhatWasSavedIsReadAtTheNextStart)
{
    {
        auto database = open();
        Ergo::PatientData patient;
        patient.name = "Ñandú";
        database->addPatient(patient);
        EXPECT_EQ(patient.id, 1);
        database->getDoctorsTable().add("Dra. Peña");
        database->saveDoctorsTable();
        database->writeConfig("colorGroup/name", "Blue");
    }
    const auto before = dataFiles();
    auto database = open();
    EXPECT_EQ(dataFiles(), before);
    Ergo::PatientData patient;
    ASSERT_TRUE(database->findPatient(1, patient));
    EXPECT_EQ(patient.name, "Ñandú");
    EXPECT_EQ(database->getDoctorsTable().entry(0), "Dra. Peña");
    EXPECT_EQ(database->readConfig("colorGroup/name"), "Blue");
    EXPECT_EQ(database->newStudyId(), 2);
}

TEST_F(VclErgoDatabaseTest, DefaultReportOptionsReachTheirFileWhenTheDatabaseCloses)
{
    auto database = open();
    database->setDefaultReportOption("printFullDisclosure", "true");
    EXPECT_EQ(database->getDefaultReportOption("printFullDisclosure"), "true");
    EXPECT_THAT(readFileBytes(dataFile("DefaultReportOptions")), ::testing::Not(HasSubstr("printFullDisclosure")));
    database.reset();
    EXPECT_THAT(readFileBytes(dataFile("DefaultReportOptions")), HasSubstr("printFullDisclosure"));

    database = open();
    EXPECT_EQ(database->getDefaultReportOption("printFullDisclosure"), "true");
    database->resetDefaultReportOptions();
    EXPECT_EQ(database->getDefaultReportOption("printFullDisclosure"), "false");
    EXPECT_THAT(readFileBytes(dataFile("DefaultReportOptions")), ::testing::Not(HasSubstr("printFullDisclosure")));
}

TEST_F(VclErgoDatabaseTest, DamagedDefaultReportOptionsAreKeptAsideToldAndRegenerated)
{
    open().reset();
    const std::string damaged = "<ergoReport><option key='printFullDisclosure'>true";
    writeBytes(dataFile("DefaultReportOptions"), damaged);

    auto database = open();
    EXPECT_EQ(database->getDefaultReportOption("printFullDisclosure"), "false");
    EXPECT_THAT(notices_.messages, ElementsAre("Error al cargar las opciones predefinidas del informe. Se "
                                               "reestablece la configuración."));
    EXPECT_THAT(TraceInTempFolder::tracedText(),
                HasSubstr("Error al cargar DefaultReportOptions. Se volver\xE1 a generar."));
    EXPECT_EQ(readFileBytes(dataFile("DefaultReportOptions.damaged-20240305-090503")), damaged);
    EXPECT_EQ(readFileBytes(dataFile("DefaultReportOptions")), "<ergoReport/>\n");
}

TEST_F(VclErgoDatabaseTest, WithoutAnyFolderToNameTheDatabaseRefusesToStart)
{
    environment_.set("OSTRELINE_COMMON_APPDATA", std::nullopt);
    environment_.set("XDG_DATA_HOME", std::nullopt);
    environment_.set("HOME", std::nullopt);
    try {
        open();
        FAIL() << "the database started without a data folder";
    } catch (const Exception& failure) {
        EXPECT_THAT(failure.message(), HasSubstr("carpeta de datos"));
    }
}

TEST_F(VclErgoDatabaseTest, AnUnreadableRegistryGivesTheDefaultsAndRefusesWrites)
{
    std::filesystem::create_directories(home_.file("registry.ini"));
    auto database = open();
    EXPECT_EQ(database->readConfig("filter/lineNotchType"), "50hz");
    EXPECT_FALSE(database->readConfigFlag("show/CM5"));
    EXPECT_THROW(database->writeConfig("filter/lineNotchType", "60hz"), Exception);
}

// A missing or damaged list is remade from the study documents and the signal files' headers.
TEST_F(VclErgoDatabaseTest, ListsThatAreMissingOrDamagedAreRebuiltFromTheStudyFiles)
{
    installBasicTypeLabels();
    {
        auto database = open();
        Ergo::PatientData patient;
        patient.name = "Ana";
        database->addPatient(patient);
        Ergo::StudyData data;
        data.status = TErgoStudy::PROCESSED_STUDY;
        data.ECGChannels = "13";
        data.ECGSamplingRate = "1000";
        data.ECGResolution = "12";
        data.conclusion = "normal";
        TErgoStudy* study = database->createStudy(data);
        ASSERT_TRUE(database->closeStudy(study));
    }
    std::filesystem::remove(dataFile("STUDIES"));
    writeBytes(dataFile("PATIENTS"), "<patientTable><patient id='1'>");

    auto database = open();
    Ergo::StudyData study;
    ASSERT_TRUE(database->getFirstStudy(study));
    EXPECT_EQ(study.id, 1);
    EXPECT_EQ(study.patientId, 1);
    EXPECT_EQ(study.conclusion, "normal");
    Ergo::PatientData patient;
    ASSERT_TRUE(database->findPatient(1, patient));
    EXPECT_EQ(patient.name, "Ana");
    EXPECT_EQ(notices_.messages.size(), 1u) << "the damaged patient list is told";
    EXPECT_TRUE(std::filesystem::exists(dataFile("PATIENTS.damaged-20240305-090503")));
}

// Each database rewrites whole lists from its own memory and deletes the files
// of the studies it deletes: a second one on the folder would undo the first's
// saves and pull its open study away.
TEST_F(VclErgoDatabaseTest, OneDatabaseAtATimeHoldsTheDataFolder)
{
    auto first = open();
    const std::string studies = readFileBytes(dataFile("STUDIES"));
    try {
        open();
        FAIL() << "a second database opened the held folder";
    } catch (const Exception& refused) {
        EXPECT_THAT(refused.message(), HasSubstr("'" + dataFolder_ + "' ya está en uso"));
    }
    const int otherProcess = runInChild([this] {
        try {
            open();
            return 1;
        } catch (const Exception&) {
            return 0;
        }
    });
    EXPECT_EQ(otherProcess, 0) << "another process opened the held folder";
    EXPECT_EQ(readFileBytes(dataFile("STUDIES")), studies);

    first.reset();
    EXPECT_NO_THROW(open()) << "the folder is let go with its database";
    EXPECT_EQ(runInChild([this] { return open() ? 0 : 1; }), 0);
}

// Backups, folder syncs and clean-up scripts remove or replace files they do
// not know; whatever becomes of a file beside the lists, the folder stays held.
TEST_F(VclErgoDatabaseTest, TheFolderStaysHeldWhateverBecomesOfTheFilesInIt)
{
    const std::string lockFile = dataFile("OstrelineZurozidavo.lock");
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"the lock file removed", [&] { std::filesystem::remove(lockFile); }},
        {"a file renamed over the lock file",
         [&] {
             writeBytes(dataFile("copied"), "");
             std::filesystem::rename(dataFile("copied"), lockFile);
         }},
        {"a folder in the lock file's place",
         [&] {
             std::filesystem::remove(lockFile);
             std::filesystem::create_directory(lockFile);
         }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        auto first = open();
        change.change();
        try {
            open();
            ADD_FAILURE() << "a second database opened the held folder";
        } catch (const Exception& refused) {
            EXPECT_THAT(refused.message(), HasSubstr("'" + dataFolder_ + "' ya está en uso"));
        }
        EXPECT_EQ(runInChild([this] {
                      try {
                          open();
                          return 1;
                      } catch (const Exception&) {
                          return 0;
                      }
                  }),
                  0)
            << "another process opened the held folder";
    }
}

// Root reads and writes whatever the modes say: what they let an ordinary
// user do shows only in a child that has become one. Runs work as the user
// nobody and answers its exit code.
int runAsAnotherUser(const std::function<int()>& work)
{
    return runInChild([&] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 100;
        return work();
    });
}

// A common folder that every user of the computer may write: each user's
// copy of the program keeps the others out while it runs, whoever made the
// files in it and with whatever modes.
TEST_F(VclErgoDatabaseTest, AnotherUsersCopyIsKeptOutOfTheHeldCommonFolder)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only a test run as root can become another user to open the folder";
    letOtherUsersReach(0777);
    // Left by an earlier run, readable by its owner alone.
    writeBytes(dataFile("OstrelineZurozidavo.lock"), "");
    ::chmod(dataFile("OstrelineZurozidavo.lock").c_str(), 0600);
    const auto openAsAnotherUser = [this] {
        return runAsAnotherUser([this] {
            try {
                open();
                return 0;
            } catch (const Exception& refused) {
                std::fprintf(stderr, "refused: %s\n", refused.message().c_str());
                return refused.message().find("ya está en uso") != std::string::npos ? 1 : 2;
            }
        });
    };
    EXPECT_EQ(openAsAnotherUser(), 0) << "nobody holds the folder: any user opens it";
    auto held = open();
    EXPECT_EQ(openAsAnotherUser(), 1) << "another user's copy was not refused as the folder is in use";
}

// A data folder the user can read but not write is opened, and tells why it
// cannot be written for as long as that lasts.
TEST_F(VclErgoDatabaseTest, ADataFolderThatCannotBeWrittenSaysWhy)
{
    open().reset();
    for (const std::string& folder : {home_.path(), home_.path() + "/Ulvetta"})
        ::chmod(folder.c_str(), 0755);
    const std::string refused = "no se puede escribir en '" + dataFolder_ + "' (Permiso denegado)";
    for (const auto& [mode, reason] : {std::pair<mode_t, std::string>{0777, ""}, {0555, refused}}) {
        SCOPED_TRACE(mode);
        ::chmod(dataFolder_.c_str(), mode);
        const std::string reasonFile = home_.file("reason.txt");
        writeBytes(reasonFile, "-");
        ::chmod(reasonFile.c_str(), 0666);
        // Root writes whatever the modes say: the child of a root test is an ordinary user.
        const int code = runInChild([&] {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 100;
            writeBytes(reasonFile, open()->getReadOnlyReason());
            return 0;
        });
        ::chmod(dataFolder_.c_str(), 0755);
        EXPECT_EQ(code, 0) << "not opened";
        EXPECT_EQ(readFileBytes(reasonFile), reason);
    }
}

// A folder a user may write but not read cannot be locked by that user: it
// is not opened, and the message says why.
TEST_F(VclErgoDatabaseTest, AFolderWhoseLockCannotBeTakenIsRefusedWithTheReason)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only a test run as root can become another user to open the folder";
    letOtherUsersReach(0733);
    const std::string messageFile = home_.file("message.txt");
    writeBytes(messageFile, "");
    ::chmod(messageFile.c_str(), 0666);
    const int code = runAsAnotherUser([&] {
        try {
            open();
            return 1;
        } catch (const Exception& refused) {
            writeBytes(messageFile, refused.message());
            return 0;
        }
    });
    ::chmod(dataFolder_.c_str(), 0755);
    EXPECT_EQ(code, 0) << "the folder was opened unlocked";
    EXPECT_EQ(readFileBytes(messageFile),
              "No se puede bloquear la carpeta de datos '" + dataFolder_ + "': Permiso denegado");
}

// A program started while the folder is held (a mail client, a document
// viewer) may outlive the run: it must not keep the next run out.
TEST_F(VclErgoDatabaseTest, AStartedProgramDoesNotInheritTheFoldersLock)
{
    auto database = open();
    const std::string listing = home_.file("fds.txt");
    const int status = runInChild([&] {
        if (!std::freopen(listing.c_str(), "w", stdout)) return 126;
        ::execl("/bin/ls", "ls", "-l", "/proc/self/fd/", static_cast<char*>(nullptr));
        return 127;
    });
    ASSERT_EQ(status, 0);
    EXPECT_THAT(readFileBytes(listing), Not(HasSubstr(dataFolder_)));
}

// Old archives, reports and dumps still name a deleted study by its number.
TEST_F(VclErgoDatabaseTest, ANumberIsNotGivenAgainAfterItsStudyAndPatientAreDeleted)
{
    installBasicTypeLabels();
    {
        auto database = open();
        storeStudyOf(*database, "Ana");
        const int last = storeStudyOf(*database, "Eva");
        database->deleteStudy(last);
        database->deletePatient(last);
        ASSERT_FALSE(std::filesystem::exists(dataFile("00000002.ecg")));
        EXPECT_EQ(database->newStudyId(), 3);
    }
    auto database = open();
    EXPECT_EQ(storeStudyOf(*database, "Zoe"), 3);
}

// A stray or half-imported signal file may name another study's patient in
// its header; the rebuilt list must still give each study its own patient.
TEST_F(VclErgoDatabaseTest, ARebuiltPatientListGivesEachStudyThePatientOfItsOwnFile)
{
    installBasicTypeLabels();
    auto database = open();
    const int zoe = storeStudyOf(*database, "Zoe");
    const int eva = storeStudyOf(*database, "Eva");
    const std::string zoeFile = dataFile("00000001.ecg");
    std::string bytes = readFileBytes(zoeFile);
    const std::string named = "<patientID>1</patientID>";
    ASSERT_NE(bytes.find(named), std::string::npos);
    bytes.replace(bytes.find(named), named.size(), "<patientID>2</patientID>");
    writeBytes(zoeFile, bytes);

    database->rebuildPatientList();

    std::vector<std::pair<int, std::string>> patients;
    Ergo::PatientData patient;
    for (bool more = database->getFirstPatient(patient); more; more = database->getNextPatient(patient))
        patients.emplace_back(patient.id, patient.name);
    EXPECT_THAT(patients, ElementsAre(std::pair(zoe, "Zoe"), std::pair(eva, "Eva")));
    TErgoStudy* study = database->openStudy(eva);
    ASSERT_NE(study, nullptr);
    EXPECT_STREQ(study->getInfo("patient/name"), "Eva");
    EXPECT_TRUE(database->closeStudy(study));
    EXPECT_THAT(TraceInTempFolder::tracedText(), HasSubstr(zoeFile + " names patient 2"));
}

}  // namespace

}  // namespace vcl_ergo_database_test
