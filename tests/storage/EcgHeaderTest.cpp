/*
 * Checks the XML header that stands before the samples of an ECG signal file, from the text built
 * out of a study to the patient read back from disk. HeaderStudy supplies a filled study,
 * buildEcgHeader turns it into Windows-1252 text, and the tests either parse that text with
 * tinyxml2 or write it to a temporary folder and hand the path to the readers. Three readers are
 * exercised: one fills a patient record, one gives a short listing, and one gathers the patients
 * of a whole folder. Most of the remaining cases concern limits: texts too long for the area,
 * files that hold no usable header, and paths that are not regular files.
 */
#include "storage/EcgHeader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tinyxml2.h>

#include "platform/Encoding.h"
#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "signal/FakeSignal.h"
#include "signal/files/RawFileSignal.h"
#include "storage/StorageSupport.h"
#include "study/ErgoStudy.h"
#include "support/TempFolder.h"
#include "support/TraceInTempFolder.h"

namespace ecg_header_test {

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Bytes from the start of the file to the first sample, the same number the header states in
// offsetToData. The size checks add 1 to the header's length so that a terminating zero byte also
// fits.
constexpr std::size_t kHeaderArea = 4096;

// The texts of the study's patient, in the header's order.
const std::vector<std::pair<std::string, std::string>> kPatientTexts{
    {"name", "José"},
    {"surname", "Peña Ñandú"},
    {"gender", "M"},
    {"age", "57"},
    {"weight", "81.5"},
    {"height", "176"},
    {"trainingZoneMax", "139"},
    {"trainingZoneSubMax", "121"},
    {"birthDate", "19670412"},
    {"personID", "12345678Z"},
    {"hospitalID", "H-7"},
    {"socialSecurity", ""},
    {"address", "Calle <Mayor> & 3 → 2º"},
    {"city", "León"},
    {"state", "Castilla y León"},
    {"phoneNumber", "+34 987 000 000"},
};

// A study of number id (its patient numbered alike) on a 13-lead signal at
// 1000 Hz, 12 bits over -3.2768 to 3.2767.
class HeaderStudy {
public:
    // The default of 13 channels gives one to each lead name that nameStudyLeads knows. A test
    // that passes more gets channels whose names stay empty until it sets them.
    explicit HeaderStudy(int id, int channels = 13) : signal_(channels, 0, 1000)
    {
        nameStudyLeads(signal_);
        signal_.setBits(12);
        signal_.setRange(-3.2768, 3.2767);
        study_.setSignal(&signal_);
        study_.setId(id);
        study_.setPatientId(id);
        // The two times differ so that a header that swapped the study's time with the recording's
        // would fail.
        study_.setStudyDateTime("20240305090503");
        study_.setRecordingDateTime("20240305091012");
        study_.setInfo("institutionName", "Clínica 12 €");
        study_.setInfo("doctorName", "Dra. Peña");
        // Left empty on purpose: the header must still carry the element, with no text in it.
        study_.setInfo("referringDoctorName", "");
        // Patient fields are reached by a path-like key, so the entry "city" is set as
        // "patient/city".
        for (const auto& [child, text] : kPatientTexts)
            study_.setInfo(("patient/" + child).c_str(), text.c_str());
    }

