// The study and patient lists ("STUDIES", "PATIENTS") of a data folder filled
// elsewhere: the input is both documents, each read, walked, numbered from
// and written back as the database does.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "storage/StudyPatientLists.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& folder = fuzz::emptyScratchFolder();
    fuzz::writeBytes(folder + "/STUDIES", data, size);
    fuzz::writeBytes(folder + "/PATIENTS", data, size);
    StudyPatientLists lists(folder);
    Ergo::StudyData study;
    for (bool more = lists.getFirstStudy(study); more; more = lists.getNextStudy(study))
        lists.hasStudy(study.id);
    Ergo::PatientData patient;
    for (bool more = lists.getFirstPatient(patient); more; more = lists.getNextPatient(patient))
        lists.findPatient(patient.id, patient);
    lists.newStudyId();
    lists.saveStudyList();
    lists.savePatientList();
    return 0;
}
