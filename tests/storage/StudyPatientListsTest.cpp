/*
 * Runs the study and patient lists against real files in a temporary folder, checking what the
 * lists answer in memory and what their documents hold on disk. Many tests edit through one
 * StudyPatientLists and then build another on the same folder, so that what the second finds must
 * have come from files. The walk helpers drain a list through its first and next calls, whose
 * position is kept in the lists object. Numbering ties the parts together, as a new number must
 * step past both lists and the study files in the folder. The last test reaches the lists through
 * a database's study save.
 */
#include "storage/StudyPatientLists.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"
#include "platform/Exception.h"
#include "storage/NewUserDatabase.h"
#include "storage/StorageSupport.h"
#include "support/TempFolder.h"
#include "support/TraceInTempFolder.h"

namespace study_patient_lists_test {

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The study of the golden "STUDIES": every field set, with accents, a euro sign
// (one Windows-1252 byte), an arrow (none) and characters XML escapes.
Ergo::StudyData goldenStudy()
{
    Ergo::StudyData study;
    // The study's number and its patient's differ on purpose here, so that a reader or writer that
    // swapped the two would not match the golden bytes.
    study.id = 42;
    study.patientId = 41;
    study.status = 2;
    study.studyDateTime = "20240305090503";
    study.recordingDateTime = "20240305091012";
    study.ECGSampleFormat = "16";
    study.ECGSamplingRate = "500";
    study.ECGChannels = "12";
    study.ECGResolution = "2.5";
    study.ECGGainMin = "-16384";
    study.ECGGainMax = "16383";
    study.HeartAxis = "60";
    study.patientAge = "57";
    study.patientWeight = "81.5";
    study.patientHeight = "176";
    study.patientTrainingZoneMax = "139";
    study.patientTrainingZoneSubMax = "121";
    study.institutionName = "Clínica Ñandú";
    study.doctorName = "Dra. Peña";
    study.referringDoctorName = "";
    study.treatment = "Atenolol 50 mg";
    study.indication = "Dolor torácico → esfuerzo";
    study.comments = "Línea 1\nLínea 2 <ST> & fin";
    study.conclusion = "Prueba negativa; 12 €";
    study.protocolType = "TREADMILL";
    return study;
}

// The number is left unset: addPatient gives one, and a test that needs a certain number sets it
// after this call. Records made here differ in the name alone, so a comparison of whole records
// also covers the accents, the empty text and the characters XML must escape.
Ergo::PatientData patientNamed(const std::string& name)
{
    Ergo::PatientData patient;
    patient.name = name;
    patient.surname = "Peña Ñandú";
    patient.gender = "F";
    patient.birthDate = "19670412";
    patient.personID = "12345678Z";
    patient.hospitalID = "H-7";
    patient.socialSecurity = "";
    patient.address = "Calle <Mayor> & 3";
    patient.city = "León";
    patient.state = "Castilla y León";
    patient.phoneNumber = "+34 987 000 000";
    return patient;
}

// The patient as added, with its new number.
Ergo::PatientData addedPatient(StudyPatientLists& lists, const std::string& name)
{
    // addPatient writes the number it gives into its argument, so the record must be a local that
    // can change, and it is returned after the call to carry that number.
    Ergo::PatientData patient = patientNamed(name);
    lists.addPatient(patient);
    return patient;
}

// Every record of one list's walk.
template <typename Record>
std::vector<Record> walked(StudyPatientLists& lists, bool (StudyPatientLists::*first)(Record&),
                           bool (StudyPatientLists::*next)(Record&))
{
    std::vector<Record> records;
    Record record;
    // The first call restarts the walk, so calling this in the middle of a walk made by hand on
    // the same lists loses that walk's place. An empty list answers false at once and gives an
    // empty vector.
    for (bool more = (lists.*first)(record); more; more = (lists.*next)(record))
        records.push_back(record);
    return records;
}

std::vector<Ergo::StudyData> walkedStudies(StudyPatientLists& lists)
{
    return walked(lists, &StudyPatientLists::getFirstStudy, &StudyPatientLists::getNextStudy);
}

std::vector<Ergo::PatientData> walkedPatients(StudyPatientLists& lists)
{
    return walked(lists, &StudyPatientLists::getFirstPatient, &StudyPatientLists::getNextPatient);
}

// Numbers in list order, so comparing them checks the order of the records as well as which ones
// are left.
std::vector<int> walkedPatientIds(StudyPatientLists& lists)
{
    std::vector<int> ids;
    for (const Ergo::PatientData& patient : walkedPatients(lists))
        ids.push_back(patient.id);
    return ids;
}

// The element returned belongs to the document, which is why the caller passes one in and must
// keep it alive while using the element. The check is an EXPECT because GoogleTest's ASSERT macros
// return without a value and cannot stand in a function that returns one.
const tinyxml2::XMLElement* parsedRoot(tinyxml2::XMLDocument& document, const std::string& text)
{
    EXPECT_EQ(document.Parse(text.c_str()), tinyxml2::XML_SUCCESS) << text;
    return document.RootElement();
}

// GoogleTest makes a new fixture for each test, so a test starts with its own folder and no
// notices left by another.
class StudyPatientListsTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return folder_.file(name); }
    // A new object at each call, built from the folder as it is at that moment. Two calls share
    // nothing in memory, which is what lets a test tell a saved change from one merely held by the
    // object that made it.
    StudyPatientLists lists() const { return StudyPatientLists(folder_.path()); }

    TempFolder folder_;
    // Collects what the lists tell the user. Reading the golden list or starting without lists
    // must leave it empty; a damaged list adds one message.
    RecordingNotifier notices_;
};

