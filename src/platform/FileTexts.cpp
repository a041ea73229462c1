#include "platform/FileTexts.h"

#include "platform/Translator.h"

namespace {

std::string withPath(const char* text, const std::string& path)
{
    return translated(text) + " '" + path + "'";
}

}  // namespace

std::string fileNotSavedText(const std::string& path)
{
    return withPath("No se pudo guardar el archivo", path);
}

std::string fileNotCreatedText(const std::string& path)
{
    return withPath("No se pudo crear el archivo", path);
}

std::string fileNotOpenedText(const std::string& path)
{
    return withPath("No se pudo abrir el archivo", path);
}

std::string fileNotReadText(const std::string& path)
{
    return withPath("No se pudo leer el archivo", path);
}