    TErgoStudy* operator->() { return &study_; }
    TErgoStudy* get() { return &study_; }
    FakeSignal<short>& signal() { return signal_; }

private:
    // Declared before study_, which is given its address: members are destroyed in reverse order,
    // so the signal outlives the study that points to it.
    FakeSignal<short> signal_;
    TErgoStudy study_;
};

// The header as a reader sees it: Windows-1252 bytes back to UTF-8.
const tinyxml2::XMLElement* parsedHeader(tinyxml2::XMLDocument& document, const std::string& header)
{
    // The expectation below does not stop the test, so the result can be null after a failed parse
    // and callers assert on it first. The returned element belongs to the document passed in and
    // is valid only as long as that document lives.
    const std::string utf8 = encoding::cp1252ToUtf8(header);
    EXPECT_EQ(document.Parse(utf8.data(), utf8.size()), tinyxml2::XML_SUCCESS) << header;
    return document.RootElement();
}

// Names come in document order and repeat when elements repeat, so the result serves both to check
// the order and to count. The element must not be null.
std::vector<std::string> childNames(const tinyxml2::XMLElement* element)
{
    std::vector<std::string> names;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
        names.push_back(child->Name());
    return names;
}

std::string childText(const tinyxml2::XMLElement* element, const char* name)
{
    // An absent child and an empty one both give "", but the absent one also fails the test. That
    // is how an empty socialSecurity can be told from a missing one.
    const tinyxml2::XMLElement* child = element->FirstChildElement(name);
    EXPECT_NE(child, nullptr) << name;
    return child != nullptr && child->GetText() != nullptr ? child->GetText() : "";
}

// A signal file as the study lifecycle writes it: the header in its area, then samples.
void writeSignalFile(const std::string& path, TErgoStudy* study)
{
    // The file is opened with the header area as its data offset, so the samples appended below
    // land after it however short the header is.
    TRawFileSignal<short> file(path.c_str(), 13, 1000, static_cast<int>(kHeaderArea), 1);
    const std::string header = buildEcgHeader(study);
    file.writeHeader(header.data(), static_cast<unsigned>(header.size()));
    // Ten samples for each of 13 channels, 260 bytes in all. Both bytes of 0x4141 are nonzero, so
    // no zero byte among the samples could end a text that ran on past the area.
    const std::vector<short> samples(13 * 10, 0x4141);
    file.appendData(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(short));
}

// A record that no read of a header would give.
Ergo::PatientData untouchedPatient()
{
    // The id and name are set to values found in no test header, so a reader that fails after
    // writing part of the record shows up when the two records are compared.
    Ergo::PatientData patient;
    patient.id = -7;
    patient.name = "untouched";
    return patient;
}

// Google Test builds a new fixture for each test, so files left by one test are not seen by the
// next.
class EcgHeaderTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return folder_.file(name); }

    TempFolder folder_;
};

TEST(StudyLeads, TheFirstThirteenChannelsAreNamedAfterTheLeads)
{
    // More channels than leads: the three beyond CM5 must keep their empty names.
    FakeSignal<short> sixteen(16);
    nameStudyLeads(sixteen);
    std::vector<std::string> names;
    for (int c = 0; c < 16; ++c)
        names.push_back(sixteen.getChannel(c)->getName());
    EXPECT_THAT(names, ElementsAre("I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2", "V3", "V4", "V5", "V6", "CM5", "",
                                   "", ""));

    // Fewer channels than leads: the naming has to stop at the last channel instead of asking for
    // a fourth.
    FakeSignal<short> three(3);
    nameStudyLeads(three);
    EXPECT_STREQ(three.getChannel(2)->getName(), "III");
}

