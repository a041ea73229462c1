/*
 * Turns the command line into one of three actions and an exit status. Showing a study checks the
 * folder and its study list before the database is opened, then prints from an inspected study.
 * Failures inside that step travel as Exception up to showStudy, which writes them on err and
 * returns 1; a command line that cannot be parsed, or a database that does not open, gives 2.
 */
#include "session-run/SessionTool.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/Notifier.h"
#include "session-run/CommandLine.h"
#include "session-run/StudyTables.h"
#include "session-run/TestRun.h"
#include "session-run/ToolEnvironment.h"
#include "storage/VclErgoDatabase.h"
#include "study/ErgoRecords.h"
#include "study/ErgoStudy.h"
#include "study/XmlFileErgoEventList.h"

namespace sessionrun {

namespace {

// The largest number of the study list; 0 for none.
int largestStudyNumber(TVclErgoDatabase& database)
{
    int largest = 0;
    Ergo::StudyData study;
    // Goes through the whole list, so the studies may come in any order of number.
    for (bool found = database.getFirstStudy(study); found; found = database.getNextStudy(study))
        largest = std::max(largest, study.id);
    return largest;
}

void showOpenStudy(const CommandLine& line, TVclErgoDatabase& database, std::ostream& out, std::ostream& err)
{
    // The list is walked even when a number was given, as value_or evaluates its argument first.
    // An empty list yields 0, which stands for no study.
    const int number = line.showStudy.value_or(largestStudyNumber(database));
    if (number == 0) throw Exception("no study in " + database.getDataFolder());
    TErgoStudy* study = database.inspectStudy(number);
    if (study == nullptr)
        throw Exception("study " + std::to_string(number) + " is not in the study list of " + database.getDataFolder());
    // Only the XML list can tell whether it was read whole; with another kind, or none, the
    // warning is left out. A damaged file does not stop the study from being printed.
    const auto* events = dynamic_cast<const TXmlFileErgoEventList*>(study->getEventList());
    if (events != nullptr && !events->loadedWhole())
        err << "session-run: the event file " << events->getPath()
            << " is damaged: EVENTS counts only the events it could read\n";
    // Without a run outcome the setting is labelled st_setting and no END= is printed.
    printStudy(out, *study, database.getDataFolder(), stCalculationName(database.readConfig("process/STCalc")));
    if (!line.beatsOutPath.empty()) {
        // The table is complete in memory before the file is touched, so an error while making it
        // leaves an earlier file as it was.
        std::ostringstream beats;
        printBeats(beats, *study);
        writeFileAtomically(line.beatsOutPath, beats.str());
    }
    // Left open: the database releases it when it goes, and an inspected study writes nothing.
}

}  // namespace

int showStudy(const CommandLine& line, std::ostream& out, std::ostream& err)
{
    // With an error code the two checks do not throw: a path that cannot be examined counts as
    // missing and gets its message.
    std::error_code unreadable;
    if (!std::filesystem::is_directory(line.dataFolder, unreadable)) {
        err << "session-run: no such folder: " << line.dataFolder << "\n";
        return 1;
    }
    useApplicationDataFolder(line.dataFolder);
    // Nothing is built where there is no study list: what is looked at is never written.
    const std::string studyList = TVclErgoDatabase::dataFolderPath() + "/STUDIES";
    if (!std::filesystem::is_regular_file(studyList, unreadable)) {
        err << "session-run: no study list in " << line.dataFolder << " (" << studyList << ")\n";
        return 1;
    }
    // Built before the database and therefore destroyed after it, so it is still there while the
    // database closes.
    NotifierToStream notices(err);
    const std::unique_ptr<TVclErgoDatabase> database = openDatabase(err);
    if (!database) return 2;
    try {
        showOpenStudy(line, *database, out, err);
    } catch (const Exception& failure) {
        err << "session-run: " << failure.message() << "\n";
        return 1;
    }
    return 0;
}

int runSessionTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                   const RunHooks& hooks)
{
    CommandLine line;
    try {
        line = parseCommandLine(arguments);
    } catch (const Exception& wrong) {
        // No prefix is added here, since the parser's texts already begin with "session-run: ".
        err << wrong.message() << "\n(session-run --help gives the options)\n";
        return 2;
    }
    switch (line.mode) {
        case Mode::Help:
            out << usageText();
            return 0;
        case Mode::Show:
            return showStudy(line, out, err);
        case Mode::Run:
            break;
    }
    return runTest(line, out, err, hooks);
}

}  // namespace sessionrun
