#pragma once
// Whether this process may write a file, or add and replace the files of a
// folder, asked of the system before anything is tried: a study or a data
// folder that refuses is opened for reading only, and the user is told why
// before an edit fails.

#include <string>

// Why path refuses this process's writes, in words for the user ("no se
// puede escribir en '<path>' (Permission denied)"); empty when it takes
// them. A folder must also be searchable. Root passes every mode but a
// read-only mount.
std::string writeRefusalText(const std::string& path);
