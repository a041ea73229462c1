#pragma once
// A file the system writes is there whole or not at all: the text goes to a
// temporary file in the same folder, is flushed and synced, and then renamed
// over the old file. A failure leaves the old file as it was.

#include <string>
#include <string_view>

// Throws Exception("No se pudo guardar el archivo '<path>': <reason>") on any failure;
// the temporary file is removed then.
void writeFileAtomically(const std::string& path, std::string_view contents);
