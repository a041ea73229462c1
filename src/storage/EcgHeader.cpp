#include "storage/EcgHeader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <tinyxml2.h>

#include "platform/Encoding.h"
#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "platform/XmlFile.h"
#include "signal/core/Signal.h"
#include "storage/RecordTexts.h"
#include "storage/StudyFileNames.h"
#include "storage/StudyPatientLists.h"
#include "storage/TableDocument.h"
#include "storage/XmlHelpers.h"
#include "study/ErgoStudy.h"
#include "trace/Traza.h"

namespace {

struct InfoText {
    const char* element;
    const char* key;
};

constexpr std::array<InfoText, 3> kStaffTexts{{
    {"institution", "institutionName"},
    {"doctorName", "doctorName"},
    {"referringDoctorName", "referringDoctorName"},
}};

// The information keys of the children of "patient", in their order: the
// patient's texts, with the study's measures of the patient (age, weight,
// height, training zones) after the gender. Each child is named by the rest
// of its key after "patient/".
std::vector<const char*> patientChildKeys()
{
    std::vector<const char*> keys;
    for (const RecordText<Ergo::PatientData>& text : kPatientTexts) {
        keys.push_back(text.infoKey);
        if (text.field != &Ergo::PatientData::gender) continue;
        for (const RecordText<Ergo::StudyData>& measure : kStudyTexts)
            if (measure.infoKey != nullptr && std::string_view(measure.infoKey).starts_with(kPatientInfoPrefix))
                keys.push_back(measure.infoKey);
    }
    return keys;
}

bool isUtf8Continuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

std::size_t characterCount(std::string_view utf8)
{
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return !isUtf8Continuation(c); }));
}

// The bytes of the first `characters` characters of utf8.
std::size_t prefixBytes(std::string_view utf8, std::size_t characters)
{
    std::size_t seen = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i)
        if (!isUtf8Continuation(utf8[i]) && seen++ == characters) return i;
    return utf8.size();
}

// The free texts of one rendering of the header, each kept to at most a
// number of characters. The cut falls between whole UTF-8 characters, so the
// character references and escapes the printer makes of them come out whole.
class TextLimit {
public:
    explicit TextLimit(std::size_t characters = std::numeric_limits<std::size_t>::max()) : characters_(characters) {}

    std::string apply(const std::string& name, std::string_view text)
    {
        const std::size_t count = characterCount(text);
        longest_ = std::max(longest_, count);
        if (count <= characters_) return std::string(text);
        shortened_.push_back(name + " (" + numbertext::formatInt(static_cast<std::int64_t>(count)) + ")");
        return std::string(text.substr(0, prefixBytes(text, characters_)));
    }

    std::size_t characters() const { return characters_; }
    // In characters, before any cut.
    std::size_t longest() const { return longest_; }
    // Each cut text's name and whole length.
    const std::vector<std::string>& shortened() const { return shortened_; }

private:
    std::size_t characters_;
    std::size_t longest_ = 0;
    std::vector<std::string> shortened_;
};

void writeSignalLayout(tinyxml2::XMLElement* ecg, const TSignal& signal, TextLimit& texts)
{
    addXmlTextElement(ecg, "sampleFormat", "signed short");
    addXmlIntElement(ecg, "channels", signal.getChannelCount());
    addXmlIntElement(ecg, "samplingRate", signal.getSampleRate());
    addXmlIntElement(ecg, "resolution", signal.getBits());
    tinyxml2::XMLElement* gain = ecg->InsertNewChildElement("gain");
    gain->SetAttribute("min", numbertext::formatC("%.2f", signal.getMinValue()).c_str());
    gain->SetAttribute("max", numbertext::formatC("%.2f", signal.getMaxValue()).c_str());
    tinyxml2::XMLElement* channels = ecg->InsertNewChildElement("channelList");
    channels->SetAttribute("count", numbertext::formatInt(signal.getChannelCount()).c_str());
    for (int c = 0; c < signal.getChannelCount(); ++c) {
        tinyxml2::XMLElement* channel = channels->InsertNewChildElement("channel");
        channel->SetAttribute("id", numbertext::formatInt(c).c_str());
        const std::string name = texts.apply("channel " + numbertext::formatInt(c), signal.getChannel(c)->getName());
        channel->SetAttribute("name", name.c_str());
    }
}

