/*
 * Keeps the study and patient lists in memory and mirrors each in an XML document. Reading fills a
 * list from its document or, when that cannot be loaded, has it rebuilt and written. Each change
 * is made on a copy, the copy is written, and only then does it replace the list, so a throwing
 * write leaves memory as it was. Both lists share one mark, lastNumber_, the largest number given;
 * it is read from both roots and written to both, and new numbers are counted from it, the records
 * and the files in the folder.
 */
#include "storage/StudyPatientLists.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>
#include <utility>

#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "platform/Translator.h"
#include "storage/RecordTexts.h"
#include "storage/StudyFileNames.h"
#include "storage/TableDocument.h"
#include "storage/XmlHelpers.h"
#include "study/ErgoStudy.h"

namespace {

// Indexed by the study's status code.
constexpr std::array<std::string_view, 3> kStatusNames{"NEW_STUDY", "ACQUIRED_STUDY", "PROCESSED_STUDY"};
// Names are written by code and read back by position in the array, so a changed constant has to
// stop the build: otherwise stored studies would come back with another status.
static_assert(TErgoStudy::NEW_STUDY == 0 && TErgoStudy::ACQUIRED_STUDY == 1 && TErgoStudy::PROCESSED_STUDY == 2);

constexpr const char* kStudiesFile = "STUDIES";
// The attribute of the study list's root that keeps the largest number ever
// given; a list written before it was kept has none.
constexpr const char* kLastNumberAttribute = "lastId";
constexpr const char* kPatientsFile = "PATIENTS";

// A text with a null element name has no child of its own and is passed over; whoever writes the
// element must store it some other way.
template <typename Record, std::size_t N>
void writeTexts(tinyxml2::XMLElement* element, const Record& record, const std::array<RecordText<Record>, N>& texts)
{
    for (const RecordText<Record>& text : texts)
        if (text.element != nullptr) addXmlTextElement(element, text.element, record.*text.field);
}

// Passes over the same texts as writeTexts, so a field without an element keeps the value it had
// before the call.
template <typename Record, std::size_t N>
void readTexts(const tinyxml2::XMLElement* element, Record& record, const std::array<RecordText<Record>, N>& texts)
{
    for (const RecordText<Record>& text : texts)
        if (text.element != nullptr) record.*text.field = getXmlChildText(element, text.element);
}

// A missing "id" gives 0, which isStudyNumber refuses, so such a record never raises the largest
// number.
int idAttribute(const tinyxml2::XMLElement* element)
{
    const char* id = element->Attribute("id");
    return id != nullptr ? numbertext::leadingInteger(id) : 0;
}

void setIdAttribute(tinyxml2::XMLElement* element, int id)
{
    element->SetAttribute("id", numbertext::formatInt(id).c_str());
}

// Appends a record read from each child called entryName of the list document
// file, loaded into document; false, nothing read, when the document is
// missing or damaged.
template <typename Record>
bool readEntries(TableDocument list, const char* diagnostic, const char* entryName,
                 void (*readFields)(const tinyxml2::XMLElement*, Record&), tinyxml2::XMLDocument& document,
                 std::vector<Record>& records)
{
    // The document belongs to the caller, who still reads the mark from its root after the entries
    // have been taken.
    if (list.load(document, diagnostic) != TableDocument::Load::Loaded) return false;
    for (const tinyxml2::XMLElement* entry = document.RootElement()->FirstChildElement(entryName); entry != nullptr;
         entry = entry->NextSiblingElement(entryName)) {
        // A fresh record for each entry: readers leave some fields alone when their element is
        // absent, and a reused record would carry over the previous entry's values.
        Record record;
        readFields(entry, record);
        records.push_back(std::move(record));
    }
    return true;
}

// Works on const and non-const lists alike. With duplicate numbers the first record wins; without
// a match the result is the end iterator, which callers must test before using.
template <typename Records>
auto firstWithId(Records& records, int id)
{
    return std::find_if(records.begin(), records.end(), [id](const auto& record) { return record.id == id; });
}

// The largest number given, as a list document's root keeps it; 0 when it keeps none.
int lastNumberOf(const tinyxml2::XMLDocument& document)
{
    const char* last = document.RootElement()->Attribute(kLastNumberAttribute);
    const int lastNumber = last != nullptr ? numbertext::leadingInteger(last) : 0;
    // A mark outside the study range counts as none: 10000000 would otherwise leave no number to
    // give.
    return isStudyNumber(lastNumber) ? lastNumber : 0;
}

void setLastNumber(tinyxml2::XMLElement* root, int lastNumber)
{
    // Zero means that no number was given yet; the attribute is then left out, which lastNumberOf
    // reads back as 0.
    if (lastNumber > 0) root->SetAttribute(kLastNumberAttribute, numbertext::formatInt(lastNumber).c_str());
}

// The largest study number of the records, or largest when none is larger.
int largestStudyNumber(const std::vector<Ergo::StudyData>& studies, int largest)
{
    // Numbers outside the study range are passed over: from 7, records 3, 12 and 10000000 give 12.
    for (const Ergo::StudyData& study : studies)
        if (isStudyNumber(study.id)) largest = std::max(largest, study.id);
    return largest;
}

// The largest study number the patients are listed under, or largest when none is larger.
int largestPatientNumber(const std::vector<Ergo::PatientData>& patients, int largest)
{
    for (const Ergo::PatientData& patient : patients)
        if (isStudyNumber(patient.id)) largest = std::max(largest, patient.id);
    return largest;
}

// Answers the record at next and moves past it; false at the end.
template <typename Record>
bool step(const std::vector<Record>& records, std::size_t& next, Record& out)
{
    // At the end the position stays put, so further steps go on answering false.
    if (next >= records.size()) return false;
    out = records[next++];
    return true;
}

}  // namespace

