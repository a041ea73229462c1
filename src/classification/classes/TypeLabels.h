#pragma once
// The display labels of the basic beat types come from the translation
// domain "TypeLabels": message ids "%N", "%V", "%F", "%S" and "%U" for types
// 0 to 4. (The class file keeps its own ids, with "%P" for type 4: see
// RawFileBeatClassification.h.) Start-up sets each type's label with
// TBeatClassification::setBasicTypeLabel(type, translateTypeLabel(type)).

#include <string>

inline constexpr const char* typeLabelDomain = "TypeLabels";

// The message id of basic type 0..4; null for another value.
const char* typeLabelMessageId(int basicType);

// The application translator's text for the type's message id (the id itself
// when the catalogue lacks it); empty for a type outside 0..4.
std::string translateTypeLabel(int basicType);
