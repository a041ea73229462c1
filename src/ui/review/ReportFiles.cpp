/*
 * Builds one-piece file names from a study number and patient names, finds and makes the folders
 * for reports, and clears out old PDF files. mailFileName joins its parts with joinedName and
 * passes the result through safeFileName before adding the extension. todaysMidnight gives a time
 * that can serve as the limit deleteReportsBefore takes. The functions share no state.
 */
#include "ui/review/ReportFiles.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QStandardPaths>
#include <cerrno>
#include <memory>

#include "platform/ApplicationDataFolder.h"
#include "platform/AsciiCase.h"
#include "platform/LocalClock.h"

namespace reportfiles {

namespace {

constexpr std::size_t kMaxNameBytes = 200;

bool isContinuationByte(char c)
{
    // UTF-8 continuation bytes have the form 10xxxxxx: in "é" the second byte, 0xA9, gives 0x80
    // here, while the first, 0xC3, gives 0xC0.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool endsWithPdf(const std::string& name)
{
    return name.size() > 4 && equalsIgnoringAsciiCase(std::string_view(name).substr(name.size() - 4), ".pdf");
}

}  // namespace

std::string safeFileName(std::string_view text)
{
    std::string name;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        name += c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F ? '_' : c;
    }
    if (name.size() > kMaxNameBytes) {
        std::size_t end = kMaxNameBytes;
        // Steps back to the first byte of a character the limit would split: with a two-byte one
        // at 199 and 200, end becomes 199 and both bytes go.
        while (end > 0 && isContinuationByte(name[end]))
            --end;
        name.resize(end);
    }
    return name;
}

std::string joinedName(std::initializer_list<std::string_view> parts)
{
    std::string joined;
    for (std::string_view part : parts) {
        if (part.empty()) continue;
        if (!joined.empty()) joined += ' ';
        joined += part;
    }
    return joined;
}

std::string mailFileName(int studyNumber, const std::string& surname, const std::string& name)
{
    // The extension is added after the cut, so a long name can't lose it.
    return safeFileName(joinedName({std::to_string(studyNumber), surname, name})) + ".pdf";
}

std::string mailFolder()
{
    const std::string common = getSpecialFolderPath(CSIDL_COMMON_APPDATA);
    return common.empty() ? std::string() : common + "Ulvetta/TempMail";
}

std::string savingFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return (!documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath()).toStdString();
}

bool makeFolder(const std::string& folder)
{
    if (folder.empty()) return false;
    // Starting at 1 keeps a leading slash from counting as an empty part: "/a/b" makes "/a", then
    // "/a/b".
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    // mkdir also reports EEXIST for a plain file, so this check is what tells a folder from one.
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::time_t todaysMidnight(const LocalClock& clock)
{
    const LocalTime now = clock.localNow();
    std::tm midnight{};
    midnight.tm_year = now.year - 1900;
    midnight.tm_mon = now.month - 1;
    midnight.tm_mday = now.day;
    // Lets mktime work out whether summer time applies at that midnight.
    midnight.tm_isdst = -1;
    return std::mktime(&midnight);
}

void deleteReportsBefore(const std::string& folder, std::time_t midnight)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), ::closedir);
    if (!directory) return;
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string name = entry->d_name;
        if (!endsWithPdf(name)) continue;
        const std::string path = folder + "/" + name;
        struct stat info {};
        // lstat reads a link itself, so the link's own time decides, not its target's.
        if (::lstat(path.c_str(), &info) != 0) continue;
        if (!(S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) || info.st_mtime >= midnight) continue;
        ::unlink(path.c_str());
    }
}

}  // namespace reportfiles
