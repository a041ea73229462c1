// The header of a study signal file (".ecg") from another workstation: the
// patient it names, as the patient list is rebuilt and an import takes it.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "storage/EcgHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Ergo::PatientData patient;
    readPatientFromEcgHeader(fuzz::writeScratchFile("00000012.ecg", data, size), patient);
    return 0;
}
