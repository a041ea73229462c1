#pragma once
// One record through the live chain of qrs-eval and then the post-test
// classification of a recorded test (clustering on), compared with its
// reference annotations.
//
// The detector's beats are kept as a study keeps them (each through its
// packed beat record) over the whole 1000 Hz recording in unit counts, and
// classifyRecordedBeats groups and labels them. Detected valid beats are
// paired with the reference beats within 150 ms, one to one, nearest pairs
// first; reference codes are mapped to the AAMI classes N, S, V, F and Q.
// The figures count inside qrs-eval's evaluation window (from the learning
// time, 5 min by default, to 2 s before the detector's last time, flutter
// episodes left out):
//   label X (V: basic type 1, S: basic type 3) sensitivity: reference beats
//     of class X that were detected and whose class has type X, over all
//     reference beats of class X; positive predictivity: detections in a
//     class of type X paired with a reference beat of class X, over all
//     detections in a class of type X;
//   purity: over the paired beats in morphology classes (codes above 0),
//     the share whose AAMI class is the most frequent one of their class.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "classification/clustering/BeatClassificator.h"
#include "qrs-eval/BeatMatching.h"
#include "qrs-eval/LiveDetection.h"
#include "qrs-eval/RecordEvaluation.h"

namespace classifyeval {

enum class Aami { N, S, V, F, Q };
inline constexpr int kAamiCount = 5;

char aamiLetter(Aami aami);
// The AAMI class of an annotation code; nullopt for codes that are no beat.
// Beyond the MIT-BIH codes of the class table: B (bundle branch block) and n
// (supraventricular escape) count as N like the other bundle branch and
// escape beats, r (R on T) as V, and ? (a beat while learning) as Q.
std::optional<Aami> aamiClassOf(int annotationCode);

struct LabelCounts {
    long long referenceBeats = 0;  // reference beats of the class
    long long foundBeats = 0;      // of those, paired with a detection in a class of the label's type
    long long labelledBeats = 0;   // detections in a class of the label's type
    long long rightBeats = 0;      // of those, paired with a reference beat of the class

    double sensitivity() const;  // percent; 0 when there is nothing to divide by
    double positivePredictivity() const;
    LabelCounts& operator+=(const LabelCounts& other);
};

// One class as the last labelling left it.
struct ClassRow {
    TBeatClassificator::ClassLabelling labelling;
    int members = 0;
    double meanRRSec = 0;
    std::array<long long, kAamiCount> pairedByAami{};  // paired beats in the window, by reference class

    long long paired() const;
    // The most frequent reference class among the paired beats (the first of
    // N, S, V, F, Q on a tie); nullopt without paired beats.
    std::optional<Aami> majority() const;
};

struct RecordFigures {
    std::string name;
    qrseval::MatchCounts detection;  // valid beats, as qrs-eval counts them
    LabelCounts ventricular;
    LabelCounts supraventricular;
    int classes = 0;                  // morphology classes made
    long long pairedInClasses = 0;    // paired beats in morphology classes
    long long majorityInClasses = 0;  // of those, of their class's majority
    std::vector<ClassRow> classRows;  // in labelling order (largest first)

    double purity() const;                                  // percent; 0 without paired beats in classes
    RecordFigures& operator+=(const RecordFigures& other);  // adds the counts, not the rows
};

struct EvaluationOptions {
    double fromSec = qrseval::kLearningSec;  // start of the evaluation window
    qrseval::LiveOptions live;               // its observer is not used
};

// recordPath names the record without extension; the reference is
// recordPath + ".atr". Throws Exception when a file is missing or malformed,
// or what the classification throws.
RecordFigures classifyRecord(const std::string& recordPath, const EvaluationOptions& options = {});

}  // namespace classifyeval
