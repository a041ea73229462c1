#pragma once
// The study the review windows are tried on: about a minute of a synthetic
// exercise test (rest, exercise and recovery, a few ventricular beats, lateral
// ST depression with rate) run through session-run into a database of its
// own, its beats classified, then archived. Each window opens a fresh copy,
// so what one test edits never reaches the next.

#include <functional>
#include <string>
#include <vector>

#include "ecgsynth/EcgSynthesizer.h"

class TErgoDatabase;
class TErgoStudy;

namespace fixturestudy {

// The patient and date the study carries.
inline constexpr const char* kPatientName = "Ana";
inline constexpr const char* kPatientSurname = "Peña";
inline constexpr const char* kStudyDateTime = "20240305090503";

// How a study is made: the recording played, the protocol the database is given and the test runs,
// session-run's further arguments (readings, predicted rates), and what the study is given afterwards
// through the database that session-run has no option for (none: nothing).
struct StudyRecipe {
    std::function<ecgsynth::SyntheticEcg()> recording;
    std::string protocol;
    std::function<void(TErgoDatabase&)> saveProtocol;
    std::vector<std::string> sessionArguments;
    std::function<void(TErgoStudy&)> complete;
};

// The recordings' ECG over a rate course: a few ventricular beats, mild muscle noise and lateral ST
// depression with rate.
ecgsynth::SynthOptions exerciseEcg(const ecgsynth::RateCourse& course);

// A temporary folder of the process, removed when it ends, where its fixture studies are made.
const std::string& processFolder();

// Runs the recipe's test in a database below folder, the run classifying its beats into morphologies as the main
// window does after a test, names the study for the patient above and archives it alone; answers the archive's
// path. Throws Exception "fixture study: <reason>".
std::string makeStudyArchive(const std::string& folder, const StudyRecipe& recipe);

}  // namespace fixturestudy

// A fresh copy of the study imported into the database and open there,
// analysed. The study is made at the first call, in a temporary folder of the
// process with a database of its own; the process's data folder and registry
// settings are the same afterwards. Throws Exception "fixture study: <reason>"
// when the test run fails or the copy does not open.
TErgoStudy* openFixtureStudy(TErgoDatabase& database);
