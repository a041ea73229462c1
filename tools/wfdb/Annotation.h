#pragma once
// One annotation of an MIT annotation file, and the standard annotation codes
// with their one-character mnemonics.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wfdb {

struct Annotation {
    std::int64_t sample = 0;  // time, in samples from the start of the record
    int code = 0;             // 1..49, see AnnotationCode (a file may also hold 0, "not an annotation")
    int subtype = 0;          // -128..127
    int chan = 0;             // 0..255
    int num = 0;              // -128..127
    std::string aux;          // e.g. "(AFL" for a rhythm change; empty when none

    bool operator==(const Annotation&) const = default;
};

enum AnnotationCode : int {
    kNotQrs = 0,
    kNormal = 1,                     // N
    kLeftBundleBranch = 2,           // L
    kRightBundleBranch = 3,          // R
    kAberratedAtrial = 4,            // a
    kPrematureVentricular = 5,       // V
    kFusion = 6,                     // F
    kNodalPremature = 7,             // J
    kAtrialPremature = 8,            // A
    kSupraventricularPremature = 9,  // S
    kVentricularEscape = 10,         // E
    kNodalEscape = 11,               // j
    kPaced = 12,                     // /
    kUnclassifiable = 13,            // Q
    kNoise = 14,                     // ~ signal quality change
    kArtifact = 16,                  // |
    kStChange = 18,                  // s
    kTWaveChange = 19,               // T
    kSystole = 20,                   // *
    kDiastole = 21,                  // D
    kComment = 22,                   // "
    kMeasurement = 23,               // =
    kPWavePeak = 24,                 // p
    kBundleBranchBlock = 25,         // B
    kPacerSpike = 26,                // ^
    kTWavePeak = 27,                 // t
    kRhythmChange = 28,              // + (aux holds the new rhythm)
    kUWavePeak = 29,                 // u
    kLearning = 30,                  // ?
    kFlutterWave = 31,               // !
    kFlutterStart = 32,              // [
    kFlutterEnd = 33,                // ]
    kAtrialEscape = 34,              // e
    kSupraventricularEscape = 35,    // n
    kLink = 36,                      // @
    kNonConductedP = 37,             // x
    kPacedFusion = 38,               // f
    kWaveOnset = 39,                 // (
    kWaveEnd = 40,                   // )
    kROnT = 41,                      // r
};

inline constexpr int kMaxAnnotationCode = 49;

// The mnemonic of a code ("N", "+", "["); empty for 0, unassigned and out-of-range codes.
std::string_view annotationMnemonic(int code);
// The code of a mnemonic; nullopt when no code has it.
std::optional<int> annotationCode(std::string_view mnemonic);

// A QRS complex: N L R B A a J S V r F e j n E / f Q and ? (a beat seen while
// the annotator learns). Rhythm, noise, artifact, flutter-wave and other marks are not.
bool isBeatAnnotation(int code);

}  // namespace wfdb