TEST_F(EcgHeaderTest, TheHeaderOfANewStudyDescribesTheStudyThePatientAndTheSignal)
{
    HeaderStudy study(12);
    const std::string header = buildEcgHeader(study.get());

    EXPECT_LT(header.size() + 1, kHeaderArea);
    EXPECT_THAT(header, StartsWith("<ergoFile version=\"1\" offsetToData=\"4096\">\n    <studyID>12</studyID>\n"))
        << "no declaration, the root's version first, indented";
    // In Windows-1252 the í is the single byte ED and the euro sign is 80, where UTF-8 would need
    // two and three bytes.
    EXPECT_THAT(header, HasSubstr("<institution>Cl\xEDnica 12 \x80</institution>")) << "Windows-1252 bytes";
    // The literal is split because a hex escape takes in every hex digit that follows: written in
    // one piece, "\xF1a" would be read as the escape F1A and not as ñ followed by an a.
    EXPECT_THAT(header, HasSubstr("<surname>Pe\xF1"
                                  "a \xD1"
                                  "and\xFA</surname>"));
    // The arrow is U+2192, which is 8594 in decimal, hence the numeric reference. The º exists in
    // Windows-1252 and stays a single byte, BA.
    EXPECT_THAT(header, HasSubstr("<address>Calle &lt;Mayor&gt; &amp; 3 &#8594; 2\xBA</address>"))
        << "a character Windows-1252 lacks is referenced";

    tinyxml2::XMLDocument document;
    const tinyxml2::XMLElement* root = parsedHeader(document, header);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Name(), "ergoFile");
    EXPECT_THAT(childNames(root),
                ElementsAre("studyID", "patientID", "institution", "doctorName", "referringDoctorName", "studyDateTime",
                            "recordingDateTime", "patient", "ecg"));
    EXPECT_EQ(childText(root, "patientID"), "12");
    EXPECT_EQ(childText(root, "institution"), "Clínica 12 €");
    EXPECT_EQ(childText(root, "doctorName"), "Dra. Peña");
    EXPECT_EQ(childText(root, "referringDoctorName"), "");
    EXPECT_EQ(childText(root, "studyDateTime"), "20240305090503");
    EXPECT_EQ(childText(root, "recordingDateTime"), "20240305091012");

    const tinyxml2::XMLElement* patient = root->FirstChildElement("patient");
    std::vector<std::pair<std::string, std::string>> patientTexts;
    // Collecting name and text pairs in document order lets one comparison cover the order, the
    // texts and any extra or missing element.
    for (const std::string& name : childNames(patient))
        patientTexts.emplace_back(name, childText(patient, name.c_str()));
    EXPECT_EQ(patientTexts, kPatientTexts);

    const tinyxml2::XMLElement* ecg = root->FirstChildElement("ecg");
    EXPECT_THAT(childNames(ecg),
                ElementsAre("sampleFormat", "channels", "samplingRate", "resolution", "gain", "channelList"));
    EXPECT_EQ(childText(ecg, "sampleFormat"), "signed short");
    EXPECT_EQ(childText(ecg, "channels"), "13");
    EXPECT_EQ(childText(ecg, "samplingRate"), "1000");
    EXPECT_EQ(childText(ecg, "resolution"), "12");
    // The limits are written with two decimals, so -3.2768 becomes -3.28 and 3.2767 becomes 3.28.
    EXPECT_STREQ(ecg->FirstChildElement("gain")->Attribute("min"), "-3.28");
    EXPECT_STREQ(ecg->FirstChildElement("gain")->Attribute("max"), "3.28");
    const tinyxml2::XMLElement* channelList = ecg->FirstChildElement("channelList");
    EXPECT_STREQ(channelList->Attribute("count"), "13");
    std::vector<std::string> channels;
    // The ids count from zero in channel order, so CM5, the thirteenth lead, has id 12.
    for (const tinyxml2::XMLElement* channel = channelList->FirstChildElement("channel"); channel != nullptr;
         channel = channel->NextSiblingElement("channel"))
        channels.push_back(std::string(channel->Attribute("id")) + "=" + channel->Attribute("name"));
    EXPECT_THAT(channels, ElementsAre("0=I", "1=II", "2=III", "3=aVR", "4=aVL", "5=aVF", "6=V1", "7=V2", "8=V3", "9=V4",
                                      "10=V5", "11=V6", "12=CM5"));
}

TEST_F(EcgHeaderTest, AHeaderWrittenIntoASignalFileGivesItsPatientBack)
{
    HeaderStudy study(12);
    writeSignalFile(path("00000012.ecg"), study.get());
    const std::string bytes = readFileBytes(path("00000012.ecg"));
    const std::string header = buildEcgHeader(study.get());
    // 4096 bytes of area plus 13 channels of 10 two-byte samples, 4356 bytes in all. It is an
    // assertion because the substr calls below rely on the length.
    ASSERT_EQ(bytes.size(), kHeaderArea + 13 * 10 * 2);
    EXPECT_EQ(bytes.substr(0, header.size()), header);
    // The rest of the area must be zeros, which mark where the header's text ends.
    EXPECT_EQ(bytes.substr(header.size(), kHeaderArea - header.size()), std::string(kHeaderArea - header.size(), '\0'));

    Ergo::PatientData patient = untouchedPatient();
    // The record starts with foreign values, so the fields checked below can only match if the
    // reader replaced them.
    ASSERT_TRUE(readPatientFromEcgHeader(path("00000012.ecg"), patient));
    EXPECT_EQ(patient.id, 12);
    EXPECT_EQ(patient.surname, "Peña Ñandú");
    EXPECT_EQ(patient.address, "Calle <Mayor> & 3 → 2º");
    EXPECT_EQ(patient.city, "León");
    EXPECT_EQ(patient.socialSecurity, "");
    EXPECT_EQ(patient.phoneNumber, "+34 987 000 000");
}

