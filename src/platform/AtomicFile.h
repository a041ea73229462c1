#pragma once
// A file the system writes is there whole or not at all: the text goes to a
// temporary file in the same folder, is flushed and synced, and then renamed
// over the old file. A failure leaves the old file as it was. A file that
// cannot be opened for writing (made read-only by its user) is never
// replaced: that is a failed save, with the reason opening it gave.

#include <span>
#include <string>
#include <string_view>

#include "platform/FileTexts.h"

// Why an existing file cannot be opened for writing: "No se pudo guardar el
// archivo '<path>': <reason>"; empty when it can, or when there is none yet.
// Nothing is written.
std::string writeRefusal(const std::string& path);

// Throws Exception("No se pudo guardar el archivo '<path>': <reason>") on any failure;
// the temporary file is removed then.
void writeFileAtomically(const std::string& path, std::string_view contents);
// The same for contents given in pieces, written one after another: a long
// file need not be gathered into one string first.
void writeFilePiecesAtomically(const std::string& path, std::span<const std::string_view> pieces);

// Before a file that loaded with damage is written over, the bytes it held are
// kept beside it, so that what loading had to leave out can still be recovered
// by hand. The copy is "<path>.damaged-<stamp>" (the caller's local time as
// "yyyymmdd-hhmmss"), with "-2", "-3", ... added while that name is taken: an
// existing file is never overwritten, and no scan of the study folder (files
// named "%08d.<extension>") takes the copy for a study file. The copy is synced
// to disk; returns its path. Throws Exception("No se pudo guardar el archivo
// '<path>': no se pudo conservar el original dañado en '<copy>': <reason>")
// when it cannot be written whole; no part of it is left then.
std::string keepDamagedCopy(const std::string& path, std::string_view original, std::string_view stamp);

// Moves a whole file into place under a name no file holds: renamed without
// replacing (or, where the file system cannot rename so, linked and then
// unlinked, which refuses an existing name too). Throws Exception("No se pudo
// mover '<from>' a '<to>': <reason>") when the name is taken or the move
// fails; the file at to, if any, and the one at from are then as they were.
void moveWithoutReplacing(const std::string& from, const std::string& to);
