#pragma once
// The names and the folder of the report files the pane writes. A name made
// from patient data is always one file name: no patient's name can lead a
// report into another folder, and none is ever read by a shell.

#include <ctime>
#include <initializer_list>
#include <string>
#include <string_view>

class LocalClock;

namespace reportfiles {

// The text as one file name: "/", "\" and control characters become "_", and it is cut to 200 bytes at a
// character boundary; accents and every other character stay.
std::string safeFileName(std::string_view text);

// The parts that are not empty, one blank between each two: a patient without a surname or a name gives no
// name that starts with a blank.
std::string joinedName(std::initializer_list<std::string_view> parts);

// "<study number> <surname> <name>.pdf" of the parts there are, made safe.
std::string mailFileName(int studyNumber, const std::string& surname, const std::string& name);

// "Ulvetta/TempMail" in the common application-data folder; empty when that folder is not known.
std::string mailFolder();
// Where the save dialog opens: the user's documents folder, or the home folder where there is none; never the
// program's working folder, where a user would not look for the report again.
std::string savingFolder();
// Makes the folder when it is missing; false when it is not there afterwards (a file in its place included).
bool makeFolder(const std::string& folder);

// The local clock's today at 00:00, in seconds since 1970.
std::time_t todaysMidnight(const LocalClock& clock);
// Deletes every file directly in folder whose name ends in ".pdf" (any case) and that was last written before
// midnight. A link is removed, never what it points to; subfolders and files that resist stay.
void deleteReportsBefore(const std::string& folder, std::time_t midnight);

}  // namespace reportfiles
