#pragma once
// The plain records the database hands out and takes back: an entry of the
// study list and of the patient list, a report heading, an acquisition
// display template and a colour group. Texts are UTF-8 in memory; records
// are copied whole.

#include <array>
#include <string>

#include "platform/StringList.h"

namespace Ergo {

// One stored study as the study list keeps it.
struct StudyData {
    // Neither new, acquired nor processed: what the study files hold is not
    // known yet. A record whose stored status was missing or unreadable must
    // never pass for a new study, whose signal file would be made anew.
    static constexpr int UNKNOWN_STATUS = -1;

    int id = 0;
    int patientId = 0;
    // One of TErgoStudy's status codes, or UNKNOWN_STATUS.
    int status = UNKNOWN_STATUS;
    // Date-times as "yyyymmddhhnnss".
    std::string studyDateTime;
    std::string recordingDateTime;
    // The signal's layout, as decimal texts.
    std::string ECGSampleFormat;
    std::string ECGSamplingRate;
    std::string ECGChannels;
    std::string ECGResolution;
    std::string ECGGainMin;
    std::string ECGGainMax;
    std::string HeartAxis;
    // The patient's measures at this study.
    std::string patientAge;
    std::string patientWeight;
    std::string patientHeight;
    std::string patientTrainingZoneMax;
    std::string patientTrainingZoneSubMax;
    std::string institutionName;
    std::string doctorName;
    std::string referringDoctorName;
    std::string treatment;
    std::string indication;
    std::string comments;
    std::string conclusion;
    // "TREADMILL", "ERGOMETER", "ECG" or "GENERIC".
    std::string protocolType;

    bool operator==(const StudyData&) const = default;
};

// One patient; every study has its own, numbered as the study.
struct PatientData {
    int id = 0;
    std::string name;
    std::string surname;
    std::string gender;
    std::string birthDate;
    std::string personID;
    std::string hospitalID;
    std::string socialSecurity;
    std::string address;
    std::string city;
    std::string state;
    std::string phoneNumber;

    bool operator==(const PatientData&) const = default;
};

// A report heading of the institution.
struct HeadingData {
    std::string name;
    std::string department;
    // Picture files.
    std::string logo;
    std::string sign;
    // "true" or "false".
    std::string printSign;
    // Two free lines.
    std::string data0;
    std::string data1;
    // "true" for the heading used by default, "false" for the others.
    std::string selected;

    bool operator==(const HeadingData&) const = default;
};

// A display template of the live test: which leads it clears and which each
// of its two monitors shows.
struct AcqTemplateData {
    // One flag per lead, in the order I, II, III, aVR, aVL, aVF, V1 to V6, CM5.
    static constexpr int LEAD_COUNT = 13;
    using LeadFlags = std::array<bool, LEAD_COUNT>;

    std::string name;
    LeadFlags ClearLead{};
    LeadFlags ShowLead_1{};
    LeadFlags ShowLead_2{};
    bool UseMonitor2 = false;
    // The template chosen by default.
    bool selected = false;

    bool operator==(const AcqTemplateData&) const = default;
};

// A named set of display colours. Each list holds "name=value" entries whose
// value is a colour as a decimal 0x00BBGGRR number; names match ignoring case.
struct EcgColorData {
    std::string name;
    // Trace displays ("Signal", "Background", "Grid", ...).
    StringList colorBase;
    // Beat classes ("Normal", "Ventricular", ...).
    StringList colorClass;
    // Wave-point labels ("PLabel" to "TLabel").
    StringList colorPoint;
    // The live monitor, with the trace displays' names.
    StringList colorMonitor;
    bool selected = false;
};

}  // namespace Ergo