// Long texts would push the header past its area into the samples, cut inside
// a character or a reference, or leave the document unclosed.
TEST_F(EcgHeaderTest, LongTextsAreShortenedInTheHeaderAloneWithWholeCharacters)
{
    // One repetition is 13 bytes in UTF-8 but 26 in the header, where the arrow takes 7 bytes as a
    // reference and &, < and > take 5, 4 and 4. The 316 repetitions built here would need 8216
    // bytes, twice the whole area, so a limit measured on the unescaped text would not hold.
    std::string characters;
    while (characters.size() < 4096)
        characters += "Ñ→ & <b>, ";
    // Each lead shifts where the room left ends among the characters' bytes.
    for (const std::string lead : {"", "a", "ab"}) {
        SCOPED_TRACE("lead '" + lead + "'");
        const std::string address = lead + characters;
        // This text would fit the area by itself. It competes with the address for the same room,
        // so the limit has to hold for the header as a whole.
        const std::string institution(1500, 'I');
        HeaderStudy study(12);
        study->setInfo("patient/address", address.c_str());
        study->setInfo("institutionName", institution.c_str());

        const std::string header = buildEcgHeader(study.get());

        EXPECT_LE(header.size() + 1, kHeaderArea);
        tinyxml2::XMLDocument document;
        const tinyxml2::XMLElement* root = parsedHeader(document, header);
        ASSERT_NE(root, nullptr);
        const tinyxml2::XMLElement* patient = root->FirstChildElement("patient");
        const std::string writtenAddress = childText(patient, "address");
        EXPECT_LT(writtenAddress.size(), address.size());
        EXPECT_GT(writtenAddress.size(), 500u) << "the room left is used";
        // A prefix check catches a cut inside a character as well as a replacement character.
        // Parsing has already turned references back into characters, so the comparison is with
        // the original text.
        EXPECT_THAT(address, StartsWith(writtenAddress)) << "whole characters: no '?' nor broken reference";
        EXPECT_THAT(institution, StartsWith(childText(root, "institution")));
        EXPECT_EQ(childText(patient, "surname"), "Peña Ñandú") << "short texts stay whole";
        EXPECT_EQ(childNames(root->FirstChildElement("ecg")->FirstChildElement("channelList")).size(), 13u);
        // Shortening applies to the header's copy; building a header must not write back into the
        // study.
        EXPECT_EQ(std::string(study->getInfo("patient/address")), address) << "the study keeps the whole text";
    }
    // The loss is not silent: the trace names the field that was shortened.
    EXPECT_THAT(TraceInTempFolder::tracedText(), HasSubstr("patient/address"));
}

TEST_F(EcgHeaderTest, EveryTextAtItsLongestStillGivesACompleteHeader)
{
    // Sixteen channels, three more than the leads, so that the channel list is longer than a usual
    // study's.
    HeaderStudy study(9999999, 16);
    // Numbers can be long too: with two decimals, 1e300 takes more than 300 characters.
    study.signal().setRange(-1e300, 1e300);
    const std::string huge(5000, 'x');
    for (const char* key : {"institutionName", "doctorName", "referringDoctorName"})
        study->setInfo(key, huge.c_str());
    for (const auto& [child, text] : kPatientTexts)
        study->setInfo(("patient/" + child).c_str(), huge.c_str());
    // Together with the 3 study texts and 16 patient texts above, these 16 names make 35 texts of
    // 5000 bytes, 175000 bytes competing for an area of 4096.
    for (int c = 0; c < 16; ++c)
        study.signal().getChannel(c)->setName(huge.c_str());

    const std::string header = buildEcgHeader(study.get());

    EXPECT_LE(header.size() + 1, kHeaderArea);
    tinyxml2::XMLDocument document;
    const tinyxml2::XMLElement* root = parsedHeader(document, header);
    ASSERT_NE(root, nullptr);
    // The number has to survive whole, since a shortened id would name another study.
    EXPECT_EQ(childText(root, "studyID"), "9999999");
    // Texts may shrink, but no patient element may be dropped to make room.
    EXPECT_EQ(childNames(root->FirstChildElement("patient")).size(), kPatientTexts.size());
}

TEST_F(EcgHeaderTest, AStudyWithoutASignalHasNoHeader)
{
    // The header describes the signal's channels, rate and range, so a study that was given none
    // is refused with an exception.
    TErgoStudy study;
    EXPECT_THROW(buildEcgHeader(&study), Exception);
}

