#pragma once
// Reading a whole file as bytes, for the readers that must tell a missing
// file from one that is there but cannot be read.

#include <optional>
#include <string>

// The file's bytes; nullopt with errno set when it cannot be opened or read
// (ENOENT for a missing file, EISDIR for a folder, EACCES, EIO, ...).
std::optional<std::string> readFileContents(const std::string& path);
