#pragma once
// An XML file of the study library (a study's event and report files, the
// default report options), read and written through platform/XmlFile.h with
// every problem traced under the file's kind and path. A file that loading
// could not take whole is kept aside before it is first written over (see
// trace/DamagedOriginal.h), so no save ever loses what it held.

#include <memory>
#include <optional>
#include <string>

#include <tinyxml2.h>

#include "platform/XmlFile.h"
#include "study/SaveFailure.h"
#include "trace/DamagedOriginal.h"
#include "trace/TrazaClock.h"

class TracedXmlFile {
public:
    // kind names the file in the trace ("event file"); the clock names the
    // copy of a damaged file.
    TracedXmlFile(std::string kind, std::string path, std::shared_ptr<const TrazaClock> clock);

    const std::string& path() const { return path_; }

    // Reads the file into the document and answers its root element; null when
    // there is none: the file is missing, unreadable, empty, no XML document
    // or a document without an element. Each of these but a missing file is
    // traced, and a file with bytes that do not parse is kept aside before it
    // is first written over.
    tinyxml2::XMLElement* load(tinyxml2::XMLDocument& document);
    // What the last load found.
    XmlFileState loadState() const { return lastLoad_.state; }
    // The bytes the last load read: empty for a missing or unreadable file.
    const std::string& loadedBytes() const { return lastLoad_.bytes; }
    // The last load found a file of length 0.
    bool wasEmpty() const { return lastLoad_.state == XmlFileState::DoesNotParse && lastLoad_.bytes.empty(); }

    // Loading took the whole file: it was missing, or there, read and parsed
    // with nothing left out.
    bool loadedWhole() const { return lastLoad_.state != XmlFileState::Unreadable && !damagedOriginal_.isRemembered(); }

    // From now on every save writes nothing and answers false (traced): a
    // file opened for inspection stays as it is, damaged or not.
    void keepReadOnly() { readOnly_ = true; }
    bool isReadOnly() const { return readOnly_; }

    // Keeps a damaged original aside now rather than at the first save, so
    // the user can be told where it is; answers the copy's path, empty when
    // loading left nothing out. Throws as DamagedOriginal::keepAside. Not
    // for a file kept read-only, which nothing may add to the folder of.
    std::string keepDamagedOriginal() { return damagedOriginal_.keepAside(path_); }

    // Traces something loading found irregular in the file.
    void note(const std::string& problem) const;
    // Loading had to leave out part of what the file holds: traced, and the
    // file is kept aside before it is first written over.
    void leftOut(const std::string& problem);

    // Keeps a damaged original aside, then writes the document over the file;
    // false when either could not be done (traced; the file stays as it was).
    // A file that was there but could not be read when loaded is never
    // written over: with no bytes to keep aside, all it holds would be lost.
    // Every save's outcome goes to the failure given last (none at first).
    bool save(const tinyxml2::XMLDocument& document);
    void reportSaveFailuresTo(SaveFailure* failure) { saveFailure_ = failure; }
    // The file holds exactly this document, as the last save that worked
    // wrote it or, before any, as the load found it.
    bool holds(const tinyxml2::XMLDocument& document) const;

private:
    std::string kind_;
    std::string path_;
    DamagedOriginal damagedOriginal_;
    XmlFileLoad lastLoad_;
    SaveFailure* saveFailure_ = nullptr;
    bool readOnly_ = false;
    std::optional<std::string> fileBytes_;  // what the file holds, when known whole
};
