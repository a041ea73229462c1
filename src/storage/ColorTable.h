#pragma once
// The named colour groups the ECG displays are drawn with, kept in the
// document "COLORS" of the data folder: read whole at start, changed in
// memory by the colour dialog, written whole by saveColorTable.
//
// The dialog renames a group in place, by changing the name of the group
// getColorGroup gave it. Every operation therefore files the groups under
// their current names before it looks one up, walks or saves them; a renamed
// group that takes the name of another one replaces it, as a copy does.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "storage/TableDocument.h"
#include "study/ErgoRecords.h"
#include "trace/TrazaClock.h"

class ColorTable {
public:
    // dataFolder has no trailing "/"; the clock names the copy of a damaged file.
    // Nothing is read until readColorTable.
    explicit ColorTable(std::string dataFolder,
                        std::shared_ptr<const TrazaClock> clock = std::make_shared<SystemTrazaClock>());

    // Replaces the groups with those of "COLORS", written first from the
    // built-in groups when it is missing. A document that cannot be parsed is
    // kept aside, traced and told, and the built-in groups take its place in
    // the file and in memory. Throws Exception when "COLORS" is there but
    // cannot be read, or the built-in document cannot be written.
    void readColorTable();
    // Writes the built-in groups over "COLORS". Throws Exception on failure.
    void writeDefaultColorTable() const;

    // Fills group from a "colorGroup" element: its name, selected and the
    // entries of its four lists. An entry without a value removes that name;
    // one without a usable name is skipped.
    static void readColorGroup(const tinyxml2::XMLElement* element, Ergo::EcgColorData& group);
    // Appends to element one child per named entry of group's lists.
    static void writeColorGroup(tinyxml2::XMLElement* element, const Ergo::EcgColorData& group);

    // The group with exactly that name, kept by the table until it is deleted
    // or replaced; null when there is none.
    Ergo::EcgColorData* getColorGroup(const char* name);
    // Copies the source group under newName, replacing a group of that name;
    // nothing when there is no such source. True in every case; nothing is written.
    bool copyColorGroup(const char* sourceName, const char* newName);
    // True in every case; nothing is written.
    bool deleteColorGroup(const char* name);
    // Writes every group to "COLORS" with selected "0". A failure is traced and
    // its Exception raised; the file and the groups stay as they were.
    void saveColorTable();
    // Every group at once: the table then holds copies of groups, a name given
    // twice keeping its last group; nothing is written until saveColorTable.
    // Pointers getColorGroup gave before are no longer valid.
    void replaceColorGroups(const std::vector<Ergo::EcgColorData>& groups);

    // The group names in byte order; null at the end. The walk goes on from
    // the last name it gave, so groups deleted or added meanwhile are no trouble.
    // The answer stays valid until the next step.
    const char* getFirstColorGroupName();
    const char* getNextColorGroupName();

private:
    using Groups = std::map<std::string, std::unique_ptr<Ergo::EcgColorData>>;

    // Files the groups renamed in place under their new names.
    void fileUnderCurrentNames();
    void readGroups(const tinyxml2::XMLDocument& document);
    // Files group under its name, replacing a group of that name.
    void store(std::unique_ptr<Ergo::EcgColorData> group);

    TableDocument file_;
    Groups groups_;
    // The walk's position: past walkName_, or at the start.
    bool walkAtStart_ = true;
    std::string walkName_;
};