TEST_F(EcgHeaderTest, OnlyAHeaderThatParsesAndHoldsAPatientGivesOne)
{
    HeaderStudy study(12);
    const std::string header = buildEcgHeader(study.get());
    // Blanks up to the end of the area, then samples that are no XML: a reader
    // that looked past the area for a zero byte would take them in.
    const std::string headerWithoutZero = header + std::string(kHeaderArea - header.size(), ' ') + "<<<\x01\x02";
    struct Case {
        const char* what;
        // Optional so that a missing file and an empty one are separate cases.
        std::optional<std::string> bytes;  // none: no such file
        bool read;
    };
    // A read needs a root named ergoFile with a patient element inside; a patientID alone or a
    // patient under another root is not enough. The declaration, comment and unknown-node cases
    // hold markup but no root element, so the reader must cope with a null root. A zero first byte
    // leaves no text before the zero, even though a whole header follows.
    const Case cases[] = {
        {"a header and zeros", header + std::string(kHeaderArea - header.size(), '\0'), true},
        {"a header filling the area without a zero byte", headerWithoutZero, true},
        {"a short file without a zero byte", header, true},
        {"no patient", "<ergoFile version=\"1\"><patientID>3</patientID></ergoFile>", false},
        {"another document", "<studyTable><patient><name>Ana</name></patient></studyTable>", false},
        {"no XML", "RIFF WAVE fmt", false},
        {"a declaration alone", "<?xml version='1.0' encoding='ISO-8859-1'?>", false},
        {"a comment alone", "<!-- ergoFile -->", false},
        {"an unknown node alone", "<!>", false},
        {"a header cut short", header.substr(0, header.size() / 2), false},
        {"a zero first byte", std::string(1, '\0') + header, false},
        {"an empty file", "", false},
        {"no file", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = path("00000012.ecg");
        // Clears the previous case's file, without which the case that has no file would read old
        // bytes. Removing a path that does not exist is no error.
        std::filesystem::remove(file);
        if (c.bytes) writeBytes(file, *c.bytes);
        Ergo::PatientData patient = untouchedPatient();
        EXPECT_EQ(readPatientFromEcgHeader(file, patient), c.read);
        if (c.read) {
            EXPECT_EQ(patient.id, 12);
            EXPECT_EQ(patient.name, "José");
        } else {
            // A failed read must leave the caller's record exactly as it was, with no field half
            // filled in.
            EXPECT_EQ(patient, untouchedPatient());
        }
    }
}

TEST_F(EcgHeaderTest, AListingGivesThePatientAndTheRecordingTimeOfAnErgoFileHeader)
{
    // The temporary study lives until the end of the full expression, so the pointer is valid
    // while the header is built, and the string outlives it.
    const std::string header = buildEcgHeader(HeaderStudy(12).get());
    struct Case {
        const char* what;
        std::string bytes;
        // None means the file is not listed at all, which differs from being listed with empty
        // texts.
        std::optional<std::pair<std::string, std::string>> listed;  // patient, recording date-time
    };
    // A listing asks for less than a patient read: an ergoFile root is enough, and a missing
    // patient or time gives "". The space between the names goes with the surname, so a name alone
    // is "Ana" while a surname alone is " Gil". The recording time is passed on unchecked, as "x"
    // shows. The binary case gives its length, 10, because a plain literal would end at its first
    // zero byte.
    const Case cases[] = {
        {"a study's header", header + std::string(kHeaderArea - header.size(), '\0'),
         std::pair<std::string, std::string>{"José Peña Ñandú", "20240305091012"}},
        {"a name alone", "<ergoFile><patient><name>Ana</name></patient></ergoFile>",
         std::pair<std::string, std::string>{"Ana", ""}},
        {"a surname alone",
         "<ergoFile><patient><surname>Gil</surname></patient><recordingDateTime>20230415093000</recordingDateTime>"
         "</ergoFile>",
         std::pair<std::string, std::string>{" Gil", "20230415093000"}},
        {"no patient", "<ergoFile><recordingDateTime>x</recordingDateTime></ergoFile>",
         std::pair<std::string, std::string>{"", "x"}},
        {"another program's document", "<otherFile><patient><name>Ana</name></patient></otherFile>", std::nullopt},
        {"binary bytes",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0",
                     10),
         std::nullopt},
        {"an empty file", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = path("x.ecg");
        writeBytes(file, c.bytes);
        const std::optional<EcgHeaderListing> listing = readEcgHeaderListing(file);
        // Once both are known to agree, a listing that is present means c.listed also holds a
        // value, so it can be dereferenced below.
        ASSERT_EQ(listing.has_value(), c.listed.has_value());
        if (!listing) continue;
        EXPECT_EQ(listing->patient, c.listed->first);
        EXPECT_EQ(listing->recordingDateTime, c.listed->second);
    }
}

TEST_F(EcgHeaderTest, OnlyRegularFilesAndLinksToThemAreRead)
{
    const std::string header = buildEcgHeader(HeaderStudy(12).get());
    const std::string area = header + std::string(kHeaderArea - header.size(), '\0');
    writeBytes(path("real.ecg"), area);
    // The link is followed and its target is what counts, so a link to a regular file is read like
    // the file itself.
    std::filesystem::create_symlink(path("real.ecg"), path("link.ecg"));
    Ergo::PatientData patient;
    EXPECT_TRUE(readPatientFromEcgHeader(path("link.ecg"), patient));
    EXPECT_TRUE(readEcgHeaderListing(path("link.ecg")).has_value());

    // A named pipe that holds a whole header and has a writer: a plain read would take it for a file.
    const std::string pipe = path("00000012.ecg");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opening for reading and writing does not wait for another process at the far end, which a
    // plain write-only open of a pipe would do.
    const int writer = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    // Nothing reads the pipe yet, so its buffer has to take all 4096 bytes. As the descriptor does
    // not block, a lack of room fails the assertion instead of hanging the test.
    ASSERT_EQ(::write(writer, area.data(), area.size()), static_cast<ssize_t>(area.size()));
    // The link read above filled this record, so it is reset before checking that a refused pipe
    // changes nothing.
    patient = untouchedPatient();
    EXPECT_FALSE(readPatientFromEcgHeader(pipe, patient));
    EXPECT_EQ(patient, untouchedPatient());
    EXPECT_FALSE(readEcgHeaderListing(pipe).has_value());
    ::close(writer);
    // Without a writer it is passed over at once too, as are folders and devices.
    EXPECT_FALSE(readEcgHeaderListing(pipe).has_value());
    // A device that never runs out of bytes: it has to be refused by its kind, not by reaching an
    // end.
    EXPECT_FALSE(readPatientFromEcgHeader("/dev/zero", patient));
    // Following a link must not let a folder through: the kind of the target decides, not that of
    // the link.
    std::filesystem::create_directory_symlink(folder_.path(), path("folder.ecg"));
    EXPECT_FALSE(readEcgHeaderListing(path("folder.ecg")).has_value());
}

TEST_F(EcgHeaderTest, ThePatientsOfTheStudySignalFilesComeInNameOrder)
{
    // Written out of order so that the sorted result is not just the order of creation. The names
    // are padded to eight digits, so 3 becomes 00000003.ecg.
    for (int id : {3, 1, 10, 12345678})
        writeSignalFile(path(numbertext::formatC("%08d.ecg", id)), HeaderStudy(id).get());
    writeBytes(path("00000002.ecg"), std::string(kHeaderArea, '\0'));  // created, header not written yet
    writeBytes(path("00000004.ecg"), "<ergoFile><patient><name>");
    const std::string good = buildEcgHeader(HeaderStudy(5).get());
    // Each stray holds a good header for patient 5, so accepting any one of these names would put
    // a 5 in the result. They vary the suffix, the number of digits, the case of the extension, a
    // letter among the digits, and the number zero.
    for (const char* stray : {"00000005.ecg.tmp.Ab12Cd", "00000005.ecg.damaged-20240305-090503", "0000005.ecg",
                              "000000005.ecg", "00000005.ECG", "0000000x.ecg", "00000005.study", "00000000.ecg"})
        writeBytes(path(stray), good);
    // The name fits the pattern, but a folder is no signal file and must not disturb the rest of
    // the list.
    std::filesystem::create_directory(path("00000006.ecg"));

    std::vector<int> ids;
    for (const Ergo::PatientData& patient : patientsFromEcgHeaders(folder_.path()))
        ids.push_back(patient.id);

    // Zero padding makes name order equal to numeric order: without it, "10" would sort before
    // "3".
    EXPECT_THAT(ids, ElementsAre(1, 3, 10)) << "the temporary signal file 12345678 belongs to no study";
    // A file whose header cannot be read is left out without stopping the others, and the trace
    // gives its path.
    EXPECT_THAT(TraceInTempFolder::tracedText(), HasSubstr(path("00000004.ecg")));
}

TEST_F(EcgHeaderTest, AFolderThatCannotBeListedGivesNoPatientList)
{
    // An exception, not an empty list, so that a caller can tell a folder it could not read from
    // one that holds no patients.
    EXPECT_THROW(patientsFromEcgHeaders(path("missing")), Exception);
}

}  // namespace

}  // namespace ecg_header_test
