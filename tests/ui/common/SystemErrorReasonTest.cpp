// The reason a failed file operation gives speaks the language chosen in the
// program, whatever the desktop's locale says. Among the window tests, where
// the program's catalogues lie beside the test program.

#include "platform/FileTexts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "platform/Translator.h"
#include "support/DesktopLocale.h"

namespace system_error_reason_test {

namespace {

struct Reason {
    int errorNumber;
    const char* spanish;
    const char* english;
};

// The errors a user meets on files and folders, each in both languages.
const Reason kReasons[] = {
    {EACCES, "Permiso denegado", "Permission denied"},
    {EPERM, "Operación no permitida", "Operation not permitted"},
    {EROFS, "Sistema de archivos de sólo lectura", "Read-only file system"},
    {ENOSPC, "No queda espacio en el dispositivo", "No space left on device"},
    {EDQUOT, "Se ha excedido la cuota de disco", "Disk quota exceeded"},
    {EFBIG, "Archivo demasiado grande", "File too large"},
    {ENOENT, "No existe el archivo o la carpeta", "No such file or directory"},
    {EEXIST, "El archivo ya existe", "File exists"},
    {EISDIR, "Es una carpeta", "Is a directory"},
    {ENOTDIR, "No es una carpeta", "Not a directory"},
    {ENOTEMPTY, "La carpeta no está vacía", "Directory not empty"},
    {EBUSY, "Dispositivo o recurso ocupado", "Device or resource busy"},
    {EIO, "Error de entrada/salida", "Input/output error"},
    {ENAMETOOLONG, "Nombre de archivo demasiado largo", "File name too long"},
    {EMFILE, "Demasiados archivos abiertos", "Too many open files"},
    {ENFILE, "Demasiados archivos abiertos en el sistema", "Too many open files in system"},
    {EXDEV, "No se puede mover a otro sistema de archivos", "Cannot move across file systems"},
    {ELOOP, "Demasiados niveles de enlaces simbólicos", "Too many levels of symbolic links"},
};

}  // namespace

TEST(SystemErrorReasonTest, TheReasonFollowsTheProgramsLanguageNotTheDesktops)
{
    for (const auto& names : {std::initializer_list<const char*>{"es_ES.UTF-8", "es_ES.utf8"}, {"C.UTF-8", "C"}}) {
        const DesktopLocale desktop(names);
        if (!desktop.installed()) {
            std::printf("note: no %s locale is installed (see locale -a): that desktop is not tried\n", *names.begin());
            continue;
        }
        SCOPED_TRACE(desktop.name());
        for (const char* language : {"es", "en"}) {
            SCOPED_TRACE(language);
            applicationTranslator().setLanguage(language);
            const bool spanish = std::string(language) == "es";
            for (const Reason& reason : kReasons)
                EXPECT_EQ(systemErrorReason(reason.errorNumber), spanish ? reason.spanish : reason.english)
                    << reason.errorNumber;
            // Any other error: the C library's English, with its number to look it up by.
            EXPECT_EQ(systemErrorReason(ENOEXEC), "Exec format error (errno 8)");
        }
    }
}

}  // namespace system_error_reason_test
