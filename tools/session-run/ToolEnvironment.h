#pragma once
// What a run of session-run sets up around the database: its data folder
// and the notices the database would show in a box.

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "platform/Notifier.h"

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

}  // namespace sessionrun