// The study list comes first: if the patient list then has to be remade, the mark already read
// from "STUDIES" is written on its root.
StudyPatientLists::StudyPatientLists(std::string dataFolder, Rebuilds rebuilds, std::shared_ptr<const TrazaClock> clock)
    : dataFolder_(std::move(dataFolder)), rebuilds_(std::move(rebuilds)), clock_(std::move(clock))
{
    readStudyList();
    readPatientList();
}

void StudyPatientLists::writeStudyFields(tinyxml2::XMLElement* element, const Ergo::StudyData& study)
{
    setIdAttribute(element, study.id);
    addXmlIntElement(element, "patientId", study.patientId);
    // The range test also guards the array index; for a code such as 3 no "status" child is
    // written.
    if (study.status >= 0 && study.status < static_cast<int>(kStatusNames.size()))
        addXmlTextElement(element, "status", std::string(kStatusNames[static_cast<std::size_t>(study.status)]));
    writeTexts(element, study, kStudyTexts);
}

void StudyPatientLists::readStudyFields(const tinyxml2::XMLElement* element, Ergo::StudyData& study)
{
    study.id = idAttribute(element);
    study.patientId = numbertext::leadingInteger(getXmlChildText(element, "patientId"));
    const auto status = std::find(kStatusNames.begin(), kStatusNames.end(), getXmlChildText(element, "status"));
    // The position in the array is the code: "PROCESSED_STUDY" is found at 2 and gives status 2.
    if (status != kStatusNames.end()) study.status = static_cast<int>(std::distance(kStatusNames.begin(), status));
    readTexts(element, study, kStudyTexts);
    if (const tinyxml2::XMLElement* protocol = element->FirstChildElement("protocol")) {
        const char* type = protocol->Attribute("type");
        // A "protocol" child without "type" empties the field, while a missing child leaves it
        // alone.
        study.protocolType = type != nullptr ? type : "";
    }
}

void StudyPatientLists::writePatientFields(tinyxml2::XMLElement* element, const Ergo::PatientData& patient)
{
    setIdAttribute(element, patient.id);
    writeTexts(element, patient, kPatientTexts);
}

void StudyPatientLists::readPatientFields(const tinyxml2::XMLElement* element, Ergo::PatientData& patient)
{
    patient.id = idAttribute(element);
    readTexts(element, patient, kPatientTexts);
}

TableDocument StudyPatientLists::listDocument(const char* file) const
{
    return TableDocument(dataFolder_, file, clock_);
}

void StudyPatientLists::readStudyList()
{
    studies_.clear();
    tinyxml2::XMLDocument document;
    if (!readEntries(listDocument(kStudiesFile), "Error while parsing the study list.", "study", readStudyFields,
                     document, studies_)) {
        // Nothing is left to do after a rebuild, since its write has already brought lastNumber_
        // up to date.
        rebuildStudyList();
        return;
    }
    // The mark is only ever raised here: with 41 in memory, a root that keeps 38 leaves it at 41.
    lastNumber_ = std::max(lastNumber_, lastNumberOf(document));
    // A list written before the mark was kept counts its own numbers.
    lastNumber_ = largestStudyNumber(studies_, lastNumber_);
}

void StudyPatientLists::saveStudyList()
{
    writeStudies(studies_);
}