std::string headerBytes(TErgoStudy& study, const TSignal& signal, TextLimit& texts)
{
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* root = TableDocument::newRoot(document, "ergoFile");
    root->SetAttribute("offsetToData", numbertext::formatInt(kEcgHeaderSize).c_str());
    addXmlIntElement(root, "studyID", study.getId());
    addXmlIntElement(root, "patientID", study.getPatientId());
    for (const InfoText& text : kStaffTexts)
        addXmlTextElement(root, text.element, texts.apply(text.element, study.getInfo(text.key)));
    addXmlTextElement(root, "studyDateTime", study.getStudyDateTime());
    addXmlTextElement(root, "recordingDateTime", study.getRecordingDateTime());
    tinyxml2::XMLElement* patient = root->InsertNewChildElement("patient");
    for (const char* key : patientChildKeys()) {
        const char* child = key + kPatientInfoPrefix.size();
        addXmlTextElement(patient, child, texts.apply(key, study.getInfo(key)));
    }
    writeSignalLayout(root->InsertNewChildElement("ecg"), signal, texts);
    return xmlFileBytes(document);
}

// With the terminating zero the reader looks for.
bool fitsHeaderArea(const std::string& header)
{
    return header.size() + 1 <= static_cast<std::size_t>(kEcgHeaderSize);
}

void traceShortened(const TErgoStudy& study, const TextLimit& texts)
{
    std::string names;
    for (const std::string& name : texts.shortened())
        names += (names.empty() ? "" : ", ") + name;
    Traza::instancia()->imprimir(
        0, "signal file header of study " + numbertext::formatInt(study.getId()) + ": texts cut to " +
               numbertext::formatInt(static_cast<std::int64_t>(texts.characters())) + " characters to fit in " +
               numbertext::formatInt(kEcgHeaderSize) + " bytes (the study keeps them whole): " + names);
}

// The header text of a regular file: its first bytes up to the first zero
// byte, or every byte read when there is none. The file is opened without
// blocking and read only when it is regular: opening a named pipe would wait
// for a writer, and reading a device might never end.
std::optional<std::string> headerText(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    struct stat status {};
    std::optional<std::string> text;
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        std::string bytes(static_cast<std::size_t>(kEcgHeaderSize), '\0');
        std::size_t read = 0;
        while (read < bytes.size()) {
            const ssize_t got = ::read(descriptor, bytes.data() + read, bytes.size() - read);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            read += static_cast<std::size_t>(got);
        }
        bytes.resize(read);
        text = bytes.substr(0, bytes.find('\0'));
    }
    ::close(descriptor);
    return text;
}

// The root of the signal file's header when it is an "ergoFile"; null otherwise.
const tinyxml2::XMLElement* ergoFileRoot(const std::string& path, tinyxml2::XMLDocument& document)
{
    const std::optional<std::string> text = headerText(path);
    if (!text) return nullptr;
    const std::string utf8 = encoding::cp1252ToUtf8(*text);
    if (document.Parse(utf8.data(), utf8.size()) != tinyxml2::XML_SUCCESS) return nullptr;
    const tinyxml2::XMLElement* root = document.RootElement();
    // A text of a declaration, comment or unknown node alone parses too, without any element.
    if (root == nullptr || std::string_view(root->Name()) != "ergoFile") return nullptr;
    return root;
}

}  // namespace

void nameStudyLeads(TSignal& signal)
{
    const int named = std::min(signal.getChannelCount(), static_cast<int>(kStudyLeadNames.size()));
    for (int c = 0; c < named; ++c)
        signal.getChannel(c)->setName(kStudyLeadNames[static_cast<std::size_t>(c)]);
}

