#pragma once
// The classes of one study, held in memory and kept in the study's class file
// (".class"). The file is read once, when the classification is opened, and
// written whole at every save: a new file renamed over the old one, so a
// failed save leaves the previous file as it was. The close saves a new file,
// and an opened one only when something changed since it was opened or last
// saved (a class created, deleted or merged away, or any class changed, see
// TBeatClass::isChanged): looking at a study never rewrites its file.
//
// Class file, little-endian, no header: one record per class, the discarded
// class (-1) first, then the unclassified class (0), then the others in
// ascending code order. With L the signal's leads, m the template length
// (TBeatClass) and n the member count, a record takes 92 + 4n + 8mL + 20L
// bytes (52,352 + 4n for a study, L 13 and m 500):
//   int32 code
//   64 bytes label: zero-filled, zero-terminated; the type's file id "%N",
//     "%V", "%F", "%S" or "%P" (types 0..4), then "/" and the subtype in
//     Windows-1252 when the class has one; "%U" alone for an unlabelled class
//   int32 n, n × int32 member ids in member order
//   int32 m, L × m × float64 template sums (lead 0 first)
//   float64 RR sum, L × float64 lead sums, float64 RR-difference sum
//   L × 8 reserved bytes (zeros), L × int32 lead integer sums
//
// Reading a label: "%" then "N" 0, "V" 1, "F" 2, "S" 3, any other character
// 4 ("%P" and "%U" both read as 4), the text after the first "/" being the
// subtype (registered with addSubtypeLabel); any text not starting with "%"
// is a plain name of older files: "Normal" 0, "Ventricular" 1, "Supra
// ventricular" 3 (ignoring case), anything else 4, no subtype. The label is
// then rebuilt from the running system's display labels.
//
// Loading never refuses a damaged file: every record is checked (counts and
// template length against the bytes left and the classification, the
// label's terminator and subtype, codes below -1 and repeated codes, member
// ids outside the beat list). A whole record that fails is skipped; member
// ids outside the beat list (a beat file cut by a crash) are dropped from
// their class, which is kept; a record cut short by the end of the file is
// kept when its code and member list were read whole, with every field read
// whole before the cut; loading stops where the records can no longer be
// told apart. Each problem is traced and listed in getLoadDamage. Reading
// the file writes nothing to the beats.
//
// What loading left out is only on disk, so the first save over a file that
// loaded with damage first keeps the bytes it held beside it (see
// trace/DamagedOriginal.h); until something changes, the damaged file stays
// as it is. One thread at a time, any thread.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "classification/classes/BeatClass.h"
#include "classification/classes/BeatClassification.h"
#include "trace/DamagedOriginal.h"
#include "trace/TrazaClock.h"

class TRawFileBeatClassification final : public TBeatClassification {
public:
    static constexpr int openMode = 0;    // reads an existing file
    static constexpr int createMode = 1;  // creates the file, emptying one that exists

    // Throws Exception "invalid open mode" for another mode (before any file
    // is touched), "error opening file" when mode 0 cannot open the file for
    // reading and writing or cannot read it, "error creating file" when mode
    // 1 cannot create it; besides the TBeatClassification constructor's text.
    // Neither the signal nor the beat list is owned. The clock names the copy
    // of a damaged file.
    TRawFileBeatClassification(TSignal* signal, TBeatList* beatList, const char* path, int mode,
                               std::shared_ptr<const TrazaClock> clock = std::make_shared<SystemTrazaClock>());
    // Saves when something changed, tracing a failure (the study's close
    // relies on this save), then deletes every class.
    ~TRawFileBeatClassification() override;

    // The bytes of one record.
    static long long recordSize(int memberCount, int templateLength, int leadCount);

    int getClassCount() override { return static_cast<int>(classes_.size()); }
    TBeatClass* getClass(int code) override;
    // Throws Exception "TRawFileBeatClassification::createClass : el código de
    // clase no es válido" for a code below 1 and "... : el código ya está en
    // uso" for a code that names a class.
    TBeatClass* createClass(int code) override;
    // Throws "TRawFileBeatClassification::createClass : no quedan códigos de
    // clase" once the highest code is the largest int.
    TBeatClass* createClass() override;
    void mergeClasses(int targetCode, int sourceCode) override;
    void deleteClass(int code) override;
    TBeatClass* firstClass() override;
    // Deleting or merging classes during a walk is safe: the walk goes on
    // from the code after the class it gave last.
    TBeatClass* nextClass() override;
    TBeatClass* getUnclassifiedClass() override { return &unclassified_; }
    TBeatClass* getDiscardedClass() override { return &discarded_; }
    // Writes the whole file anew; throws the Exception of writeFileAtomically
    // ("No se pudo guardar el archivo '<path>': <reason>") when it could not,
    // or of keepDamagedCopy when the damaged file it would replace could not
    // be kept, the previous file then being left as it was.
    void save() override;

    // Every class as it is now, to be brought back whole by restore when an
    // edit made after it cannot be kept.
    class Snapshot;
    Snapshot snapshot() const;
    // The classes become those of the snapshot, their changed marks too;
    // pointers to classes given out since it was taken are no longer valid.
    void restore(Snapshot snapshot);

    const std::string& getPath() const { return path_; }
    // A class was created, deleted, merged away or changed since the file
    // was opened or last saved.
    bool hasChanges() const;
    // One text per problem that loading found in the file; empty for a sound file.
    const std::vector<std::string>& getLoadDamage() const { return loadDamage_; }

private:
    class RecordReader;

    void load(std::string_view bytes);
    // Reads one record; false when loading must stop. codesRead: the codes
    // of the records taken so far.
    bool readClass(RecordReader& in, int recordIndex, std::set<int>& codesRead);
    // Why a record with this code cannot be taken; empty when it can.
    static std::string checkCode(int code, const std::set<int>& codesRead);
    // Takes the ids the beat list cannot hold out of the list; how many there were.
    std::size_t dropIdsOutsideBeatList(std::vector<int>& ids) const;
    void forgetChanges();
    void writeClass(std::string& out, const TBeatClass& beatClass) const;
    void reportDamage(int recordIndex, std::size_t offset, const std::string& problem);

    std::string path_;
    std::map<int, std::unique_ptr<TBeatClass>> classes_;
    std::optional<int> walkFrom_;  // the lowest code the walk may give next; none once it ended
    TBeatClass unclassified_;
    TBeatClass discarded_;
    int highestCode_ = 0;
    // The bytes of the last save, kept for the next: the file is built whole
    // at every edit, and faulting in fresh memory of its size (42 MB for 800
    // classes) costs several times the building itself.
    std::string saveBytes_;
    std::vector<std::string> loadDamage_;
    // A change that no class records: the file created, a class created, deleted or merged away.
    bool changed_ = false;
    DamagedOriginal damagedOriginal_;
};

class TRawFileBeatClassification::Snapshot {
private:
    friend class TRawFileBeatClassification;
    Snapshot(std::map<int, TBeatClass> classes, TBeatClass unclassified, TBeatClass discarded, bool changed)
        : classes_(std::move(classes)),
          unclassified_(std::move(unclassified)),
          discarded_(std::move(discarded)),
          changed_(changed)
    {
    }

    std::map<int, TBeatClass> classes_;
    TBeatClass unclassified_;
    TBeatClass discarded_;
    bool changed_;
};
