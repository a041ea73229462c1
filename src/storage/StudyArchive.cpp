#include "storage/StudyArchive.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/AsciiCase.h"
#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/FileTexts.h"
#include "platform/MemoryIniFile.h"
#include "platform/NumberText.h"
#include "platform/Translator.h"
#include "storage/EcgHeader.h"
#include "storage/StudyDocument.h"
#include "storage/StudyFileNames.h"
#include "storage/StudyPatientLists.h"
#include "storage/StudyStore.h"
#include "storage/ZipReader.h"
#include "storage/ZipWriter.h"
#include "study/ErgoStudy.h"
#include "trace/Traza.h"

namespace {

constexpr std::uint64_t kMiB = 1ULL << 20;

// The study files an archive carries, in their order, and the most bytes
// each may inflate to: a bomb stops there, real studies stay far below.
struct ArchiveMember {
    const char* extension;
    std::uint64_t maxBytes;
};
constexpr std::array<ArchiveMember, 7> kArchiveMembers{{{".study", 256 * kMiB},
                                                        {".ecg", 4096 * kMiB},
                                                        {".beats", 512 * kMiB},
                                                        {".class", 256 * kMiB},
                                                        {".averages", 64 * kMiB},
                                                        {".events", 256 * kMiB},
                                                        {".report", 256 * kMiB}}};

// What an import leaves free on the data folder's disk: a stress test
// records its 13 leads at 1000 Hz (about 94 MB an hour) with their beats and
// averaged beats as it goes, and a disk that fills during a test loses the
// rest of it. 256 MiB keeps room for well over two hours of that, more than
// the longest test with its recovery.
constexpr std::uint64_t kReserveBytes = 256 * kMiB;

void trace(const std::string& text)
{
    Traza::instancia()->imprimir(0, text);
}

Exception invalidArchive()
{
    return Exception(translated("El archivo no es válido."));
}

// A study number given as decimal text; throws Exception for any other text.
int studyNumberOf(const std::string& text)
{
    const auto number = numbertext::parseInt(text);
    if (!number || *number <= 0 || *number >= StudyPatientLists::FIRST_TEMPORARY_NUMBER)
        throw Exception(filledIn(translated("'%s' no es un número de estudio."), {text}));
    return static_cast<int>(*number);
}

// A folder of its own inside the data folder for one import's files before
// they are moved into place; removed with what it holds. Its unique name
// keeps what an interrupted import left from ever standing in the way.
class TransientFolder {
public:
    explicit TransientFolder(const std::string& dataFolder)
    {
        std::string name = dataFolder + "/import-XXXXXX";
        if (::mkdtemp(name.data()) == nullptr)
            throw Exception(filledIn(translated("No se pudo crear una carpeta en '%s'"), {dataFolder}) + ": " +
                            systemErrorReason(errno));
        path_ = name;
    }
    ~TransientFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
        if (error) trace("import folder " + path_ + " not removed: " + systemErrorReason(error.value()));
    }
    TransientFolder(const TransientFolder&) = delete;
    TransientFolder& operator=(const TransientFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// One study entering the data folder under a new number: what it has put
// there is taken back when it is destroyed before commit().
class StudyImport {
public:
    StudyImport(StudyStore& store, StudyPatientLists& lists)
        : store_(store), lists_(lists), number_(lists.newStudyId()), dumpPath_(path(".study") + ".raw")
    {
        dumpExisted_ = std::filesystem::exists(std::filesystem::symlink_status(dumpPath_));
    }
    ~StudyImport()
    {
        if (!committed_) rollBack();
    }
    StudyImport(const StudyImport&) = delete;
    StudyImport& operator=(const StudyImport&) = delete;

    int number() const { return number_; }
    std::string path(const std::string& extension) const { return store_.studyFilePath(number_, extension.c_str()); }

    void moveIn(const std::string& from, const std::string& extension)
    {
        moveWithoutReplacing(from, path(extension));
        placed_.push_back(path(extension));
    }

    void copyIn(const std::string& from, const std::string& extension)
    {
        const std::string to = path(extension);
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(to)))
            throw Exception(filledIn(translated("No se pudo copiar '%s': ya existe '%s'."), {from, to}));
        placed_.push_back(to);
        if (!std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, error) || error)
            throw Exception(filledIn(translated("No se pudo copiar '%s' a '%s'"), {from, to}) + ": " +
                            systemErrorReason(error.value()));
    }

    // The study record of the document now under the new number, and its
    // protocol, risk factors and results in study; the document must load whole.
    Ergo::StudyData readDocument(TErgoStudy& study, const std::string& source) const
    {
        Ergo::StudyData record;
        const std::string document = path(".study");
        if (!std::filesystem::exists(document))
            throw Exception(filledIn(translated("Falta el documento del estudio '%s'."), {source}));
        if (!StudyDocument::loadStudyFile(document, record) || !StudyDocument::readStudyXml(document, &study))
            throw Exception(filledIn(translated("El documento del estudio '%s' está dañado."), {source}));
        record.id = number_;
        record.patientId = number_;
        return record;
    }

    // The patient of the signal file's header under the study's number, the
    // study record, and one open, save and close of the study.
    void registerStudy(const Ergo::StudyData& record)
    {
        Ergo::PatientData patient;
        if (!readPatientFromEcgHeader(path(".ecg"), patient))
            trace(numbertext::formatC("imported study %d: its signal file names no patient, an empty one is added",
                                      number_));
        patient.id = number_;
        lists_.insertPatient(patient);
        patientAdded_ = true;
        lists_.addStudy(record);
        studyAdded_ = true;
        open_ = store_.openStudy(number_);
        if (open_ == nullptr) throw Exception(translated("El estudio no está en la lista de estudios."));
        open_->setPatientId(number_);
        if (!store_.saveStudy(open_)) throw Exception(translated("No se pudo guardar el estudio."));
        // A close that fails leaves the study open: the rollback releases it.
        if (!store_.closeStudy(open_)) throw Exception(translated("No se pudo cerrar el estudio."));
        open_ = nullptr;
    }

    void commit() { committed_ = true; }

