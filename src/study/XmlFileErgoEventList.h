#pragma once
// The events of a study kept in its event file (".events"), an XML document
// exchanged with other workstations:
//
//   <ergoEventList count="2">
//       <event index="0" position="180" duration="0" description="Etapa 1" showReport="1"/>
//       ...
//
// the root with the number of events only, one "event" per event in list
// order with its attributes in that order: "index" its position in the list
// when written, "position" and "duration" in seconds as C's "%g" writes them
// (six significant digits), "showReport" 1 or 0. No declaration; Windows-1252.
//
// Loading takes count events with their initial values, then fills the one
// each "event" element's index names, a later element winning. A file that
// does not parse, as one cut short by a crash or a full disk, gives the
// events it holds whole before the damage, the list ending with the last of
// them. Whatever loading cannot take whole (a file that does not parse, a
// count above maxCount, elements of other names or with an index outside the
// count or repeated, attributes missing or not numbers) is traced, and the
// file is kept aside before it is first written over (see TracedXmlFile).
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "study/ErgoEvent.h"
#include "study/ErgoEventList.h"
#include "study/TracedXmlFile.h"
#include "trace/TrazaClock.h"

class TXmlFileErgoEventList final : public TErgoEventList {
public:
    static constexpr int openMode = 0;     // loads the file
    static constexpr int createMode = 1;   // writes the empty list over the file at once
    static constexpr int inspectMode = 2;  // loads the file and never writes it, damaged or not
    // A count above this is cut to it: no study holds that many events, and
    // a damaged count must not make the list allocate without end.
    static constexpr int maxCount = 100'000;

    // Any other mode neither loads nor writes. The signal is not owned; the
    // clock names the copy of a damaged file.
    TXmlFileErgoEventList(TSignal* signal, const char* path, int mode,
                          std::shared_ptr<const TrazaClock> clock = std::make_shared<SystemTrazaClock>());
    // Saves the list (a study's close relies on it), tracing a failure,
    // unless the file holds it already or the list was opened for inspection.
    ~TXmlFileErgoEventList() override;

    int getCount() const override { return static_cast<int>(events_.size()); }
    TErgoEvent* getEvent(int i) const override;
    TErgoEvent* addEvent() override;
    void deleteEvent(int i) override;
    // False when the file could not be written whole (traced; the file keeps
    // what it held).
    bool save() override;
    // The file holds the list as it is (as loaded or last saved), so a
    // save would write nothing new.
    bool isSaved() const;
    // Loading took the whole file (a missing file loads whole, as no event).
    bool loadedWhole() const { return file_.loadedWhole(); }
    const std::string& getPath() const { return file_.path(); }
    // See TracedXmlFile::keepDamagedOriginal; not for a list opened for inspection.
    std::string keepDamagedOriginal() { return file_.keepDamagedOriginal(); }
    // Every later save's outcome goes to failure (see TracedXmlFile).
    void reportSaveFailuresTo(SaveFailure* failure) { file_.reportSaveFailuresTo(failure); }

private:
    void load();
    void build(tinyxml2::XMLDocument& document) const;
    void readEvent(const tinyxml2::XMLElement& element, std::vector<bool>& filled, int& leftOut, int& irregular);

    TSignal* signal_;
    TracedXmlFile file_;
    std::vector<std::unique_ptr<TErgoEvent>> events_;
};