// Takes the list to write as an argument, so callers can pass a changed copy while studies_ still
// holds the old state.
void StudyPatientLists::writeStudies(const std::vector<Ergo::StudyData>& studies)
{
    const int lastNumber = largestStudyNumber(studies, lastNumber_);
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* root = TableDocument::newRoot(document, "studyTable");
    setLastNumber(root, lastNumber);
    for (const Ergo::StudyData& study : studies) {
        tinyxml2::XMLElement* entry = root->InsertNewChildElement("study");
        setIdAttribute(entry, study.id);
        writeStudyFields(entry, study);
        entry->InsertNewChildElement("protocol")->SetAttribute("type", study.protocolType.c_str());
    }
    listDocument(kStudiesFile).save(document, "Error while saving the study list. ");
    // Reached only when the save did not throw, so a failed write leaves the mark unchanged.
    lastNumber_ = lastNumber;
}

void StudyPatientLists::readPatientList()
{
    patients_.clear();
    tinyxml2::XMLDocument document;
    if (!readEntries(listDocument(kPatientsFile), "Error while parsing the patient list.", "patient", readPatientFields,
                     document, patients_)) {
        rebuildPatientList();
        return;
    }
    // The patients' own numbers are not counted into the mark here; writePatients and newStudyId
    // add them when they need the largest.
    lastNumber_ = std::max(lastNumber_, lastNumberOf(document));
}

void StudyPatientLists::savePatientList() const
{
    writePatients(patients_);
}

// Leaves lastNumber_ alone: the patients' numbers go into the mark on the root only.
void StudyPatientLists::writePatients(const std::vector<Ergo::PatientData>& patients) const
{
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* root = TableDocument::newRoot(document, "patientTable");
    // A study list remade from the study files finds here the number of a study deleted with its patient.
    setLastNumber(root, largestPatientNumber(patients, lastNumber_));
    for (const Ergo::PatientData& patient : patients)
        writePatientFields(root->InsertNewChildElement("patient"), patient);
    listDocument(kPatientsFile).save(document, "Error while parsing the patient list. ");
}

bool StudyPatientLists::getFirstStudy(Ergo::StudyData& out)
{
    nextStudy_ = 0;
    return step(studies_, nextStudy_, out);
}

bool StudyPatientLists::getNextStudy(Ergo::StudyData& out)
{
    return step(studies_, nextStudy_, out);
}

bool StudyPatientLists::getFirstPatient(Ergo::PatientData& out)
{
    nextPatient_ = 0;
    return step(patients_, nextPatient_, out);
}

bool StudyPatientLists::getNextPatient(Ergo::PatientData& out)
{
    return step(patients_, nextPatient_, out);
}

// The caller's record and the number kept for the next study are set last, so a failed save
// changes neither.
void StudyPatientLists::addPatient(Ergo::PatientData& patient)
{
    std::vector<Ergo::PatientData> changed = patients_;
    changed.push_back(patient);
    changed.back().id = newStudyId();
    writePatients(changed);
    patients_ = std::move(changed);
    patient.id = patients_.back().id;
    numberForNextStudy_ = patient.id;
}

// Unlike addPatient, this leaves numberForNextStudy_ alone, so the inserted number is not handed
// to the next new study.
void StudyPatientLists::insertPatient(const Ergo::PatientData& patient)
{
    if (firstWithId(patients_, patient.id) != patients_.end())
        throw Exception(filledIn(translated("Ya hay un paciente con el número %s."), {std::to_string(patient.id)}));
    std::vector<Ergo::PatientData> changed = patients_;
    changed.push_back(patient);
    writePatients(changed);
    patients_ = std::move(changed);
}

int StudyPatientLists::takeNumberForNewStudy()
{
    const int number = numberForNextStudy_.value_or(newStudyId());
    // The number is good for one study. After addPatient gave 42, the first call answers 42; a
    // second one counts anew and, with patient 42 listed, gives at least 43.
    numberForNextStudy_.reset();
    return number;
}

bool StudyPatientLists::hasStudy(int studyId) const
{
    return firstWithId(studies_, studyId) != studies_.end();
}

bool StudyPatientLists::findStudy(int studyId, Ergo::StudyData& out) const
{
    const auto found = firstWithId(studies_, studyId);
    if (found == studies_.end()) return false;
    out = *found;
    return true;
}

void StudyPatientLists::addStudy(const Ergo::StudyData& study)
{
    std::vector<Ergo::StudyData> changed = studies_;
    changed.push_back(study);
    // writeStudies raises lastNumber_, so the old value is taken before it and kept for
    // takeBackStudy only once the study has really been added.
    const int lastNumber = lastNumber_;
    writeStudies(changed);
    studies_ = std::move(changed);
    lastNumberBeforeAdding_ = lastNumber;
}