private:
    void rollBack() noexcept
    {
        if (open_ != nullptr) store_.releaseStudy(open_);
        // The number was free on disk: every study file under it is this import's.
        for (const ArchiveMember& member : kArchiveMembers)
            placed_.push_back(path(member.extension));
        if (!dumpExisted_) placed_.push_back(dumpPath_);
        for (const std::string& placed : placed_) {
            std::error_code error;
            std::filesystem::remove(placed, error);
            if (error) trace("imported file " + placed + " not removed: " + systemErrorReason(error.value()));
        }
        try {
            if (studyAdded_) lists_.takeBackStudy(number_);
        } catch (const Exception& failure) {
            trace(failure.message());
        }
        try {
            if (patientAdded_) lists_.deletePatient(number_);
        } catch (const Exception& failure) {
            trace(failure.message());
        }
        trace(numbertext::formatC("the import of study %d was taken back", number_));
    }

    StudyStore& store_;
    StudyPatientLists& lists_;
    const int number_;
    const std::string dumpPath_;
    bool dumpExisted_ = false;
    std::vector<std::string> placed_;
    bool patientAdded_ = false;
    bool studyAdded_ = false;
    TErgoStudy* open_ = nullptr;
    bool committed_ = false;
};

// The study file extension a file name ends in, as the study's files spell
// it (a file from a system that ignores case may spell it otherwise);
// nullptr for any other name.
const char* studyExtensionOf(const std::string& name)
{
    const auto point = name.rfind('.');
    if (point == std::string::npos) return nullptr;
    for (const char* extension : kStudyFileExtensions)
        if (equalsIgnoringAsciiCase(std::string_view(name).substr(point), extension)) return extension;
    return nullptr;
}

// The path with its folder's links and dot entries resolved, as far as they
// exist; its own name stays, since a write replaces a link of that name
// rather than what it points to.
std::filesystem::path resolvedFolderOf(const std::string& path)
{
    const std::filesystem::path absolute = std::filesystem::absolute(path).lexically_normal();
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::weakly_canonical(absolute.parent_path(), error);
    return error ? absolute : folder / absolute.filename();
}

// Whether the path lies in the folder or anywhere below it.
bool liesWithin(const std::string& path, const std::string& folder)
{
    const std::filesystem::path inner = resolvedFolderOf(path);
    std::error_code error;
    std::filesystem::path outer = std::filesystem::weakly_canonical(folder, error);
    if (error) outer = std::filesystem::absolute(folder).lexically_normal();
    const auto [outerEnd, innerAt] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return outerEnd == outer.end() && innerAt != inner.end();
}

}  // namespace

