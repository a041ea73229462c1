#pragma once
// The treadmill study the stress-test report is tried on: a short test of
// four stages (rest, two exercise stages, recovery), each marked to print
// its stage-end event, run through session-run on a generator recording
// whose rate follows the stages, then given what session-run has no option
// for: the patient Ana Pérez, a recording date, a conclusion in rich text,
// risk factors and the full-disclosure pages switched on.
// Made once per process and archived; each caller imports a fresh copy.

class TErgoDatabase;
class TErgoStudy;

namespace stressfixture {

inline constexpr const char* kProtocol = "Cinta corta";
inline constexpr const char* kPatientSurname = "Pérez";
inline constexpr const char* kRecordingDateTime = "20240305091000";
// Each stage's length; the recording goes on a few seconds past the last.
inline constexpr double kStageSeconds = 20;
inline constexpr int kStageCount = 4;
// The risk factor that states a pacemaker.
inline constexpr int kPacemakerFactor = 14;

}  // namespace stressfixture

// A fresh copy imported into the database and open there, analysed. With paced, the patient has a
// pacemaker (risk factor 14 stated) and every beat of the recording is paced. Throws Exception
// "fixture study: <reason>" when the test run fails or the copy does not open.
TErgoStudy* openStressFixtureStudy(TErgoDatabase& database, bool paced = false);
