/*
 * Runs one stored recording through beat detection and classification and scores the outcome
 * against its reference annotations. classifyRecord drives it: the live run fills a
 * StoredBeatList, the classification sorts those beats into classes, and the detected beats are
 * then paired with the reference beats that have an AAMI class. The pairs are counted twice, once
 * per reference beat and once per detection, because sensitivity and positive predictivity have
 * different denominators. The evaluation window can be completed only after the live run, since
 * its end depends on how much was processed. The += operators pool the counts of several records.
 */
#include "classify-eval/RecordClassification.h"

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <utility>

#include "classification/classes/BeatClass.h"
#include "classification/classes/RawFileBeatClassification.h"
#include "classification/clustering/PostTestClassification.h"
#include "platform/Exception.h"
#include "qrs-eval/StoredRecording.h"
#include "signal/beats/Beat.h"
#include "signal/beats/BeatList.h"
#include "wfdb/AnnotationFile.h"

namespace classifyeval {

namespace {

namespace fs = std::filesystem;

// Indexed by basic type. classifyRecord compares with the same numbers, 1 for ventricular and 3
// for supraventricular, so the order here must match them.
constexpr const char* kTypeLabels[TBeatClassification::basicTypeCount] = {"Normal", "Ventricular", "Fusion",
                                                                          "Supraventricular", "Other"};

// The display labels are process-wide and can be set only once.
void installTypeLabels()
{
    for (int type = 0; type < TBeatClassification::basicTypeCount; ++type) {
        try {
            // Called only to see whether it throws, which is taken to mean that this label is not
            // set yet. Checking type by type lets classifyRecord run repeatedly in one process
            // without setting a label twice.
            TBeatClassification::getBasicTypeLabel(type);
        } catch (const Exception&) {
            TBeatClassification::setBasicTypeLabel(type, kTypeLabels[type]);
        }
    }
}

// The beats as a study's beat file holds them: every beat goes through its
// packed record, so the classification reads the stored (millisecond) times.
class StoredBeatList final : public TBeatList {
public:
    // The record size is fixed here from the channel count, and pack and unpack use the signal's
    // count again later. The signal must therefore outlive the list and keep its number of
    // channels.
    explicit StoredBeatList(TSignal* signal)
        : signal_(signal), recordSize_(TBeat::recordSize(signal->getChannelCount()))
    {
    }

    TSignal* getSignal() const override { return signal_; }
    int getCount() const override { return static_cast<int>(records_.size() / recordSize_); }
    bool getBeat(int index, TBeat& out) const override
    {
        if (index < 0 || index >= getCount()) return false;
        out.unpack(records_.data() + offset(index), signal_->getChannelCount());
        // The beat takes its index as its id. rewriteClassId depends on this, since updateBeat
        // finds the record to overwrite by the id.
        out.setSource(index, signal_);
        return true;
    }
    int addBeat(const TBeat& beat) override
    {
        // Taken before the buffer grows, because getCount is derived from the buffer's size. With
        // three beats stored the new one gets index 3 and starts at byte 3 x recordSize_.
        const int index = getCount();
        records_.resize(records_.size() + recordSize_);
        beat.pack(records_.data() + offset(index), signal_->getChannelCount());
        return index;
    }
    void updateBeat(const TBeat& beat) override
    {
        // A beat whose id lies outside the list is ignored without any report.
        if (beat.getId() >= 0 && beat.getId() < getCount())
            beat.pack(records_.data() + offset(beat.getId()), signal_->getChannelCount());
    }
    // Discarding only marks the stored beat, with class -1 and not valid; its record stays, so the
    // ids of the other beats do not shift. Restoring makes it valid again in class 0 and does not
    // bring back the class it had before.
    void discardBeat(int index) override { rewriteClassId(index, -1); }
    void restoreBeat(int index) override { rewriteClassId(index, 0); }

private:
    std::size_t offset(int index) const { return static_cast<std::size_t>(index) * recordSize_; }
    void rewriteClassId(int index, int classId)
    {
        TBeat beat;
        if (!getBeat(index, beat)) return;
        beat.setClassId(classId);
        beat.setValid(classId >= 0);
        updateBeat(beat);
    }