std::uint64_t StudyArchive::freeBytesOnDisk(const std::string& folder)
{
    struct statvfs disk {};
    if (::statvfs(folder.c_str(), &disk) != 0)
        throw Exception(filledIn(translated("No se pudo saber el espacio libre del disco de '%s'"), {folder}) + ": " +
                        systemErrorReason(errno));
    return static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
}

StudyArchive::StudyArchive(std::string dataFolder, StudyStore& store, StudyPatientLists& lists,
                           FreeDiskBytes freeDiskBytes)
    : dataFolder_(std::move(dataFolder)),
      store_(store),
      lists_(lists),
      freeDiskBytes_(freeDiskBytes ? std::move(freeDiskBytes) : FreeDiskBytes(freeBytesOnDisk))
{
}

void StudyArchive::ensureRoomFor(std::uint64_t bytes) const
{
    const std::uint64_t freeBytes = freeDiskBytes_(dataFolder_);
    if (freeBytes >= kReserveBytes && freeBytes - kReserveBytes >= bytes) return;
    trace(numbertext::formatC("an import of %llu bytes refused: %llu bytes free",
                              static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(freeBytes)));
    throw Exception(filledIn(translated("No hay espacio suficiente para importar: los estudios ocupan %s MB y en el "
                                        "disco de la carpeta de datos quedan %s MB libres, de los que %s MB han de "
                                        "quedar libres para grabar pruebas."),
                             {std::to_string((bytes + kMiB - 1) / kMiB), std::to_string(freeBytes / kMiB),
                              std::to_string(kReserveBytes / kMiB)}));
}

void StudyArchive::exportArchive(const StringList& studyIds, const char* archivePath)
{
    // An archive there could take the place of a study's file, or be taken for one.
    if (liesWithin(archivePath, dataFolder_))
        throw Exception(filledIn(translated("No se puede exportar a %s: está dentro de la carpeta de datos %s. "
                                            "Elija otra carpeta."),
                                 {archivePath, dataFolder_}));
    // An archive of no entry is one ZIP readers refuse.
    if (studyIds.empty()) throw Exception(translated("No hay estudios que exportar."));
    std::vector<int> numbers;
    std::string comment = "[ergoArchive]\n";
    for (const std::string& text : studyIds) {
        const int number = studyNumberOf(text);
        if (std::find(numbers.begin(), numbers.end(), number) != numbers.end())
            throw Exception(filledIn(translated("El estudio %s figura dos veces."), {std::to_string(number)}));
        for (const char* required : {".study", ".ecg"})
            if (!std::filesystem::is_regular_file(store_.studyFilePath(number, required)))
                throw Exception(filledIn(translated("Falta el archivo %s del estudio %s: no se puede exportar."),
                                         {studyFileName(number, required), std::to_string(number)}));
        numbers.push_back(number);
        comment += "\nStudyID=" + text;
    }
    comment += "\n \n";
    ZipWriter archive(archivePath, comment);
    for (const int number : numbers)
        for (const ArchiveMember& member : kArchiveMembers) {
            const std::string path = store_.studyFilePath(number, member.extension);
            if (std::filesystem::exists(path)) archive.addFile(studyFileName(number, member.extension), path);
        }
    archive.commit();
}

int StudyArchive::importArchive(const char* archivePath)
{
    return importArchive(*ZipReader::openFile(archivePath));
}

