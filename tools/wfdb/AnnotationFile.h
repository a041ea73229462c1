#pragma once
// MIT annotation files (RECORD.atr and other annotators): 16-bit little-endian
// words, code in the top 6 bits and a 10-bit field below. Codes 1..49 are
// annotations that advance time by the field; pseudo-codes modify them:
// SKIP (59) comes before an annotation and adds the signed 32-bit interval of
// the next two words (high word first); NUM (60), SUB (61), CHN (62) and AUX
// (63, followed by the aux bytes and a pad byte to an even length) come after
// the annotation they modify. NUM and CHN carry over to later annotations.
// The word 0 ends the file.

#include <string>
#include <string_view>
#include <vector>

#include "wfdb/Annotation.h"

namespace wfdb {

// Decodes a whole file; aux texts lose their trailing NUL bytes. `sourceName`
// starts every error text. Throws Exception("<sourceName>: ... at byte <n>")
// for a file cut inside a word, a SKIP or an aux text, a file without its end
// word, codes 50..58, a SUB or AUX before the first annotation, and a time
// that a SKIP makes negative.
std::vector<Annotation> parseAnnotations(std::string_view bytes, const std::string& sourceName);
std::vector<Annotation> readAnnotations(const std::string& path);

// The file bytes of `annotations`, which must be in time order (equal times
// allowed) with code 1..49, sample >= 0, subtype and num in -128..127, chan
// in 0..255, and aux text of at most 254 bytes without NUL. The aux text is
// stored with a NUL after it, as PhysioNet's files do. Throws Exception
// ("annotation <i>: ...") for the first annotation that breaks a rule.
std::string encodeAnnotations(const std::vector<Annotation>& annotations);
// Checks and encodes first, then writes whole or not at all.
void writeAnnotations(const std::string& path, const std::vector<Annotation>& annotations);

}  // namespace wfdb
