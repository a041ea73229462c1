#pragma once
// What a run of session-run sets up around the database: its data folder,
// the notices the database would show in a box, and the database itself.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "platform/Exception.h"
#include "platform/Notifier.h"
#include "storage/VclErgoDatabase.h"

namespace sessionrun {

// The run's data and settings live in the folder alone.
inline void useApplicationDataFolder(const std::string& folder)
{
    ::setenv("OSTRELINE_COMMON_APPDATA", folder.c_str(), 1);
    ::setenv("OSTRELINE_REGISTRY", (std::filesystem::path(folder) / "registry.ini").c_str(), 1);
}

// Messages the database would show in a box go to err, answered safely,
// while this lives; the notifier before it comes back afterwards.
class NotifierToStream {
public:
    explicit NotifierToStream(std::ostream& err)
        : previous_(notifier()), notifier_([&err](const std::string& text) { err << "session-run: " << text << "\n"; })
    {
        setNotifier(&notifier_);
    }
    ~NotifierToStream() { setNotifier(&previous_); }
    NotifierToStream(const NotifierToStream&) = delete;
    NotifierToStream& operator=(const NotifierToStream&) = delete;

private:
    Notifier& previous_;
    HeadlessNotifier notifier_;
};

// The data folder's database; null, the reason written to err, when it
// cannot be opened (another copy of the program holds the folder, a table
// cannot be read): nothing can be run or shown then.
inline std::unique_ptr<TVclErgoDatabase> openDatabase(std::ostream& err)
{
    try {
        return std::make_unique<TVclErgoDatabase>();
    } catch (const Exception& refused) {
        err << "session-run: " << refused.message() << "\n";
        return nullptr;
    }
}

}  // namespace sessionrun
