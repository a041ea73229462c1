#pragma once
// The study list and the patient list of the data folder: one record per
// stored study and one per patient, kept in memory in the order of their
// documents ("STUDIES", root "studyTable"; "PATIENTS", root "patientTable")
// and written back whole after every change. The root of "STUDIES" also keeps
// the largest number ever given ("lastId"), so numbers only grow; the root
// of "PATIENTS" keeps it as well, so a study list remade from the study files
// still has it.
//
// A list document that is missing, or damaged (kept aside and told by
// TableDocument), is remade from the study files and written at once. A failed save traces
// the list's diagnostic and throws the write's Exception; the list in memory
// then stays as it was before the change.
//
// Each walk (getFirst.../getNext...) has its own position, which nothing but
// the walk moves: saving, numbering and finding never disturb it, and a
// patient deleted between two steps does not make the walk skip or repeat one.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "storage/StudyFileNames.h"
#include "storage/TableDocument.h"
#include "study/ErgoRecords.h"
#include "trace/TrazaClock.h"

class StudyPatientLists {
public:
    // How the lists are remade from the study files; an empty function gives
    // an empty list.
    struct Rebuilds {
        std::function<std::vector<Ergo::StudyData>()> studies;
        std::function<std::vector<Ergo::PatientData>()> patients;
    };

    // dataFolder has no trailing "/". Reads both lists, remaking a list whose
    // document is missing or damaged. The clock names the copy of a damaged
    // list document.
    explicit StudyPatientLists(std::string dataFolder, Rebuilds rebuilds = {},
                               std::shared_ptr<const TrazaClock> clock = std::make_shared<SystemTrazaClock>());

    // The study fields: attribute "id", then the children "patientId",
    // "status" (only for a new, acquired or processed study) and one text
    // child per text but protocolType, which travels as attribute "type" of a
    // "protocol" child written by whoever holds the fields. Reading leaves
    // status as it was for a status text of no such name (or none), and
    // protocolType as it was when element has no "protocol" child.
    static void writeStudyFields(tinyxml2::XMLElement* element, const Ergo::StudyData& study);
    static void readStudyFields(const tinyxml2::XMLElement* element, Ergo::StudyData& study);
    // Attribute "id" and the eleven texts as children named as the fields.
    static void writePatientFields(tinyxml2::XMLElement* element, const Ergo::PatientData& patient);
    static void readPatientFields(const tinyxml2::XMLElement* element, Ergo::PatientData& patient);

    // Throw Exception, after tracing, when the document cannot be written (or
    // is there but cannot be read at all).
    void readStudyList();
    void saveStudyList();
    void readPatientList();
    void savePatientList() const;

    // False past the end (again at every further step), out then untouched.
    bool getFirstStudy(Ergo::StudyData& out);
    bool getNextStudy(Ergo::StudyData& out);
    bool getFirstPatient(Ergo::PatientData& out);
    bool getNextPatient(Ergo::PatientData& out);

    // Gives patient a new number, appends it and saves "PATIENTS".
    void addPatient(Ergo::PatientData& patient);
    // Appends the patient under the number it has (an imported study's own)
    // and saves "PATIENTS". Throws Exception when a patient has that number.
    void insertPatient(const Ergo::PatientData& patient);
    // Change the first record with the patient's number, if any, then save
    // "PATIENTS" whether or not one was found.
    void updatePatient(const Ergo::PatientData& patient);
    void deletePatient(int patientId);
    // False, out untouched, when no record has the number.
    bool findPatient(int patientId, Ergo::PatientData& out) const;

    // The number for a study about to be made: the one the last addPatient
    // gave, when no study took it yet (every study has its own patient
    // record, added just before it), else newStudyId.
    int takeNumberForNewStudy();
    bool hasStudy(int studyId) const;
    // False, out untouched, when no record has the number.
    bool findStudy(int studyId, Ergo::StudyData& out) const;
    // Each saves "STUDIES"; on a failed save the list stays as it was.
    void addStudy(const Ergo::StudyData& study);
    // Replaces the first record with the study's number, if any.
    void updateStudy(const Ergo::StudyData& study);
    // Removes the first record with the number, if any; the number is not
    // given again.
    void removeStudy(int studyId);
    // Removes the record of the study the last addStudy added, which never
    // came to be (an import taken back): its number is free again and
    // "STUDIES" is written as it was before the study was added.
    void takeBackStudy(int studyId);
    // The lists remade from the study files; each saves its document.
    void rebuildStudyList();
    void rebuildPatientList();
    void replaceStudies(std::vector<Ergo::StudyData> studies);
    void replacePatients(std::vector<Ergo::PatientData> patients);

    // One more than the largest study or patient number ever given, so that
    // no number that old archives, reports or dumps name is given again: in
    // either list, naming a study file of the data folder ("00000042.ecg"),
    // or kept by "STUDIES" after its study was deleted. The
    // numbers of the temporary signal files, FIRST_TEMPORARY_NUMBER and on,
    // are not study numbers and do not count. Throws Exception when the data
    // folder cannot be listed or no study number is left.
    int newStudyId() const;

    static constexpr int FIRST_TEMPORARY_NUMBER = kFirstTemporaryNumber;

private:
    // Also keeps the largest number given so far, on the root, when written.
    void writeStudies(const std::vector<Ergo::StudyData>& studies);
    void writePatients(const std::vector<Ergo::PatientData>& patients) const;

    TableDocument listDocument(const char* file) const;

    std::string dataFolder_;
    Rebuilds rebuilds_;
    std::shared_ptr<const TrazaClock> clock_;
    std::vector<Ergo::StudyData> studies_;
    std::vector<Ergo::PatientData> patients_;
    // Index of the record each walk answers next.
    std::size_t nextStudy_ = 0;
    std::size_t nextPatient_ = 0;
    std::optional<int> numberForNextStudy_;
    // The largest number any study had, as "STUDIES" keeps it, and what it
    // was before the last addStudy.
    int lastNumber_ = 0;
    int lastNumberBeforeAdding_ = 0;
};