std::string buildEcgHeader(TErgoStudy* study)
{
    if (study == nullptr || study->getSignal() == nullptr)
        throw Exception("buildEcgHeader: the study has no signal to describe");
    const TSignal& signal = *study->getSignal();
    TextLimit whole;
    std::string header = headerBytes(*study, signal, whole);
    if (fitsHeaderArea(header)) return header;
    // The largest common limit that fits, so that only the longest texts are
    // cut. With every free text empty the header takes under half the area
    // (16 channels and the widest numbers), so a limit of 0 always fits.
    std::size_t fitting = 0;
    std::size_t tooLong = whole.longest();
    while (tooLong - fitting > 1) {
        const std::size_t middle = fitting + (tooLong - fitting) / 2;
        TextLimit trial(middle);
        if (fitsHeaderArea(headerBytes(*study, signal, trial)))
            fitting = middle;
        else
            tooLong = middle;
    }
    TextLimit chosen(fitting);
    header = headerBytes(*study, signal, chosen);
    traceShortened(*study, chosen);
    return header;
}

bool readPatientFromEcgHeader(const std::string& path, Ergo::PatientData& out)
{
    tinyxml2::XMLDocument document;
    const tinyxml2::XMLElement* root = ergoFileRoot(path, document);
    if (root == nullptr) return false;
    const tinyxml2::XMLElement* patientElement = root->FirstChildElement("patient");
    if (patientElement == nullptr) return false;
    Ergo::PatientData patient;
    StudyPatientLists::readPatientFields(patientElement, patient);
    patient.id = numbertext::leadingInteger(getXmlChildText(root, "patientID"));
    out = patient;
    return true;
}

std::optional<EcgHeaderListing> readEcgHeaderListing(const std::string& path)
{
    tinyxml2::XMLDocument document;
    const tinyxml2::XMLElement* root = ergoFileRoot(path, document);
    if (root == nullptr) return std::nullopt;
    EcgHeaderListing listing;
    if (const tinyxml2::XMLElement* patient = root->FirstChildElement("patient")) {
        listing.patient = getXmlChildText(patient, "name");
        if (patient->FirstChildElement("surname") != nullptr)
            listing.patient += " " + getXmlChildText(patient, "surname");
    }
    listing.recordingDateTime = getXmlChildText(root, "recordingDateTime");
    return listing;
}

std::vector<int> studiesWithRecording(const std::string& dataFolder, const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    const std::optional<EcgHeaderListing> recording = readEcgHeaderListing(path);
    if (error || !recording) return {};
    std::vector<int> studies;
    for (const StudyFile& file : studyFilesIn(dataFolder, std::array{".ecg"})) {
        if (std::filesystem::file_size(file.path, error) != size || error) continue;
        const std::optional<EcgHeaderListing> header = readEcgHeaderListing(file.path);
        if (header && header->patient == recording->patient &&
            header->recordingDateTime == recording->recordingDateTime)
            studies.push_back(file.number);
    }
    return studies;
}

std::vector<Ergo::PatientData> patientsFromEcgHeaders(const std::string& dataFolder)
{
    constexpr std::array<const char*, 1> kSignalFiles{".ecg"};
    std::vector<Ergo::PatientData> patients;
    for (const StudyFile& file : studyFilesIn(dataFolder, kSignalFiles)) {
        Ergo::PatientData patient;
        if (!readPatientFromEcgHeader(file.path, patient)) {
            Traza::instancia()->imprimir(
                0, "patient list rebuild: the header of " + file.path + " gives no patient, the file is passed over");
            continue;
        }
        // Every study has its own patient record under its own number: a
        // header naming another (a stray copy, a half-imported file) must not
        // give that study this file's patient.
        if (patient.id != file.number) {
            Traza::instancia()->imprimir(0, "patient list rebuild: the header of " + file.path + " names patient " +
                                                numbertext::formatInt(patient.id) +
                                                "; its patient is listed under the file's number");
            patient.id = file.number;
        }
        patients.push_back(patient);
    }
    return patients;
}
