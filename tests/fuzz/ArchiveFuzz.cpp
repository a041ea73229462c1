// A whole study archive from another workstation through the import, from
// memory into a database of its own in the scratch folder: a whole study or
// a clear error, nothing written outside the data folder. What an input
// imported is deleted again, so every input starts from empty lists.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "classification/ClassificationSupport.h"
#include "storage/VclErgoDatabase.h"
#include "storage/ZipReader.h"

namespace {

TVclErgoDatabase& database()
{
    fuzz::emptyScratchFolder();  // points the application-data folder and the trace into the scratch folder
    installBasicTypeLabels();
    static TVclErgoDatabase theDatabase;
    return theDatabase;
}

void forgetImportedStudies(TVclErgoDatabase& db)
{
    std::vector<int> studies;
    Ergo::StudyData study;
    for (bool more = db.getFirstStudy(study); more; more = db.getNextStudy(study))
        studies.push_back(study.id);
    for (const int id : studies)
        db.deleteStudy(id);
    std::vector<int> patients;
    Ergo::PatientData patient;
    for (bool more = db.getFirstPatient(patient); more; more = db.getNextPatient(patient))
        patients.push_back(patient.id);
    for (const int id : patients)
        db.deletePatient(id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TVclErgoDatabase& db = database();
    try {
        std::unique_ptr<ZipReader> archive =
            ZipReader::openBytes(std::string(reinterpret_cast<const char*>(data), size), "fuzz.zip");
        db.importArchive(*archive);
    } catch (const std::exception&) {
        // A clear error is one of the two outcomes an archive may have.
    }
    forgetImportedStudies(db);
    return 0;
}
