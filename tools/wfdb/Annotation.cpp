/*
 * Maps annotation codes to mnemonics and back through one table indexed by code, and tells beats
 * from other marks with a switch. Both lookups share the table, so an entry changed there changes
 * both directions.
 */
#include "wfdb/Annotation.h"

#include <array>

namespace wfdb {

namespace {

constexpr std::array<std::string_view, kMaxAnnotationCode + 1> mnemonics = {
    "",  "N", "L", "R", "a", "V",  "F", "J", "A", "S", "E", "j", "/", "Q", "~", "",  "|",
    "",  "s", "T", "*", "D", "\"", "=", "p", "B", "^", "t", "+", "u", "?", "!", "[", "]",
    "e", "n", "@", "x", "f", "(",  ")", "r", "",  "",  "",  "",  "",  "",  "",  "",
};

}  // namespace

std::string_view annotationMnemonic(int code)
{
    if (code < 0 || code > kMaxAnnotationCode) return {};
    return mnemonics[static_cast<std::size_t>(code)];
}

std::optional<int> annotationCode(std::string_view mnemonic)
{
    // Without this test an empty text would match the empty entry of code 0 and come back as a
    // valid code.
    if (mnemonic.empty()) return std::nullopt;
    for (int code = 0; code <= kMaxAnnotationCode; ++code) {
        if (mnemonics[static_cast<std::size_t>(code)] == mnemonic) return code;
    }
    return std::nullopt;
}

bool isBeatAnnotation(int code)
{
    switch (code) {
        case kNormal:
        case kLeftBundleBranch:
        case kRightBundleBranch:
        case kAberratedAtrial:
        case kPrematureVentricular:
        case kFusion:
        case kNodalPremature:
        case kAtrialPremature:
        case kSupraventricularPremature:
        case kVentricularEscape:
        case kNodalEscape:
        case kPaced:
        case kUnclassifiable:
        case kBundleBranchBlock:
        case kLearning:
        case kAtrialEscape:
        case kSupraventricularEscape:
        case kPacedFusion:
        case kROnT:
            return true;
        default:
            return false;
    }
}

}  // namespace wfdb
