#pragma once
// Studies leaving and entering the data folder: ZIP archives that hold the
// study files of some studies and name them in the archive comment, and the
// loose study files of one recording copied in from another folder.
//
// Every imported study gets a new number, free in both lists and on disk:
// its files take it in their names, its document and its signal file's
// header are rewritten with it, and its patient is added under it. A study
// is imported whole or not at all: on any failure its files, its patient and
// its study record are taken back (both lists saved again) and the error is
// raised, while the studies imported before it stay. Archives may come from
// anywhere: only the exact entry names of the studies the comment lists are
// read, each into a file named here, and each kind of file is bounded. No
// import starts that would leave the data folder's disk without the room a
// stress test needs to be recorded.
// Main thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/StringList.h"

class StudyPatientLists;
class StudyStore;
class ZipReader;

class StudyArchive {
public:
    // The bytes that can still be written on the disk that holds a folder;
    // throws Exception when that cannot be told.
    using FreeDiskBytes = std::function<std::uint64_t(const std::string& folder)>;
    // The file system's own count, as an unprivileged user may fill it.
    static std::uint64_t freeBytesOnDisk(const std::string& folder);

    // The store and the lists are the database's; both outlive this object.
    // An empty freeDiskBytes counts with freeBytesOnDisk.
    StudyArchive(std::string dataFolder, StudyStore& store, StudyPatientLists& lists, FreeDiskBytes freeDiskBytes = {});

    // Writes the archive of the studies (decimal texts) at the path: for each
    // study its existing files "%08d" + ".study", ".ecg", ".beats", ".class",
    // ".averages", ".events", ".report" in that order, and the comment
    // "[ergoArchive]\n", then "\nStudyID=" and the text per study, then
    // "\n \n". Throws Exception, leaving nothing new and any file at the path
    // as it was, when the path lies in the data folder (where the archive
    // could take the place of a study's file), there is no study, a text is
    // no study number or is there twice, a study
    // lacks its document or its signal, the comment would be too long for a
    // ZIP archive, or the archive cannot be written.
    void exportArchive(const StringList& studyIds, const char* archivePath);

    // Imports the studies the archive's comment lists, in order, while its
    // section "ergoArchive" has lines beginning "StudyID="; answers the new
    // number of the last one. Throws Exception with "El archivo no es
    // válido." (translated) when the comment names no study, or one by a
    // text that is no study number (after importing those before it), and
    // Exception when the archive cannot be read or a study cannot be imported.
    // Imports nothing, and throws Exception with a translated text, when the
    // comment names one study twice, or when the files of its studies would
    // inflate to more than the data folder's disk can take while keeping
    // its reserve for recordings free.
    int importArchive(const char* archivePath);
    int importArchive(ZipReader& archive);

    // The pattern is a folder and a recording's name followed by ".*"; the
    // name is taken literally, wildcard characters included. Copies every
    // regular file of the folder named the recording's name, a "." and one of
    // the seven study file extensions (in any case) under one new number
    // followed by that extension, and imports the study that the recording's
    // ".study" holds; other files are
    // left where they are. Answers the new study's number. Throws Exception, with nothing copied
    // left behind, when no study file matches, two files have the same
    // extension, they would leave the disk less than its reserve, a copy
    // fails, the ".study" is missing or does not load whole, or the study
    // cannot be imported.
    int importStudyFiles(const char* filePattern);

private:
    int importArchiveStudy(ZipReader& archive, int oldNumber, const std::string& transientFolder);
    // Throws Exception with a translated text when writing that many bytes
    // would leave the data folder's disk less than the reserve.
    void ensureRoomFor(std::uint64_t bytes) const;

    std::string dataFolder_;
    StudyStore& store_;
    StudyPatientLists& lists_;
    FreeDiskBytes freeDiskBytes_;
};
