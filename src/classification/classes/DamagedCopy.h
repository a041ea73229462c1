#pragma once
// Before a file that loaded with damage is written over, the bytes it held
// are kept beside it, so that what loading had to leave out can still be
// recovered by hand. The copy is named "<path>.damaged-<yyyymmdd-hhmmss>"
// from the local time, with "-2", "-3", ... added while that name is taken:
// an existing file is never overwritten, and no scan of the study folder
// (files named "%08d.<extension>") takes the copy for a study file.

#include <string>
#include <string_view>

#include "trace/TrazaClock.h"

// Writes the bytes to a new file beside path, synced to disk, and returns the
// copy's path. Throws Exception "No se pudo guardar el archivo '<path>': no
// se pudo conservar el original dañado en '<copy>': <reason>" when the copy
// cannot be written whole; no part of it is left then.
std::string keepDamagedCopy(const std::string& path, std::string_view original, const LocalTime& now);
