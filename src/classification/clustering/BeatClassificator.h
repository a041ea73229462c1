#pragma once
// The abstract beat classifier: puts the beats of a recording into the
// classes of a TBeatClassification through a concrete classify (the
// clusterizer is the system's one), and when classification stops gives
// every class a basic type (0 normal, 1 ventricular, 3 supraventricular,
// 4 other; never 2) and, for type 4, an RR subtype. Progress goes to the
// observers as the stage "labeling" and a percent.
//
// Driving: setClassification, addObserver, start (beat list, the recording,
// and the on-line detector or null), beats through classifyAll or, from the
// detector, beatDetected, then stop. A valid beat goes to classify; a beat
// that is not valid to the discarded class (-1).
//
// Labelling (labelClasses), over the classes of the walk (the fixed classes
// are never touched), L being the recording's channel count:
//  1. No classes: nothing happens.
//  2. The classes are sorted by member count, largest first, equal counts
//     by ascending code.
//  3. The normal class is the first with a mean RR of 0.5 to 1.5 s and
//     (mean RR + mean RR difference) / mean RR above 0.95, else the first;
//     it gets type 0 and lends its templates as the normal templates.
//  4. Every other class in order copies the type of an earlier class (at
//     most 30 candidates, scanned from the first, stopping at the first with
//     fewer than 2 members; classes of type 4 and those whose mean RR differs
//     by more than 0.2 s or whose mean RR difference differs by more than
//     0.1 s are passed over) whose template on some lead has a similarity
//     above 0.95 with its own; else the rule table of LabelRules.h types it.
//     Progress "labeling" at every tenth position.
//  5. A class of at most one member left at type 4 is typed by the rhythm
//     of its beat (getRhythmType).
//  6. Every class of type 4 gets the RR subtype of its r2: 0 or less
//     indeterminate, below 0.85 premature, above 1.2 compensatory, else
//     normal.
// The four RR subtype texts are registered with the classification's
// addSubtypeLabel before any class is labelled, so a text it refuses throws
// with every class as it was.
//
// Similarity of two templates: the largest value of their full
// cross-correlation (TemplateCorrelator).
//
// stop saves the classification, detaches from the detector, labels the
// classes and saves again, so that the labels reach the store at once; the
// saves throw what the classification's save throws.
//
// The classifier owns nothing it is given. One thread at a time, any thread:
// it calls no notifier nor main-thread dispatcher, and the RR subtype labels
// it reads are set only at start-up and by the language switch.

#include <array>
#include <string>
#include <vector>

#include "classification/clustering/BeatClassificatorObserver.h"
#include "platform/ObserverList.h"
#include "signal/detection/OnlineQRSDetectorObserver.h"

class TBeat;
class TBeatClassification;
class TBeatList;
class TOnlineQRSDetector;
class TSignal;

class TBeatClassificator : public IOnlineQRSDetectorObserver {
public:
    enum class RRSubtype { indeterminate, premature, compensatory, normal };

    // How a class got its type in the last labelling.
    struct ClassLabelling {
        enum class Source {
            normalClass,  // chosen as the normal class
            copied,       // from an earlier class (copiedFrom)
            rule,         // rule 1..16 of the rule table
            noRule,       // no rule held: type 4
            rhythm        // a class of at most one beat, typed by its beat's rhythm
        };
        int code = 0;
        int basicType = 4;
        Source source = Source::noRule;
        int rule = 0;
        int copiedFrom = 0;             // the code of the class whose type was copied
        double similarityToNormal = 0;  // S of the rule table
        double widthSec = 0;            // W of the rule table
        double r2 = 0;
    };

    // The four RR subtype texts, process-wide, Spanish until the main window
    // sets their translations once at start: "RR indeterminado", "RR
    // prematuro", "RR compensatorio" and "RR normal". An empty text makes
    // labelling throw the addSubtypeLabel text.
    static void setRRSubtypeLabels(const char* indeterminate, const char* premature, const char* compensatory,
                                   const char* normal);
    static const std::string& getRRSubtypeLabel(RRSubtype subtype);

    TBeatClassificator() = default;
    virtual ~TBeatClassificator() = default;
    TBeatClassificator(const TBeatClassificator&) = delete;
    TBeatClassificator& operator=(const TBeatClassificator&) = delete;

    // A valid beat goes to classify with clustering on, any other to the
    // discarded class.
    void beatDetected(TOnlineQRSDetector* detector, const TBeat& beat) override;
    // Puts one valid beat into a class; cluster false only collects it.
    virtual void classify(const TBeat& beat, bool cluster) = 0;
    // Keeps the three (none owned) and, with a detector, observes it.
    // Derived classes call this first. A classification must be set before.
    virtual void start(TBeatList* beatList, TSignal* signal, TOnlineQRSDetector* detector);
    virtual void stop();

    void setClassification(TBeatClassification* classification) { classification_ = classification; }
    void addObserver(IBeatClassificatorObserver* observer) { observers_.add(observer); }

    // Every beat of the beat list in index order, with its id: a valid one to
    // classify, any other to the discarded class. A beat the list cannot
    // read is left out. No progress is reported.
    void classifyAll(bool cluster);
    // classificationProgress on every observer, in the order added.
    void notifyProgress(const char* stage, double percent);

    void labelClasses();
    // The type of a lone beat by its rhythm: 4 unless it has a valid beat on
    // both sides in the beat list (found from its id), is regular itself
    // (RR 0.5 to 2.0 s, RR / mean RR above 0.9) and so is one of its
    // neighbours; then 1 when its narrowest QRS width over the detecting
    // leads is above 0.14 s, else 0.
    int getRhythmType(const TBeat& beat) const;

    // One entry per class labelled by the last labelClasses, in the sorted order.
    const std::vector<ClassLabelling>& getLabelling() const { return labelling_; }

protected:
    TBeatList* getBeatList() const { return beatList_; }
    TSignal* getSignal() const { return signal_; }
    TBeatClassification* getClassification() const { return classification_; }

private:
    static std::array<std::string, 4> rrSubtypeLabels_;

    bool isRegular(const TBeat& beat) const;

    TBeatList* beatList_ = nullptr;
    TSignal* signal_ = nullptr;
    TBeatClassification* classification_ = nullptr;
    TOnlineQRSDetector* detector_ = nullptr;
    ObserverList<IBeatClassificatorObserver> observers_;
    std::vector<ClassLabelling> labelling_;
};
