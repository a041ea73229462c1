#pragma once
// The study the review windows are tried on: about a minute of a synthetic
// exercise test (rest, exercise and recovery, a few ventricular beats, lateral
// ST depression with rate) run through session-run into a database of its
// own, its beats classified, then archived. Each window opens a fresh copy,
// so what one test edits never reaches the next.

class TErgoDatabase;
class TErgoStudy;

namespace fixturestudy {

// The patient and date the study carries.
inline constexpr const char* kPatientName = "Ana";
inline constexpr const char* kPatientSurname = "Peña";
inline constexpr const char* kStudyDateTime = "20240305090503";

}  // namespace fixturestudy

// A fresh copy of the study imported into the database and open there,
// analysed. The study is made at the first call, in a temporary folder of the
// process with a database of its own; the process's data folder and registry
// settings are the same afterwards. Throws Exception "fixture study: <reason>"
// when the test run fails or the copy does not open.
TErgoStudy* openFixtureStudy(TErgoDatabase& database);
