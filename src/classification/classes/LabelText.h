#pragma once
// Rules that every class label and subtype follows. Labels are compared
// ignoring the case of the letters A to Z only; every other byte (UTF-8
// included) compares unchanged. A subtype must fit the class file's 64-byte
// label field after a three-byte type id ("%P/") and before its terminating
// zero, in the Windows-1252 form the file keeps it in.

#include <string>
#include <string_view>

namespace labelText {

inline constexpr std::size_t maxSubtypeBytes = 60;

bool equalsIgnoringCase(std::string_view a, std::string_view b);

// The Windows-1252 form of a subtype. Throws Exception "<operation> : el
// subtipo es demasiado largo" when that form exceeds maxSubtypeBytes, and
// "<operation> : el subtipo tiene caracteres que no se pueden guardar" when
// the subtype is not valid UTF-8 or holds a character the code page lacks.
std::string subtypeOnDisk(std::string_view subtype, const char* operation);

}  // namespace labelText
