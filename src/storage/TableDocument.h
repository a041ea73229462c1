#pragma once
// One table document of the data folder ("PROTOCOLS", "COLORS", "STUDIES"...):
// read whole when the database starts, written whole by the save operations.
//
// What the user keeps here must survive every fault. A document that is there
// but cannot be read or parsed is never taken for an empty table that the next
// save would write over: its bytes are kept beside it at once
// ("<name>.damaged-yyyymmdd-hhmmss", a name no scan of the folder looks for),
// the table's diagnostic and the copy are traced, and the user is told; the
// database then goes on as for a missing document. A save that fails is
// traced with the table's diagnostic and raised, the old file left as it was.

#include <memory>
#include <string>
#include <string_view>

#include <tinyxml2.h>

#include "trace/TrazaClock.h"

class TableDocument {
public:
    enum class Load {
        Loaded,   // the document holds the file's root element
        Missing,  // there is no such file
        Damaged,  // the file could not be read or parsed, or holds no element; kept aside and told
    };

    // folder has no trailing "/"; the clock names the copy of a damaged file.
    TableDocument(const std::string& folder, std::string name,
                  std::shared_ptr<const TrazaClock> clock = std::make_shared<SystemTrazaClock>());

    const std::string& path() const { return path_; }
    bool exists() const;

    // Reads the file into the document. On Damaged, the diagnostic (the table's
    // own English text) and the reason are traced, the bytes kept aside and
    // notice (already translated), or a general one naming the file, shown
    // through the notifier. Throws Exception, after tracing, when the file is
    // there but cannot be read at all, or its bytes cannot be kept aside:
    // nothing may be written over it then.
    Load load(tinyxml2::XMLDocument& document, const std::string& diagnostic, const std::string& notice = {});

    // Writes the document over the file. A failure traces the diagnostic with
    // the reason and throws the write's Exception; the file stays as it was.
    void save(const tinyxml2::XMLDocument& document, const std::string& diagnostic) const;
    // Writes a built-in document's text, given as UTF-8, as Windows-1252 bytes
    // (the characters it holds all have one). Throws Exception on failure.
    void writeBuiltIn(std::string_view text) const;

    // Starts a document with its root element called name, carrying
    // "version" "1" before anything else, and answers the root.
    static tinyxml2::XMLElement* newRoot(tinyxml2::XMLDocument& document, const char* name);

private:
    std::string path_;
    std::shared_ptr<const TrazaClock> clock_;
};