// Lowers the mark first, because removeStudy writes it to the root. If adding study 42 raised it
// from 41, it goes back to 41 and the document is written with that. newStudyId still counts
// patient records and files, so 42 comes free only once those are gone too.
void StudyPatientLists::takeBackStudy(int studyId)
{
    const int lastNumber = lastNumber_;
    // The remembered mark belongs to the last added study; for a record elsewhere in the list this
    // is a plain removal and the number stays used.
    if (!studies_.empty() && studies_.back().id == studyId) lastNumber_ = lastNumberBeforeAdding_;
    try {
        removeStudy(studyId);
    } catch (const Exception&) {
        // The study is still listed after a failed write, so its mark has to come back with it.
        lastNumber_ = lastNumber;
        throw;
    }
}

// An unknown number changes no record, yet the document is still written.
void StudyPatientLists::updateStudy(const Ergo::StudyData& study)
{
    std::vector<Ergo::StudyData> changed = studies_;
    const auto found = firstWithId(changed, study.id);
    if (found != changed.end()) *found = study;
    writeStudies(changed);
    studies_ = std::move(changed);
}

void StudyPatientLists::removeStudy(int studyId)
{
    std::vector<Ergo::StudyData> changed = studies_;
    const auto found = firstWithId(changed, studyId);
    // Taken before the erase, which invalidates the iterator. When nothing was found, it equals
    // the size of the list.
    const auto index = static_cast<std::size_t>(std::distance(changed.begin(), found));
    if (found != changed.end()) changed.erase(found);
    writeStudies(changed);
    studies_ = std::move(changed);
    // Records after the removed one move down a place: with index 1 removed and the walk at 3, the
    // next record is now at 2.
    if (index < nextStudy_) --nextStudy_;
}

void StudyPatientLists::rebuildStudyList()
{
    replaceStudies(rebuilds_.studies ? rebuilds_.studies() : std::vector<Ergo::StudyData>());
}

void StudyPatientLists::rebuildPatientList()
{
    replacePatients(rebuilds_.patients ? rebuilds_.patients() : std::vector<Ergo::PatientData>());
}

void StudyPatientLists::replaceStudies(std::vector<Ergo::StudyData> studies)
{
    writeStudies(studies);
    studies_ = std::move(studies);
    // Positions in the old list mean nothing in the new one, so the walk is put at its end:
    // getNextStudy answers false until getFirstStudy starts again.
    nextStudy_ = studies_.size();
}

void StudyPatientLists::replacePatients(std::vector<Ergo::PatientData> patients)
{
    writePatients(patients);
    patients_ = std::move(patients);
    // As for the studies, a walk under way ends here and must be started again with
    // getFirstPatient.
    nextPatient_ = patients_.size();
}

void StudyPatientLists::updatePatient(const Ergo::PatientData& patient)
{
    std::vector<Ergo::PatientData> changed = patients_;
    const auto found = firstWithId(changed, patient.id);
    if (found != changed.end()) *found = patient;
    writePatients(changed);
    patients_ = std::move(changed);
}

void StudyPatientLists::deletePatient(int patientId)
{
    std::vector<Ergo::PatientData> changed = patients_;
    const auto found = firstWithId(changed, patientId);
    // The index must be known before the erase makes the iterator invalid; it decides below
    // whether the walk moves back.
    const auto index = static_cast<std::size_t>(std::distance(changed.begin(), found));
    if (found != changed.end()) changed.erase(found);
    writePatients(changed);
    patients_ = std::move(changed);
    // The walk goes on with the record that followed the deleted one.
    if (index < nextPatient_) --nextPatient_;
}

bool StudyPatientLists::findPatient(int patientId, Ergo::PatientData& out) const
{
    const auto found = firstWithId(patients_, patientId);
    if (found == patients_.end()) return false;
    out = *found;
    return true;
}

// Reserves nothing: two calls in a row give the same number until a record or file uses it. With
// the mark at 40, a patient 41 and a file "00000043.ecg", the answer is 44.
int StudyPatientLists::newStudyId() const
{
    int largest = largestPatientNumber(patients_, largestStudyNumber(studies_, lastNumber_));
    // A file of any of the seven kinds counts, even when neither list has a record for it, so a
    // new study does not meet leftover files under its number.
    for (const StudyFile& file : studyFilesIn(dataFolder_, kStudyFileExtensions))
        largest = std::max(largest, file.number);
    // The last number that can be given is 9999999; once that is the largest, this throws.
    if (largest + 1 >= FIRST_TEMPORARY_NUMBER) throw Exception(translated("No quedan números de estudio libres."));
    return largest + 1;
}
