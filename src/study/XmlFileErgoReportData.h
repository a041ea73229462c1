#pragma once
// Report data kept in an XML file exchanged with other workstations: a
// study's report file (".report") and the default report options of the data
// folder ("DefaultReportOptions"):
//
//   <ergoReport>
//       <userData key="MAX_BPM">172</userData>
//       <option key="printCompleteEvent">true</option>
//       <option key="rhythmIndex"/>
//   </ergoReport>
//
// the user data, then the options set, each in byte order of its keys, the
// value as the element's text (none for the empty text). Built-in defaults
// are never written. No declaration; Windows-1252.
//
// Loading takes every "userData" and "option" element of the root that has a
// "key", a later one winning; anything else is skipped. What loading cannot
// take whole (a file that does not parse, skipped or repeated elements) is
// traced, and the file is kept aside before it is first written over (see
// TracedXmlFile). Main thread only.

#include <map>
#include <memory>
#include <string>

#include "study/ErgoReportData.h"
#include "study/TracedXmlFile.h"
#include "trace/TrazaClock.h"

class TXmlFileErgoReportData final : public TErgoReportData {
public:
    static constexpr int openMode = 0;     // loads the file
    static constexpr int createMode = 1;   // writes the file at once (as does any other mode but these)
    static constexpr int inspectMode = 2;  // loads the file and never writes it

    // With openMode, a file of length 0 is first written as a document with
    // only the root. Another mode writes the (empty) data over the file. The
    // clock names the copy of a damaged file.
    TXmlFileErgoReportData(const char* path, int mode,
                           std::shared_ptr<const TrazaClock> clock = std::make_shared<SystemTrazaClock>());
    // Does not write the file: changes reach it only through save.
    ~TXmlFileErgoReportData() override = default;

    bool hasUserData(const char* key) const override;
    const char* getUserData(const char* key) override;
    void setUserData(const char* key, const char* value) override;
    void removeUserData(const char* key) override;
    const char* getDefaultOption(const char* key) const override;
    const char* getOption(const char* key) const override;
    void setOption(const char* key, const char* value) override;
    // False when the file could not be written whole (traced; the file keeps
    // what it held).
    bool save() override;
    // Every later save's outcome goes to failure (see TracedXmlFile).
    void reportSaveFailuresTo(SaveFailure* failure) { file_.reportSaveFailuresTo(failure); }

    // Whether the file can be opened and has length 0.
    bool isFileEmpty() const;
    // Loading found the file there with bytes that are no XML document, so
    // every entry is missing; its original is kept aside at the first save.
    bool isFileUnparseable() const;

private:
    using Entries = std::map<std::string, std::string>;

    // The built-in defaults of the standard options.
    void setDefaults();
    void load();

    TracedXmlFile file_;
    Entries userData_;
    Entries options_;
    Entries defaults_;
};