int StudyArchive::importArchive(ZipReader& archive)
{
    // The numbers of the lines that name studies, up to one that names none
    // by a number: the studies before that line are imported, then the archive is refused.
    std::vector<int> numbers;
    bool invalidLine = false;
    for (const std::string& line : MemoryIniFile(archive.comment()).ReadSectionValues("ergoArchive")) {
        if (line.rfind("StudyID=", 0) != 0) break;
        const int oldNumber = MemoryIniFile("[ergoNumber]\n" + line).ReadInteger("ergoNumber", "StudyID", 0);
        invalidLine = oldNumber <= 0;
        if (invalidLine) break;
        if (std::find(numbers.begin(), numbers.end(), oldNumber) != numbers.end())
            throw Exception(
                filledIn(translated("El archivo nombra el estudio %s más de una vez: no se importa ningún estudio."),
                         {std::to_string(oldNumber)}));
        numbers.push_back(oldNumber);
    }
    if (numbers.empty()) throw invalidArchive();
    // extract writes no more than a member declares nor more than its kind's bound.
    std::uint64_t inflated = 0;
    for (const int number : numbers)
        for (const ArchiveMember& member : kArchiveMembers)
            inflated += std::min(archive.inflatedSize(studyFileName(number, member.extension)), member.maxBytes);
    ensureRoomFor(inflated);

    const TransientFolder folder(dataFolder_);
    int last = 0;
    for (const int number : numbers)
        last = importArchiveStudy(archive, number, folder.path());
    if (invalidLine) throw invalidArchive();
    return last;
}

int StudyArchive::importArchiveStudy(ZipReader& archive, int oldNumber, const std::string& transientFolder)
{
    try {
        StudyImport study(store_, lists_);
        // Every member is read whole before any of them enters the data folder.
        std::vector<std::string> extracted;
        for (const ArchiveMember& member : kArchiveMembers) {
            const std::string entry = studyFileName(oldNumber, member.extension);
            if (!archive.contains(entry)) continue;
            archive.extract(entry, transientFolder + "/" + studyFileName(study.number(), member.extension),
                            member.maxBytes);
            extracted.push_back(member.extension);
        }
        for (const std::string& extension : extracted)
            study.moveIn(transientFolder + "/" + studyFileName(study.number(), extension), extension);
        TErgoStudy contents;
        Ergo::StudyData record = study.readDocument(contents, studyFileName(oldNumber, ".study"));
        // Only a document read whole is written back: a part read would lose the rest.
        if (!StudyDocument::writeStudyFile(study.path(".study"), record, &contents))
            throw Exception(translated("No se pudo reescribir su documento."));
        study.registerStudy(record);
        study.commit();
        return study.number();
    } catch (const Exception& failure) {
        trace(numbertext::formatC("study %d of an archive not imported: ", oldNumber) + failure.message());
        throw Exception(
            filledIn(translated("No se pudo importar el estudio %s del archivo: "), {std::to_string(oldNumber)}) +
            failure.message());
    }
}

int StudyArchive::importStudyFiles(const char* filePattern)
{
    const std::filesystem::path pattern(filePattern);
    const std::string folder = pattern.has_parent_path() ? pattern.parent_path().string() : ".";
    // The recording's name is taken as it is: "*", "?" or "[" in it would
    // otherwise widen the match to other recordings' files.
    std::string stem = pattern.filename().string();
    if (stem.ends_with(".*")) stem.resize(stem.size() - 2);
    // By extension, which names the copy: two files of one extension would be copied over each other.
    std::map<std::string, std::string> sources;
    std::uint64_t bytes = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        const char* extension = studyExtensionOf(name);
        if (extension == nullptr || name.size() != stem.size() + std::strlen(extension) ||
            name.compare(0, stem.size(), stem) != 0 || !entry->is_regular_file())
            continue;
        const auto [found, added] = sources.emplace(extension, entry->path().string());
        if (!added)
            throw Exception(filledIn(translated("'%s' y '%s' se copiarían al mismo archivo: no se importa nada."),
                                     {found->second, entry->path().string()}));
        bytes += entry->file_size(error);
        if (error) break;
    }
    if (error)
        throw Exception(filledIn(translated("No se pudo leer la carpeta '%s'"), {folder}) + ": " +
                        systemErrorReason(error.value()));
    if (sources.empty()) throw Exception(filledIn(translated("Ningún archivo coincide con '%s'."), {filePattern}));
    ensureRoomFor(bytes);

    try {
        StudyImport study(store_, lists_);
        for (const auto& [extension, source] : sources)
            study.copyIn(source, extension);
        TErgoStudy contents;
        const Ergo::StudyData record = study.readDocument(contents, folder + "/" + stem + ".study");
        study.registerStudy(record);
        study.commit();
        return study.number();
    } catch (const Exception& failure) {
        trace(std::string("study files ") + filePattern + " not imported: " + failure.message());
        throw;
    }
}
