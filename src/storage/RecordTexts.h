#pragma once
// The texts of the study and patient records, each named once: as the
// element the list documents write it in and as the information key an open
// study carries it under. The lists, the study store and the signal file's
// header all walk these tables, so they cannot disagree about a field.

#include <array>
#include <string>
#include <string_view>

#include "study/ErgoRecords.h"

template <typename Record>
struct RecordText {
    const char* element;  // in the list documents; null when it travels otherwise
    const char* infoKey;  // the open study's information; null when the study keeps it elsewhere
    std::string Record::*field;
};

// The information keys of the patient's texts and measures start so; the
// signal file's header names each by the rest of its key.
inline constexpr std::string_view kPatientInfoPrefix = "patient/";

// In the order of the study list's elements. protocolType has no element of
// its own: it travels as the attribute "type" of a "protocol" child.
inline constexpr std::array<RecordText<Ergo::StudyData>, 22> kStudyTexts{{
    {"studyDateTime", nullptr, &Ergo::StudyData::studyDateTime},
    {"recordingDateTime", nullptr, &Ergo::StudyData::recordingDateTime},
    {"ECGSampleFormat", nullptr, &Ergo::StudyData::ECGSampleFormat},
    {"ECGSamplingRate", nullptr, &Ergo::StudyData::ECGSamplingRate},
    {"ECGChannels", nullptr, &Ergo::StudyData::ECGChannels},
    {"ECGResolution", nullptr, &Ergo::StudyData::ECGResolution},
    {"ECGGainMin", nullptr, &Ergo::StudyData::ECGGainMin},
    {"ECGGainMax", nullptr, &Ergo::StudyData::ECGGainMax},
    {"HeartAxis", nullptr, &Ergo::StudyData::HeartAxis},
    {"patientAge", "patient/age", &Ergo::StudyData::patientAge},
    {"patientWeight", "patient/weight", &Ergo::StudyData::patientWeight},
    {"patientHeight", "patient/height", &Ergo::StudyData::patientHeight},
    {"patientTrainingZoneMax", "patient/trainingZoneMax", &Ergo::StudyData::patientTrainingZoneMax},
    {"patientTrainingZoneSubMax", "patient/trainingZoneSubMax", &Ergo::StudyData::patientTrainingZoneSubMax},
    {"institutionName", "institutionName", &Ergo::StudyData::institutionName},
    {"doctorName", "doctorName", &Ergo::StudyData::doctorName},
    {"referringDoctorName", "referringDoctorName", &Ergo::StudyData::referringDoctorName},
    {"treatment", "treatment", &Ergo::StudyData::treatment},
    {"indication", "indication", &Ergo::StudyData::indication},
    {"comments", "comments", &Ergo::StudyData::comments},
    {"conclusion", "conclusion", &Ergo::StudyData::conclusion},
    {nullptr, "protocolType", &Ergo::StudyData::protocolType},
}};

// In the order of the patient list's elements.
inline constexpr std::array<RecordText<Ergo::PatientData>, 11> kPatientTexts{{
    {"name", "patient/name", &Ergo::PatientData::name},
    {"surname", "patient/surname", &Ergo::PatientData::surname},
    {"gender", "patient/gender", &Ergo::PatientData::gender},
    {"birthDate", "patient/birthDate", &Ergo::PatientData::birthDate},
    {"personID", "patient/personID", &Ergo::PatientData::personID},
    {"hospitalID", "patient/hospitalID", &Ergo::PatientData::hospitalID},
    {"socialSecurity", "patient/socialSecurity", &Ergo::PatientData::socialSecurity},
    {"address", "patient/address", &Ergo::PatientData::address},
    {"city", "patient/city", &Ergo::PatientData::city},
    {"state", "patient/state", &Ergo::PatientData::state},
    {"phoneNumber", "patient/phoneNumber", &Ergo::PatientData::phoneNumber},
}};

// The signal file's header gives each patient text under the element name
// the patient list uses: its key is the prefix and that name.
inline constexpr bool patientKeysFollowTheirElements()
{
    for (const RecordText<Ergo::PatientData>& text : kPatientTexts) {
        const std::string_view key = text.infoKey;
        if (!key.starts_with(kPatientInfoPrefix) || key.substr(kPatientInfoPrefix.size()) != text.element) return false;
    }
    return true;
}
static_assert(patientKeysFollowTheirElements());