    // Not owned; in classifyRecord the recording holds it and is declared before the list.
    TSignal* signal_;
    std::size_t recordSize_;
    std::vector<unsigned char> records_;
};

// A class file of its own for every record classified in this process.
std::string classFilePath(const std::string& name)
{
    // The process id keeps parallel runs apart, and the atomic counter separates calls within one
    // process, even for the same record name or from several threads.
    static std::atomic<int> serial{0};
    return (fs::temp_directory_path() /
            ("classify-eval-" + std::to_string(getpid()) + "-" + std::to_string(serial++) + "-" + name + ".class"))
        .string();
}

// The reference beats that have an AAMI class, with it.
struct Reference {
    // beatSec and beatClass run in parallel: entry i of both describes the same beat, with its
    // time in seconds.
    std::vector<double> beatSec;
    std::vector<Aami> beatClass;
    qrseval::EvaluationWindow window;
};

Reference readReference(const std::string& annotationPath, double rate, double recordEndSec)
{
    qrseval::ReferenceBeats annotated = qrseval::readReferenceBeats(annotationPath, rate, recordEndSec);
    Reference reference;
    reference.window = std::move(annotated.window);
    for (std::size_t i = 0; i < annotated.beatSec.size(); ++i) {
        // An annotation without an AAMI class is dropped here, so it counts as a reference beat
        // neither for detection nor for the classes.
        if (const auto aami = aamiClassOf(annotated.beatCode[i])) {
            reference.beatSec.push_back(annotated.beatSec[i]);
            reference.beatClass.push_back(*aami);
        }
    }
    return reference;
}

}  // namespace

char aamiLetter(Aami aami)
{
    // In the numeric order of the enum, which also indexes pairedByAami.
    static constexpr char letters[kAamiCount] = {'N', 'S', 'V', 'F', 'Q'};
    return letters[static_cast<int>(aami)];
}

// Groups by AAMI class rather than by the shape of the beat: bundle branch block and the atrial,
// nodal and supraventricular escapes count as N, while a ventricular escape counts as V. Any code
// not listed yields no class, and readReference then leaves the beat out.
std::optional<Aami> aamiClassOf(int annotationCode)
{
    switch (annotationCode) {
        case wfdb::kNormal:
        case wfdb::kLeftBundleBranch:
        case wfdb::kRightBundleBranch:
        case wfdb::kBundleBranchBlock:
        case wfdb::kAtrialEscape:
        case wfdb::kNodalEscape:
        case wfdb::kSupraventricularEscape:
            return Aami::N;
        case wfdb::kAtrialPremature:
        case wfdb::kAberratedAtrial:
        case wfdb::kNodalPremature:
        case wfdb::kSupraventricularPremature:
            return Aami::S;
        case wfdb::kPrematureVentricular:
        case wfdb::kVentricularEscape:
        case wfdb::kROnT:
            return Aami::V;
        case wfdb::kFusion:
            return Aami::F;
        case wfdb::kPaced:
        case wfdb::kPacedFusion:
        case wfdb::kUnclassifiable:
        case wfdb::kLearning:
            return Aami::Q;
        default:
            return std::nullopt;
    }
}

// The share of reference beats of this type whose detection got the matching label; a beat that
// was never detected lowers it too.
double LabelCounts::sensitivity() const
{
    return qrseval::percent(foundBeats, referenceBeats);
}

// The share of labelled detections that were right. rightBeats is counted over detections and
// foundBeats over reference beats, so near the window's edges the two can differ.
double LabelCounts::positivePredictivity() const
{
    return qrseval::percent(rightBeats, labelledBeats);
}

// Adds counts, not percentages, so a record weighs by its beats: 9 of 10 and 10 of 90 pool to 19
// of 100, not to the mean of 90 % and 11 %.
LabelCounts& LabelCounts::operator+=(const LabelCounts& other)
{
    referenceBeats += other.referenceBeats;
    foundBeats += other.foundBeats;
    labelledBeats += other.labelledBeats;
    rightBeats += other.rightBeats;
    return *this;
}

long long ClassRow::paired() const
{
    long long sum = 0;
    for (long long count : pairedByAami)
        sum += count;
    return sum;
}

std::optional<Aami> ClassRow::majority() const
{
    std::optional<Aami> best;
    long long bestCount = 0;
    for (int a = 0; a < kAamiCount; ++a) {
        // The strict comparison gives a tie to the lower enum value, so counts of 3, 0, 3, 0, 0
        // yield N. With no paired beats nothing exceeds zero and the result stays empty.
        if (pairedByAami[static_cast<std::size_t>(a)] > bestCount) {
            bestCount = pairedByAami[static_cast<std::size_t>(a)];
            best = static_cast<Aami>(a);
        }
    }
    return best;
}

// How far the classes keep the AAMI classes apart. Two classes with paired counts 8 N + 2 V and 5
// V have majorities 8 and 5, so 13 of 15 beats, about 87 %.
double RecordFigures::purity() const
{
    return qrseval::percent(majorityInClasses, pairedInClasses);
}

// The name and the class rows of the left side stay as they are; purity needs only the two sums.
RecordFigures& RecordFigures::operator+=(const RecordFigures& other)
{
    detection += other.detection;
    ventricular += other.ventricular;
    supraventricular += other.supraventricular;
    classes += other.classes;
    pairedInClasses += other.pairedInClasses;
    majorityInClasses += other.majorityInClasses;
    return *this;
}

RecordFigures classifyRecord(const std::string& recordPath, const EvaluationOptions& options)
{
    installTypeLabels();
    const wfdb::Record record = wfdb::readRecord(recordPath);
    const double rate = record.header.samplingFrequencyHz;
    Reference reference = readReference(recordPath + ".atr", rate, static_cast<double>(record.length()) / rate);

    const qrseval::UnitLeads leads = qrseval::unitLeads(record);
    const auto recording = qrseval::storedRecording(leads);
    StoredBeatList beats(recording.get());
    qrseval::BeatListFiller filler(beats);
    // A copy, because the options are const and the observer must point to this call's filler,
    // through which the run puts its beats into the list.
    qrseval::LiveOptions live = options.live;
    live.observer = &filler;
    const qrseval::LiveRun run = qrseval::runLive(leads, live);
    // Only the bounds are replaced; whatever else the window took over from the annotations stays.
    // The end can be set only now that the run has told how far it got.
    reference.window.fromSec = options.fromSec;
    reference.window.toSec = run.processedSec - qrseval::kTailMarginSec;

    RecordFigures figures;
    figures.name = fs::path(recordPath).filename().string();

    // Class code of every beat id, and the basic type of every class.
    std::map<int, int> classOfBeat;
    std::map<int, int> typeOfClass;
    std::map<int, int> rowOfClass;
    const std::string classFile = classFilePath(figures.name);
    {
        // The inner block closes the classification before its file is removed. The TBeatClass
        // pointers are used only inside it, so codes, types and counts are copied out to the maps
        // and rows first.
        TRawFileBeatClassification classification(recording.get(), &beats, classFile.c_str(),
                                                  TRawFileBeatClassification::createMode);
        const auto labelling = classifyRecordedBeats(*recording, beats, classification, true);
        figures.classes = classification.getClassCount();
        for (TBeatClass* c = classification.firstClass(); c != nullptr; c = classification.nextClass()) {
            typeOfClass[c->getCode()] = c->getBasicType();
            for (int id : c->getBeatIds())
                classOfBeat[id] = c->getCode();
        }
        for (const TBeatClassificator::ClassLabelling& entry : labelling) {
            ClassRow row;
            row.labelling = entry;
            // A labelled class may no longer be found under its code; its row is kept all the
            // same, without members or mean RR.
            if (const TBeatClass* c = classification.getClass(entry.code)) {
                row.members = c->getBeatCount();
                row.meanRRSec = c->getMeanRR();
            }
            // The row is remembered by index because the vector may move its elements as it grows.
            rowOfClass[entry.code] = static_cast<int>(figures.classRows.size());
            figures.classRows.push_back(row);
        }
    }
    // With an error code, remove does not throw, so a file that cannot be deleted does not cost
    // the figures.
    std::error_code ignored;
    fs::remove(classFile, ignored);

    // The valid beats as stored, in time order.
    std::vector<double> detectedSec;
    std::vector<int> detectedType;  // basic type of the beat's class; -1 for none
    std::vector<int> detectedClass;
    for (int id = 0; id < beats.getCount(); ++id) {
        TBeat beat;
        // Skipping beats makes positions in the three detected vectors differ from beat ids: if id
        // 1 is not valid, id 2 lands at position 1. From here on detections are addressed by
        // position.
        if (!beats.getBeat(id, beat) || !beat.isValid()) continue;
        detectedSec.push_back(beat.getLeadValue(0, TBeat::fiducialColumn));
        const auto found = classOfBeat.find(id);
        const int code = found == classOfBeat.end() ? 0 : found->second;
        detectedClass.push_back(code);
        // Code 0 marks a beat found in no class. Testing for it first also keeps the map's [] from
        // adding an entry for it.
        detectedType.push_back(code > 0 ? typeOfClass[code] : -1);
    }

    figures.detection = qrseval::matchBeats(reference.beatSec, detectedSec, reference.window);
    // For each reference beat, the position of its detection, or a negative number if it has none.
    const std::vector<long> detectionOf = qrseval::pairBeats(reference.beatSec, detectedSec);
    std::vector<int> pairedClass(detectedSec.size(), -1);  // AAMI class of the paired reference beat
    for (std::size_t r = 0; r < reference.beatSec.size(); ++r) {
        const long d = detectionOf[r];
        // Stored before the window is checked, because a detection just inside the window may
        // belong to a reference beat just outside it. The loop over detections below would
        // otherwise take it for unpaired.
        if (d >= 0) pairedClass[static_cast<std::size_t>(d)] = static_cast<int>(reference.beatClass[r]);
        if (!reference.window.contains(reference.beatSec[r])) continue;
        // A missed beat gets type -1, so it still adds to referenceBeats but can never count as
        // found.
        const int type = d >= 0 ? detectedType[static_cast<std::size_t>(d)] : -1;
        if (reference.beatClass[r] == Aami::V) {
            ++figures.ventricular.referenceBeats;
            if (type == 1) ++figures.ventricular.foundBeats;
        } else if (reference.beatClass[r] == Aami::S) {
            ++figures.supraventricular.referenceBeats;
            if (type == 3) ++figures.supraventricular.foundBeats;
        }
        if (d >= 0) {
            // A detection in class 0, or in a class without a labelling entry, has no row and so
            // stays out of the purity figures.
            const auto row = rowOfClass.find(detectedClass[static_cast<std::size_t>(d)]);
            if (row != rowOfClass.end())
                ++figures.classRows[static_cast<std::size_t>(row->second)]
                      .pairedByAami[static_cast<std::size_t>(reference.beatClass[r])];
        }
    }
    // The same pairs seen from the detections. A labelled beat with no reference partner has
    // pairedClass -1, so it adds to labelledBeats but not to rightBeats and lowers the positive
    // predictivity.
    for (std::size_t d = 0; d < detectedSec.size(); ++d) {
        if (!reference.window.contains(detectedSec[d])) continue;
        if (detectedType[d] == 1) {
            ++figures.ventricular.labelledBeats;
            if (pairedClass[d] == static_cast<int>(Aami::V)) ++figures.ventricular.rightBeats;
        } else if (detectedType[d] == 3) {
            ++figures.supraventricular.labelledBeats;
            if (pairedClass[d] == static_cast<int>(Aami::S)) ++figures.supraventricular.rightBeats;
        }
    }
    for (const ClassRow& row : figures.classRows) {
        figures.pairedInClasses += row.paired();
        // A row without paired beats has no majority and adds nothing to either sum.
        if (const auto majority = row.majority())
            figures.majorityInClasses += row.pairedByAami[static_cast<std::size_t>(*majority)];
    }
    return figures;
}

}  // namespace classifyeval
