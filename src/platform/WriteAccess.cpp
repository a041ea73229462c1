/*
 * Asks the system whether a path takes writes and turns a refusal into a translated sentence.
 */
#include "platform/WriteAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileTexts.h"
#include "platform/Translator.h"

std::string writeRefusalText(const std::string& path)
{
    struct stat status {};
    // When stat fails the path is asked about as a file, with W_OK alone.
    const int mode = ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? W_OK | X_OK : W_OK;
    // The effective user's rights, as the writes themselves will be judged.
    if (::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0) return {};
    return filledIn(translated("no se puede escribir en '%s' (%s)"), {path, systemErrorReason(errno)});
}
