#pragma once
// The XML header at the start of every study signal file (".ecg"): who the
// study and its patient are and how the samples that follow are laid out, so
// that the patient list can be rebuilt from the signal files alone.
//
// The header area is the file's first 4096 bytes; the text, a complete
// document of root "ergoFile", always fits there with its terminating zero.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "study/ErgoRecords.h"

class TErgoStudy;
class TSignal;

// Where the samples start in a signal file, which is also the room the header has.
inline constexpr int kEcgHeaderSize = 4096;

// The lead of each of the first channels of a study signal, in channel order.
inline constexpr std::array<const char*, 13> kStudyLeadNames{"I",  "II", "III", "aVR", "aVL", "aVF", "V1",
                                                             "V2", "V3", "V4",  "V5",  "V6",  "CM5"};

// Names the first min(13, channel count) channels of signal after the leads.
void nameStudyLeads(TSignal& signal);

// The header of the study's signal file as the Windows-1252 bytes to write at
// the start of the file; the zero bytes that follow it up to the samples are
// the writer's. At most kEcgHeaderSize - 1 bytes: when the study's free texts
// (institution, doctors, patient data, channel names) make it longer, the
// longest of them are shortened here alone, whole characters at a time, and
// traced. Throws Exception for a study without a signal.
std::string buildEcgHeader(TErgoStudy* study);

// The patient of the signal file's header, its number from "patientID". Reads
// no more than the header area: the text up to its first zero byte, or all
// the bytes read when there is none. False, out untouched, when the file
// cannot be read or its header does not parse, is not an "ergoFile" or has no
// "patient". Only regular files are read (a link to one included): a named
// pipe or a device is passed over as a file that cannot be read, as it could
// block the reader.
bool readPatientFromEcgHeader(const std::string& path, Ergo::PatientData& out);

// What a list of recordings shows of a signal file's header.
struct EcgHeaderListing {
    // The patient's "name", then a blank and the "surname" when the header has
    // that element; empty without a "patient".
    std::string patient;
    // "recordingDateTime" as stored ("yyyymmddhhnnss"); empty when missing.
    std::string recordingDateTime;
};

// The listing of the signal file's header, read as readPatientFromEcgHeader
// reads it; none when the file cannot be read or its header does not parse
// or is not an "ergoFile".
std::optional<EcgHeaderListing> readEcgHeaderListing(const std::string& path);

// The studies of the data folder whose signal file is as long as the one at
// path and whose header names the same patient and recording time: the
// recording is already there, under each of these numbers (ascending). Files
// that cannot be read are passed over; throws Exception when the folder
// cannot be listed.
std::vector<int> studiesWithRecording(const std::string& dataFolder, const std::string& path);

// The patients of the headers of the data folder's study signal files
// ("00000042.ecg"), in ascending name order, each numbered as its file (as
// every study has its patient record under its own number; a header naming
// another number is traced). A file whose header gives none is passed over
// (traced); so are the files of other names (the temporary copies of a write
// in progress, kept damaged documents) and the temporary signal files, which
// belong to no study. Throws Exception when the folder cannot be listed: a
// list rebuilt from part of the folder would lose patients.
std::vector<Ergo::PatientData> patientsFromEcgHeaders(const std::string& dataFolder);
