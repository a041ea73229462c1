#pragma once
// How the message of a file operation that failed begins, in the interface's
// language: the caller adds ": <reason>". The path is given as it is. The
// reason an error number gives is said in the interface's language too.

#include <string>

// "No se pudo guardar el archivo '<path>'"
std::string fileNotSavedText(const std::string& path);
// "No se pudo crear el archivo '<path>'"
std::string fileNotCreatedText(const std::string& path);
// "No se pudo abrir el archivo '<path>'"
std::string fileNotOpenedText(const std::string& path);
// "No se pudo leer el archivo '<path>'"
std::string fileNotReadText(const std::string& path);

// The reason an error number (errno, or the value of a std::error_code of the system's category) gives, in the
// interface's language whatever the process locale says: the errors a user meets on files and folders come from
// the catalogue; any other is the C library's English text with its number, "Exec format error (errno 8)".
std::string systemErrorReason(int errorNumber);