// Goes both ways through one document: the golden bytes must read as the golden record, and that
// record must be written as the same bytes.
TEST_F(StudyPatientListsTest, TheStudyListIsReadAndWrittenAsTheGoldenDocument)
{
    const std::string golden = goldenBytes("STUDIES");
    writeBytes(path("STUDIES"), golden);
    StudyPatientLists read = lists();
    EXPECT_THAT(walkedStudies(read), ElementsAre(goldenStudy()));

    // Without the removal the comparison below would also pass if the save wrote nothing, since
    // the golden bytes would still be there.
    std::filesystem::remove(path("STUDIES"));
    read.saveStudyList();
    EXPECT_EQ(readFileBytes(path("STUDIES")), golden);
    EXPECT_TRUE(notices_.messages.empty());
}

TEST_F(StudyPatientListsTest, AStatusIsWrittenOnlyUnderItsThreeNames)
{
    struct Case {
        int status;
        std::optional<std::string> written;
    };
    // Numbers 0, 1 and 2 each have a name. For 3 and -1 no status element is written at all,
    // rather than an empty one or a number, so a reader finds nothing it could mistake for a known
    // status.
    const Case cases[] = {
        {0, "NEW_STUDY"}, {1, "ACQUIRED_STUDY"}, {2, "PROCESSED_STUDY"}, {3, std::nullopt}, {-1, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        tinyxml2::XMLDocument document;
        tinyxml2::XMLElement* element = document.NewElement("study");
        // The document owns the element and frees it, so it must outlive the checks below.
        document.InsertFirstChild(element);
        Ergo::StudyData study = goldenStudy();
        study.status = c.status;
        StudyPatientLists::writeStudyFields(element, study);

        const tinyxml2::XMLElement* status = element->FirstChildElement("status");
        if (c.written) {
            ASSERT_NE(status, nullptr);
            EXPECT_STREQ(status->GetText(), c.written->c_str());
        } else {
            EXPECT_EQ(status, nullptr);
        }
        EXPECT_EQ(element->FirstChildElement("protocol"), nullptr) << "the holder of the fields writes it";
    }
}

// A record read over another keeps what the element does not say.
TEST_F(StudyPatientListsTest, StatusAndProtocolTypeAreReadOnlyWhenTheElementSaysThem)
{
    struct Case {
        const char* element;
        int status;
        const char* protocolType;
    };
    // Names are matched by case, so new_study and Protocol count as absent. Of two protocol
    // elements the first is read, giving ECG and not GENERIC. A protocol element without a type
    // does say something: it replaces ERGOMETER with an empty text, while a missing element leaves
    // ERGOMETER in place.
    const Case cases[] = {
        {"<study id='7'><status>NEW_STUDY</status></study>", 0, "ERGOMETER"},
        {"<study id='7'><status>ACQUIRED_STUDY</status></study>", 1, "ERGOMETER"},
        {"<study id='7'><status>PROCESSED_STUDY</status></study>", 2, "ERGOMETER"},
        {"<study id='7'><status>ARCHIVED</status></study>", 1, "ERGOMETER"},
        {"<study id='7'><status>new_study</status></study>", 1, "ERGOMETER"},
        {"<study id='7'><status/></study>", 1, "ERGOMETER"},
        {"<study id='7'/>", 1, "ERGOMETER"},
        {"<study id='7'><protocol type='ECG'/><protocol type='GENERIC'/></study>", 1, "ECG"},
        {"<study id='7'><protocol/></study>", 1, ""},
        {"<study id='7'><Protocol type='ECG'/></study>", 1, "ERGOMETER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        tinyxml2::XMLDocument document;
        Ergo::StudyData study;
        // These stand for a record read earlier. A row that expects 1 or ERGOMETER expects the old
        // value to survive, but the old conclusion must go, because a text field that is missing
        // is cleared instead of kept.
        study.status = 1;
        study.protocolType = "ERGOMETER";
        study.conclusion = "old";
        StudyPatientLists::readStudyFields(parsedRoot(document, c.element), study);
        EXPECT_EQ(study.id, 7);
        EXPECT_EQ(study.status, c.status);
        EXPECT_EQ(study.protocolType, c.protocolType);
        EXPECT_EQ(study.conclusion, "") << "a missing text reads empty";
    }
}

// Reading fields over a record keeps its old status when the name is unknown, so the list has to
// begin from a status that is not a real one. Otherwise ARCHIVED could come out as 0, which is how
// NEW_STUDY reads.
TEST_F(StudyPatientListsTest, AListedStudyWithAnUnknownStatusIsNeverTakenForANewOne)
{
    // The element named other lies between two studies and must be passed over without ending the
    // reading: the walk gives 3 and 5, not 4. Study 5 has no children, so its patient number reads
    // as 0.
    writeBytes(path("STUDIES"),
               "<studyTable version='1'><study id='3'><patientId>3</patientId><status>ARCHIVED</status>"
               "<protocol type='ECG'/></study><other id='4'/><study id='5'/></studyTable>");
    StudyPatientLists read = lists();
    const std::vector<Ergo::StudyData> studies = walkedStudies(read);
    ASSERT_EQ(studies.size(), 2u);
    EXPECT_EQ(studies[0].id, 3);
    EXPECT_EQ(studies[0].status, Ergo::StudyData::UNKNOWN_STATUS);
    EXPECT_EQ(studies[0].protocolType, "ECG");
    EXPECT_EQ(studies[1].id, 5);
    EXPECT_EQ(studies[1].patientId, 0);
}

TEST_F(StudyPatientListsTest, NumbersAreReadAsTheirLeadingIntegerWithoutWrapping)
{
    struct Case {
        const char* element;
        int id;
        int patientId;
    };
    // Digits are read up to the first other character and leading blanks are skipped, so '12abc'
    // gives 12 and ' 9 kg' gives 9. A number too large for an int stops at the nearest limit:
    // 99999999999 becomes 2147483647. Text without a leading number, and a missing attribute or
    // element, give 0. The lower limit is written as a subtraction because 2147483648 does not fit
    // an int.
    const Case cases[] = {
        {"<study id='12abc'><patientId> 9 kg</patientId></study>", 12, 9},
        {"<study id='99999999999'><patientId>-99999999999</patientId></study>", 2147483647, -2147483647 - 1},
        {"<study id='x'><patientId>y</patientId></study>", 0, 0},
        {"<study/>", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        tinyxml2::XMLDocument document;
        Ergo::StudyData study;
        StudyPatientLists::readStudyFields(parsedRoot(document, c.element), study);
        EXPECT_EQ(study.id, c.id);
        EXPECT_EQ(study.patientId, c.patientId);
    }
}

// Checks the patient document in two ways: its root, version and number as plain XML, then the
// whole records through a new lists object. The first check would notice a change of format that
// the writer and the reader made together.
TEST_F(StudyPatientListsTest, PatientsComeBackWholeFromTheirDocument)
{
    Ergo::PatientData first = patientNamed("María José");
    // The line break inside the name and the empty surname must both come back as they are,
    // neither folded into a space nor dropped.
    Ergo::PatientData second = patientNamed("Line one\nline two");
    second.surname = "";
    {
        // The writing object is gone before the file is read, so the checks rest on what
        // addPatient saved by itself; no save is called here.
        StudyPatientLists written = lists();
        written.addPatient(first);
        written.addPatient(second);
    }
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse(readFileBytes(path("PATIENTS")).c_str()), tinyxml2::XML_SUCCESS);
    EXPECT_STREQ(document.RootElement()->Name(), "patientTable");
    EXPECT_STREQ(document.RootElement()->Attribute("version"), "1");
    EXPECT_STREQ(document.RootElement()->FirstChildElement("patient")->Attribute("id"), "1");

    StudyPatientLists read = lists();
    // The numbers are compared too, since addPatient has put 1 and 2 into these two records.
    EXPECT_THAT(walkedPatients(read), ElementsAre(first, second));
    EXPECT_EQ(first.id, 1);
    EXPECT_EQ(second.id, 2);
}

// Building the lists over an empty folder is enough to create both documents; no save is called.
// The walks show empty lists in memory and the parsed files show empty roots on disk.
TEST_F(StudyPatientListsTest, MissingListsStartEmptyAndAreWrittenAtOnce)
{
    StudyPatientLists made = lists();
    EXPECT_TRUE(walkedStudies(made).empty());
    EXPECT_TRUE(walkedPatientIds(made).empty());
    for (const auto& [name, root] : {std::pair{"STUDIES", "studyTable"}, std::pair{"PATIENTS", "patientTable"}}) {
        SCOPED_TRACE(name);
        tinyxml2::XMLDocument document;
        ASSERT_EQ(document.Parse(readFileBytes(path(name)).c_str()), tinyxml2::XML_SUCCESS);
        EXPECT_STREQ(document.RootElement()->Name(), root);
        EXPECT_STREQ(document.RootElement()->Attribute("version"), "1");
        EXPECT_EQ(document.RootElement()->FirstChild(), nullptr);
    }
    // A missing list is an ordinary start, so the user is told nothing, unlike with a damaged one.
    EXPECT_TRUE(notices_.messages.empty());
}

// The damaged bytes must survive under another name before an empty list takes the file's place,
// because that copy is all that is left of the old records.
TEST_F(StudyPatientListsTest, ADamagedListIsKeptAsideToldAndStartedEmpty)
{
    for (const auto& [name, diagnostic] : {std::pair{"STUDIES", "Error while parsing the study list."},
                                           std::pair{"PATIENTS", "Error while parsing the patient list."}}) {
        SCOPED_TRACE(name);
        // A folder for each list keeps one row's copy out of the other's count. The notices are
        // shared by both rows, so they are cleared to make the count of one hold for this row.
        TempFolder folder;
        notices_.messages.clear();
        // The root is never closed, so the parse must fail. The two bytes that are not valid UTF-8
        // show that the copy is made byte for byte and not from decoded text.
        const std::string damaged = "<table version='1'><entry id='1'>\x80\x9f cut short";
        writeBytes(folder.file(name), damaged);

        StudyPatientLists read(folder.path());
        EXPECT_TRUE(walkedStudies(read).empty());
        EXPECT_TRUE(walkedPatientIds(read).empty());
        EXPECT_EQ(notices_.messages.size(), 1u);
        EXPECT_THAT(TraceInTempFolder::tracedText(), HasSubstr(diagnostic + std::string(" ") + folder.file(name)));
        std::vector<std::string> copies;
        // The end of the copy's name varies, so it is looked for by its beginning. Exactly one
        // must exist: none would mean lost records.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            if (entry.path().filename().string().starts_with(std::string(name) + ".damaged-"))
                copies.push_back(entry.path());
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(readFileBytes(copies[0]), damaged);
        // The root closes itself right after its version, so the new document holds no records.
        EXPECT_THAT(readFileBytes(folder.file(name)), HasSubstr("version=\"1\"/>"));
    }
}

// A folder under the list's name cannot be read as a file. That is treated differently from
// damaged content: the constructor throws, and what is there is neither moved aside nor replaced
// by an empty list.
TEST_F(StudyPatientListsTest, AListThatCannotBeReadAtAllIsRefused)
{
    std::filesystem::create_directory(path("PATIENTS"));
    EXPECT_THROW(lists(), Exception);
    EXPECT_TRUE(std::filesystem::is_directory(path("PATIENTS")));
}

TEST_F(StudyPatientListsTest, WalksPastTheEndKeepAnsweringFalseAndLeaveTheOutputAlone)
{
    writeBytes(path("STUDIES"), "<studyTable version='1'><study id='1'/><study id='2'/></studyTable>");
    StudyPatientLists walked = lists();
    // Gets number 3, as the studies 1 and 2 are already in use. It is the only patient, so its
    // walk ends after one step.
    Ergo::PatientData patient = addedPatient(walked, "one");

    Ergo::StudyData study;
    ASSERT_TRUE(walked.getFirstStudy(study));
    ASSERT_TRUE(walked.getNextStudy(study));
    EXPECT_EQ(study.id, 2);
    // Asking more than once shows that the walk stays at its end and does not start again, and the
    // record must still be study 2 after each refusal.
    for (int again = 0; again < 3; ++again) {
        EXPECT_FALSE(walked.getNextStudy(study));
        EXPECT_EQ(study.id, 2);
    }
    ASSERT_TRUE(walked.getFirstPatient(patient));
    EXPECT_FALSE(walked.getNextPatient(patient));
    EXPECT_FALSE(walked.getNextPatient(patient));
    EXPECT_EQ(patient.name, "one");
}

// Each list keeps its own walk, and adding, finding, saving or asking for a number must move
// neither. Both walks are therefore begun before those calls and continued after them.
TEST_F(StudyPatientListsTest, AWalkIsMovedOnlyByItsOwnSteps)
{
    writeBytes(path("STUDIES"), "<studyTable version='1'><study id='1'/><study id='2'/></studyTable>");
    StudyPatientLists walked = lists();
    for (int i = 0; i < 3; ++i)
        addedPatient(walked, "p");
    Ergo::StudyData study;
    Ergo::PatientData patient;
    ASSERT_TRUE(walked.getFirstStudy(study));
    ASSERT_TRUE(walked.getFirstPatient(patient));

    // The patients so far are 3, 4 and 5, and this one becomes 6 at the end of the list. The
    // search that follows looks through the same records the walk is using, so it must not borrow
    // the walk's position.
    const Ergo::PatientData added = addedPatient(walked, "added");
    Ergo::PatientData found;
    walked.findPatient(added.id, found);
    walked.saveStudyList();
    walked.savePatientList();
    walked.newStudyId();

    ASSERT_TRUE(walked.getNextStudy(study));
    EXPECT_EQ(study.id, 2);
    ASSERT_TRUE(walked.getNextPatient(patient));
    EXPECT_EQ(patient.id, 4);  // the numbers follow the studies 1 and 2
}

// Removing a record moves the later ones forward, so the walk has to follow the shift or it would
// skip a patient.
TEST_F(StudyPatientListsTest, AWalkGoesOnWithTheNextPatientAfterADeletion)
{
    StudyPatientLists walked = lists();
    for (int i = 0; i < 5; ++i)
        addedPatient(walked, "p");
    Ergo::PatientData patient;
    std::vector<int> seen;
    ASSERT_TRUE(walked.getFirstPatient(patient));
    seen.push_back(patient.id);
    // The walk has just given 1. Once that record is gone 2 stands in its place and must come
    // next; a position left unchanged would go on to 3.
    walked.deletePatient(1);  // the one just answered
    ASSERT_TRUE(walked.getNextPatient(patient));
    seen.push_back(patient.id);
    // Deleting ahead of the walk leaves its place alone and takes 4 out of what follows, so after
    // 2 come 3 and 5. Deleting 99, which nobody has, must not disturb the walk either.
    walked.deletePatient(4);  // one still ahead
    walked.deletePatient(99);
    while (walked.getNextPatient(patient))
        seen.push_back(patient.id);
    EXPECT_THAT(seen, ElementsAre(1, 2, 3, 5));
    EXPECT_THAT(walkedPatientIds(walked), ElementsAre(2, 3, 5));
}

// Two records share number 5, which a document read from disk may contain. Update, find and delete
// all act on the first of them, so the three calls agree on which record is meant.
TEST_F(StudyPatientListsTest, UpdatingAndDeletingChangeTheFirstRecordWithTheNumber)
{
    writeBytes(path("PATIENTS"),
               "<patientTable version='1'><patient id='5'><name>a</name></patient>"
               "<patient id='5'><name>b</name></patient><patient id='6'><name>c</name></patient></patientTable>");
    StudyPatientLists edited = lists();
    Ergo::PatientData changed = patientNamed("Sofía");
    changed.id = 5;
    edited.updatePatient(changed);
    // Reads the folder again at each call, so the names are those on disk after the latest edit
    // and not those held by the edited object.
    const auto storedNames = [&] {
        StudyPatientLists read = lists();
        std::vector<std::string> names;
        for (const Ergo::PatientData& patient : walkedPatients(read))
            names.push_back(patient.name);
        return names;
    };
    EXPECT_THAT(storedNames(), ElementsAre("Sofía", "b", "c"));
    Ergo::PatientData found;
    ASSERT_TRUE(edited.findPatient(5, found));
    EXPECT_EQ(found, changed);

    // Takes away one record, not both with that number: Sofía goes and b, also numbered 5, stays.
    edited.deletePatient(5);
    EXPECT_THAT(storedNames(), ElementsAre("b", "c"));
}

// The dialogs count on the document being written whatever they asked for.
TEST_F(StudyPatientListsTest, UpdatingOrDeletingAnAbsentNumberStillRewritesThePatients)
{
    StudyPatientLists edited = lists();
    addedPatient(edited, "first");
    addedPatient(edited, "second");
    const std::string written = readFileBytes(path("PATIENTS"));

    Ergo::PatientData absent = patientNamed("nobody");
    absent.id = 99;
    // With the file gone, its return proves that the update wrote the list. The same bytes as
    // before prove that the unknown patient was not added to it.
    std::filesystem::remove(path("PATIENTS"));
    edited.updatePatient(absent);
    EXPECT_EQ(readFileBytes(path("PATIENTS")), written);

    std::filesystem::remove(path("PATIENTS"));
    edited.deletePatient(99);
    EXPECT_EQ(readFileBytes(path("PATIENTS")), written);
    EXPECT_THAT(walkedPatientIds(edited), ElementsAre(1, 2));
}

// Another patient's identity must never come back for a number nobody has.
TEST_F(StudyPatientListsTest, FindingAnAbsentNumberLeavesTheOutputUntouched)
{
    StudyPatientLists searched = lists();
    const Ergo::PatientData first = addedPatient(searched, "first");
    addedPatient(searched, "second");

    // The output starts with the very number searched for and a full record. A search that cleared
    // it, or left the last record compared in it, would fail the check below.
    Ergo::PatientData out = patientNamed("the caller's own");
    out.id = 7;
    const Ergo::PatientData before = out;
    EXPECT_FALSE(searched.findPatient(7, out));
    EXPECT_EQ(out, before);

    EXPECT_TRUE(searched.findPatient(first.id, out));
    EXPECT_EQ(out, first);
}

TEST_F(StudyPatientListsTest, NewNumbersStepPastEveryNumberInUse)
{
    StudyPatientLists numbered = lists();
    // Asking does not use the number up: the next patient still gets 1. Had it been used, the
    // three patients would be 2, 3 and 4 and the number expected below would be 5.
    EXPECT_EQ(numbered.newStudyId(), 1);
    for (int i = 0; i < 3; ++i)
        addedPatient(numbered, "p");
    numbered.deletePatient(2);
    EXPECT_EQ(numbered.newStudyId(), 4) << "a gap is never filled";

    // The study list counts, a temporary number in it does not, nor in its mark.
    writeBytes(path("STUDIES"),
               "<studyTable version='1' lastId='10000009'><study id='70'/><study id='10000005'/>"
               "<study id='-3'/></studyTable>");
    // Reads the new document into the same object. Of its studies 70 counts, while 10000005, -3
    // and the mark 10000009 do not, so the next number is 71. The patients left, 1 and 3, are
    // lower and change nothing.
    numbered.readStudyList();
    EXPECT_EQ(numbered.newStudyId(), 71);
}

// The study list keeps the largest number given; a list written before it
// kept one still reads, its numbers counted.
TEST_F(StudyPatientListsTest, TheStudyListKeepsTheLargestNumberGiven)
{
    {
        StudyPatientLists numbered = lists();
        Ergo::StudyData study;
        for (const char* name : {"Ana", "Eva"}) {
            // The study takes its patient's number, so the two records of one study can be removed
            // below by the same number.
            study.id = study.patientId = addedPatient(numbered, name).id;
            numbered.addStudy(study);
        }
        // With study and patient 2 both gone, no record holds a 2 and the largest left is 1. The
        // answer must still be 3, here from memory and after this block from the files.
        numbered.removeStudy(2);
        numbered.deletePatient(2);
        EXPECT_EQ(numbered.newStudyId(), 3);
    }
    EXPECT_EQ(lists().newStudyId(), 3);

    std::filesystem::remove(path("PATIENTS"));
    // The patients are removed and this document has no lastId, so 7 can come from the study
    // alone. Removing that study must then save 7 as the mark, or the last check would find
    // nothing to count from.
    writeBytes(path("STUDIES"), "<studyTable version='1'><study id='7'/></studyTable>");
    StudyPatientLists old = lists();
    ASSERT_EQ(walkedStudies(old).size(), 1u);
    EXPECT_EQ(old.newStudyId(), 8);
    old.removeStudy(7);
    EXPECT_EQ(lists().newStudyId(), 8);
}

// A study list remade from the study files, its document lost or damaged,
// never gives again the number of a study deleted with its patient.
TEST_F(StudyPatientListsTest, ARebuiltStudyListKeepsTheLargestNumberGiven)
{
    {
        StudyPatientLists numbered = lists();
        Ergo::StudyData study;
        for (const char* name : {"Ana", "Eva", "Luz"}) {
            study.id = study.patientId = addedPatient(numbered, name).id;
            numbered.addStudy(study);
        }
        // Number 3 disappears from both lists, leaving 1 and 2. Counting the records alone would
        // give 3 again, where 4 is expected.
        numbered.removeStudy(3);
        numbered.deletePatient(3);
    }
    const std::string studies = readFileBytes(path("STUDIES"));
    // Three kinds of loss: the empty text stands for a missing file, the others are the document
    // cut after 20 bytes and cut in half. The patient list is left as it was.
    for (const std::string& damaged : {std::string(), studies.substr(0, 20), studies.substr(0, studies.size() / 2)}) {
        SCOPED_TRACE(damaged);
        if (damaged.empty())
            std::filesystem::remove(path("STUDIES"));
        else
            writeBytes(path("STUDIES"), damaged);
        // The first object meets the loss and writes a new list; the second reads that new list.
        // Both must answer 4, so the largest number has to be in what was rebuilt too.
        EXPECT_EQ(lists().newStudyId(), 4);
        EXPECT_EQ(lists().newStudyId(), 4) << "the rebuilt list keeps it too";
    }
}

// A file counts when its name is exactly eight digits followed by one of the study extensions. The
// number comes from the name alone, so the content written here does not matter.
TEST_F(StudyPatientListsTest, NumberingCountsTheStudyFilesOnly)
{
    struct Case {
        std::vector<std::string> files;
        int next;
    };
    // The highest file that counts gives the next number: among 9, 11, 13 and 15 it is 15, so 16.
    // Names with seven or nine digits, a letter, a further extension or none are passed over,
    // which leaves 5 and gives 6. Numbers from 10000000 up are temporary, so 7 is followed by 8
    // even beside 99999999.
    const Case cases[] = {
        {{"00000042.class"}, 43},
        {{"00000042.study", "00000043.txt"}, 43},
        {{"00000007.ecg", "10000001.ecg", "10000000.ecg", "99999999.ecg"}, 8},
        {{"00000009.averages", "00000011.events", "00000013.report", "00000015.beats"}, 16},
        {{"00000005.ecg", "0000050.ecg", "000000051.ecg", "0000005x.ecg", "00000052.ecg.tmp", "00000053"}, 6},
        {{"00000060.study.damaged-20240305-090503", "STUDIES", "PATIENTS"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.files));
        TempFolder folder;
        for (const std::string& name : c.files)
            writeBytes(folder.file(name), "x");
        StudyPatientLists numbered(folder.path());
        EXPECT_EQ(addedPatient(numbered, "p").id, c.next);
    }
}

// 9999999 is the last number below the temporary ones, which begin at 10000000. One more would be
// taken for a temporary number, so adding a patient throws instead.
TEST_F(StudyPatientListsTest, NoNumberIsGivenOnceTheStudyNumbersAreUsedUp)
{
    writeBytes(path("09999999.ecg"), "x");
    StudyPatientLists numbered = lists();
    // Taken after the lists are built, because building them writes the empty patient list that
    // the failed add must leave unchanged.
    const std::string written = readFileBytes(path("PATIENTS"));
    Ergo::PatientData patient = patientNamed("p");
    EXPECT_THROW(numbered.addPatient(patient), Exception);
    // The caller's record keeps 0, so a patient that was refused cannot be mistaken for one that
    // was added.
    EXPECT_EQ(patient.id, 0);
    EXPECT_TRUE(walkedPatientIds(numbered).empty());
    EXPECT_EQ(readFileBytes(path("PATIENTS")), written);
}

// A list that cannot be written is traced and raised; the file and the list in memory stay as they were.
TEST_F(StudyPatientListsTest, AFailedSaveIsTracedAndRaisedWithTheOldFileIntact)
{
    const std::string bigText(1024 * 1024, 'x');
    const std::string studies =
        "<studyTable version='1'><study id='1'><comments>" + bigText + "</comments></study></studyTable>";
    writeBytes(path("STUDIES"), studies);
    StudyPatientLists edited = lists();
    const Ergo::PatientData kept = addedPatient(edited, "kept");
    const std::string patients = readFileBytes(path("PATIENTS"));

    // The size limit stays in the child, so the parent can go on writing. The limit is the trace's
    // present size plus 65536 bytes, well below the 1048576 bytes of the big text, so a list
    // holding that text cannot be written while trace lines can. The child answers 0 when all went
    // as expected, and another number names the step that did not.
    const int code = runInChild([&] {
        // Room for the trace lines, none for a list of a megabyte.
        limitFileSize(TraceInTempFolder::tracedText().size() + 64 * 1024);
        // The trace must hold the diagnostic followed directly by the message of the exception
        // caught, so the log and the caller are given the same reason.
        const auto tracedWith = [](const std::string& diagnostic, const Exception& failure) {
            return TraceInTempFolder::tracedText().find(diagnostic + failure.message()) != std::string::npos;
        };
        try {
            edited.saveStudyList();
            return 1;
        } catch (const Exception& failure) {
            if (!tracedWith("Error while saving the study list. ", failure)) return 2;
        }
        Ergo::PatientData big = patientNamed(bigText);
        try {
            edited.addPatient(big);
            return 3;
        } catch (const Exception& failure) {
            if (!tracedWith("Error while parsing the patient list. ", failure)) return 4;
        }
        Ergo::PatientData changed = kept;
        changed.name = bigText;
        try {
            edited.updatePatient(changed);
            return 5;
        } catch (const Exception&) {
        }
        // After both failures the list must hold the kept patient alone, with its old name, and
        // the big one must still have no number. An edit left in memory would reach the disk with
        // the next save that succeeds.
        Ergo::PatientData found;
        const bool unchanged = big.id == 0 && walkedPatientIds(edited) == std::vector<int>{kept.id} &&
                               edited.findPatient(kept.id, found) && found == kept;
        return unchanged ? 0 : 6;
    });
    EXPECT_EQ(code, 0);
    // Read by the parent after the child has ended, so this is what the failed saves left on disk.
    EXPECT_EQ(readFileBytes(path("STUDIES")), studies);
    EXPECT_EQ(readFileBytes(path("PATIENTS")), patients);
}

// Every study has its own patient record, added just before the study is made.
TEST_F(StudyPatientListsTest, ANewStudyTakesTheNumberOfThePatientAddedForIt)
{
    StudyPatientLists numbered = lists();
    Ergo::PatientData patient;
    numbered.addPatient(patient);
    // This file raises the next free number to 8, which tells the two answers apart: the patient's
    // own 1 comes first, and 8 follows once that has been taken.
    writeBytes(path("00000007.ecg"), "stray");
    EXPECT_EQ(numbered.takeNumberForNewStudy(), patient.id);
    EXPECT_EQ(numbered.takeNumberForNewStudy(), 8) << "taken once; then a new number";
}

// An imported study's files are in the folder before its patient is added.
TEST_F(StudyPatientListsTest, AnInsertedPatientKeepsItsNumberWhichNoOtherMayHave)
{
    StudyPatientLists numbered = lists();
    // The file already uses number 21, yet insertPatient must accept it, since the file belongs to
    // the patient being inserted. A patient added with addPatient would get 22 here.
    writeBytes(path("00000021.ecg"), "the imported study's signal");
    Ergo::PatientData patient = patientNamed("Ana");
    patient.id = 21;
    numbered.insertPatient(patient);
    Ergo::PatientData found;
    ASSERT_TRUE(lists().findPatient(21, found));
    EXPECT_EQ(found, patient);
    EXPECT_EQ(numbered.takeNumberForNewStudy(), 22) << "no number is kept for a new study";
    // The number is now held by a patient, so a second insert throws, and the list must still hold
    // a single 21.
    EXPECT_THROW(numbered.insertPatient(patient), Exception);
    EXPECT_EQ(walkedPatientIds(numbered), std::vector<int>{21});
}

// No save is called: adding, replacing and removing a study each write the list, as the new object
// below shows. Only study 4 is updated, and removing 99, which is not listed, does nothing to the
// others.
TEST_F(StudyPatientListsTest, StudyRecordsAreAddedReplacedAndRemovedByNumber)
{
    StudyPatientLists edited = lists();
    Ergo::StudyData study;
    study.id = 3;
    study.status = 2;
    study.conclusion = "normal";
    edited.addStudy(study);
    study.id = 4;
    edited.addStudy(study);
    study.conclusion = "isquemia";
    edited.updateStudy(study);
    edited.removeStudy(3);
    edited.removeStudy(99);
    EXPECT_TRUE(edited.hasStudy(4));
    EXPECT_FALSE(edited.hasStudy(3));

    StudyPatientLists read = lists();
    Ergo::StudyData out;
    ASSERT_TRUE(read.getFirstStudy(out));
    EXPECT_EQ(out.id, 4);
    EXPECT_EQ(out.conclusion, "isquemia");
    EXPECT_FALSE(read.getNextStudy(out));
}

// The lists given take the place of the old ones and are not merged with them, so patient 1 is
// gone on disk as well as in memory. The numbers given are kept as they are.
TEST_F(StudyPatientListsTest, RemadeListsReplaceWhatWasThereAndAreSaved)
{
    StudyPatientLists remade = lists();
    addedPatient(remade, "viejo");
    Ergo::StudyData study;
    study.id = 5;
    Ergo::PatientData patient;
    patient.id = 5;
    patient.name = "nuevo";
    remade.replaceStudies({study});
    remade.replacePatients({patient});

    StudyPatientLists read = lists();
    Ergo::PatientData out;
    EXPECT_FALSE(read.findPatient(1, out));
    ASSERT_TRUE(read.findPatient(5, out));
    EXPECT_EQ(out.name, "nuevo");
    EXPECT_TRUE(read.hasStudy(5));
}

// A study saves its record into both lists whenever a text of theirs changed.
using StudyListsOfASavedStudyTest = NewUserDatabase;

// A study whose list record could not be written is not saved whole: the
// save answers false, so the user hears of it; once the list can be written
// again, the next save writes it.
TEST_F(StudyListsOfASavedStudyTest, ASaveWhoseListCannotBeWrittenAnswersFalse)
{
    struct Case {
        const char* list;
        const char* infoKey;
    };
    // Each list is paired with a text that it records, so the change made below has to reach the
    // list that is blocked.
    const Case cases[] = {{"STUDIES", "conclusion"}, {"PATIENTS", "patient/name"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        Ergo::PatientData patient;
        database_->addPatient(patient);
        Ergo::StudyData data = thirteenLeadStudyRecord(TErgoStudy::PROCESSED_STUDY);
        TErgoStudy* study = database_->createStudy(data);
        ASSERT_NE(study, nullptr);
        ASSERT_TRUE(database_->saveStudy(study));

        // A folder where the list should be: the list's write cannot replace it.
        const std::string list = dataFolder_ + "/" + c.list;
        std::filesystem::rename(list, list + ".aside");
        // A file cannot be renamed over a folder, even by root, so the write fails whoever runs
        // the test. The real list waits beside it under another name.
        std::filesystem::create_directories(list + "/held");
        study->setInfo(c.infoKey, "cambiado");
        EXPECT_FALSE(database_->saveStudy(study));

        std::filesystem::remove_all(list);
        std::filesystem::rename(list + ".aside", list);
        // Nothing has changed in the study since the save that failed, so this one must still know
        // that the list's record is owed. The text found in the list shows that it was written.
        EXPECT_TRUE(database_->saveStudy(study));
        EXPECT_THAT(readFileBytes(list), HasSubstr("cambiado"));
        EXPECT_TRUE(database_->closeStudy(study));
    }
}

}  // namespace

}  // namespace study_patient_lists_test
