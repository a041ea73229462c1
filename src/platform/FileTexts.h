#pragma once
// How the message of a file operation that failed begins, in the interface's
// language: the caller adds ": <reason>". The path is given as it is.

#include <string>

// "No se pudo guardar el archivo '<path>'"
std::string fileNotSavedText(const std::string& path);
// "No se pudo crear el archivo '<path>'"
std::string fileNotCreatedText(const std::string& path);
// "No se pudo abrir el archivo '<path>'"
std::string fileNotOpenedText(const std::string& path);
// "No se pudo leer el archivo '<path>'"
std::string fileNotReadText(const std::string& path);
