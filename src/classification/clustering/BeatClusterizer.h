#pragma once
// The system's beat classifier: groups the valid beats of a recording into
// morphology clusters on a wavelet scale of a 250 Hz view of it (cluster
// groups), turns every cluster into a beat class coded with the cluster's
// id, and lets the base label the classes.
//
// classify: a beat goes to the unclassified class (0) when clustering is off
// or its RR is not above 0 (an unset RR reads -1); otherwise it joins a
// cluster of the current group (the groups take beats in turn). In on-line
// mode it also goes at once into the class coded with its cluster's id
// (created when missing), and cluster merges and removals are mirrored in
// the classification (mergeClasses, deleteClass); off-line, beats stay in
// their clusters until stop.
//
// stop: mergeGroups; off-line, each cluster of the surviving group, largest
// first, fills the class of its id (created when missing) and progress
// "classes" reports (k × 100) / clusters as a whole number for the k-th;
// the group is deleted; then the base stop (save, label, save).
//
// mergeGroups: while two groups or more remain, group 2j takes in group
// 2j + 1 (which is deleted) for every pair, each merge reporting "merge"
// with (merges so far × 100) / (groups at the start - 1); the survivors
// close up in order. One group: nothing, no progress.
//
// start creates one group (ids from 1); the n-th group created (from 0)
// starts its ids at n × 100000 + 1. One thread at a time, any thread (the
// post-test classification runs it on a worker); the classification's
// exceptions and those of labelling pass through.

#include <memory>
#include <vector>

#include "classification/clustering/BeatClassificator.h"
#include "classification/clustering/BeatClusterGroupObserver.h"

class TBeatClusterGroup;
class TWaveletTransform;

class TBeatClusterizer final : public TBeatClassificator, public IBeatClusterGroupObserver {
public:
    static constexpr int groupIdSpan = 100000;

    // The transform (of the 250 Hz view of the recording) is not owned and outlives the clusterizer.
    TBeatClusterizer(TWaveletTransform* transform, bool onlineMode);
    ~TBeatClusterizer() override;

    void start(TBeatList* beatList, TSignal* signal, TOnlineQRSDetector* detector) override;
    void classify(const TBeat& beat, bool cluster) override;
    void stop() override;

    void clustersMerged(int targetId, int sourceId) override;
    void clusterRemoved(int id) override;

    TBeatClusterGroup* createGroup();
    void mergeGroups();
    int getGroupCount() const { return static_cast<int>(groups_.size()); }

private:
    bool onlineMode_;
    TWaveletTransform* transform_;
    std::vector<std::unique_ptr<TBeatClusterGroup>> groups_;
    int groupsCreated_ = 0;
    std::size_t currentGroup_ = 0;
};
