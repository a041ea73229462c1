#pragma once
// The exercise protocols the operator can choose, by name, mirrored in the
// document "PROTOCOLS" of the data folder. The protocol editor lists, reads,
// saves and deletes them; a new test takes a copy of the chosen one. The
// protocol element written and read here is also the one a study document
// keeps its own protocol in.
//
// The table lives in memory from readProtocolTable on (the database's
// construction calls it) and reaches the file only through the saves. A save
// that fails is raised and leaves the table as it was, so what the user sees
// is what the file holds.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <tinyxml2.h>

#include "storage/TableDocument.h"
#include "study/ErgoProtocol.h"
#include "trace/TrazaClock.h"

class ProtocolTable {
public:
    // dataFolder has no trailing "/"; the clock names the copy of a damaged "PROTOCOLS".
    explicit ProtocolTable(std::string dataFolder,
                           std::shared_ptr<const TrazaClock> clock = std::make_shared<SystemTrazaClock>());

    // Fills element with the protocol: "type", "mode", an "autoPrint" child,
    // "name", "stageCount", then one "stage" child per stage with its targets
    // in their stored units.
    static void writeProtocol(tinyxml2::XMLElement* element, const TErgoProtocol& protocol);
    // Reads element into protocol: a type or mode text it does not know keeps
    // the protocol's own; the stages are replaced by those of the element.
    static void readProtocol(const tinyxml2::XMLElement* element, TErgoProtocol& protocol);

    // Loads "PROTOCOLS" into the table. A missing document, or one that does
    // not parse (kept aside and told first), is replaced by the built-in
    // protocols, which are then read. Throws Exception when the file is there
    // but cannot be read at all.
    void readProtocolTable();
    // Writes the whole table over "PROTOCOLS"; a failure is traced and its Exception raised.
    void saveProtocolTable() const;
    // Writes the built-in protocols over "PROTOCOLS"; throws Exception on failure.
    void writeDefaultProtocolTable() const;

    // A null name is the empty one.
    // Copies the named protocol into out; false, out untouched, when there is none.
    bool getProtocol(const char* name, TErgoProtocol& out) const;
    // Stores a copy under the name, named so, and saves the table.
    void saveProtocol(const char* name, const TErgoProtocol& protocol);
    // Removes the named protocol, when there is one, and saves the table.
    void deleteProtocol(const char* name);

    // The names of the protocols of one type, in byte order of the names;
    // null at the end. A name stays valid while its protocol is in the table.
    // Deleting or adding protocols between two steps is safe: the walk goes on
    // from the name after the last one it gave.
    const char* getFirstProtocolName(int protocolType);
    const char* getNextProtocolName(int protocolType);

private:
    // A copy of the named protocol; none when the table has no such name.
    std::optional<TErgoProtocol> entryOf(const std::string& name) const;
    // Saves the table; when that fails, puts the named entry back as it was
    // (previous, or no entry) and raises the failure.
    void saveOrRestore(const std::string& name, const std::optional<TErgoProtocol>& previous);

    TableDocument file_;
    std::map<std::string, TErgoProtocol> protocols_;
    // The walk goes on after this name; from the first name when there is none.
    std::optional<std::string> walkedPast_;
};
