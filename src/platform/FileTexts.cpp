/*
 * Builds the two halves of a file error message: an opening that names the path, and the reason
 * for an error number. The openings share one helper, which translates a fixed Spanish text and
 * appends the quoted path. Reasons come from a switch over common file errors; other numbers fall
 * through to the C library's text in a fixed "C" locale.
 */
#include "platform/FileTexts.h"

#include <locale.h>
#include <cerrno>
#include <cstring>

#include "platform/Translator.h"

namespace {

std::string withPath(const char* text, const std::string& path)
{
    // Only the fixed text goes through translation; the path is joined afterwards, so it never
    // becomes part of the text looked up.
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

// The number is a parameter, not read from errno here, so a caller can save it, close and unlink,
// and still report the first failure.
std::string systemErrorReason(int errorNumber)
{
    // The C library's own texts follow the process locale, which the desktop sets (LANG, LC_MESSAGES), not the
    // language chosen in the program.
    switch (errorNumber) {
        case EACCES:
            return translated("Permiso denegado");
        case EPERM:
            return translated("Operación no permitida");
        case EROFS:
            return translated("Sistema de archivos de sólo lectura");
        case ENOSPC:
            return translated("No queda espacio en el dispositivo");
        case EDQUOT:
            return translated("Se ha excedido la cuota de disco");
        case EFBIG:
            return translated("Archivo demasiado grande");
        case ENOENT:
            return translated("No existe el archivo o la carpeta");
        case EEXIST:
            return translated("El archivo ya existe");
        case EISDIR:
            return translated("Es una carpeta");
        case ENOTDIR:
            return translated("No es una carpeta");
        case ENOTEMPTY:
            return translated("La carpeta no está vacía");
        case EBUSY:
            return translated("Dispositivo o recurso ocupado");
        case EIO:
            return translated("Error de entrada/salida");
        case ENAMETOOLONG:
            return translated("Nombre de archivo demasiado largo");
        // EMFILE is the limit of this process, ENFILE that of the whole system, hence two texts.
        case EMFILE:
            return translated("Demasiados archivos abiertos");
        case ENFILE:
            return translated("Demasiados archivos abiertos en el sistema");
        case EXDEV:
            return translated("No se puede mover a otro sistema de archivos");
        case ELOOP:
            return translated("Demasiados niveles de enlaces simbólicos");
        default:
            break;
    }
    // Made once and never freed: strerror_l only reads it, from any thread.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // Without a locale the text is just "Error", so 8 gives "Error (errno 8)". The string copies
    // the library's text, whose buffer a later call may reuse.
    const std::string text = cLocale != static_cast<locale_t>(nullptr) ? ::strerror_l(errorNumber, cLocale) : "Error";
    return text + " (errno " + std::to_string(errorNumber) + ")";
}
