/*
 * Drives a classification from start to stop. Beats are dealt out to cluster groups, the groups
 * are merged into one at the end, and cluster ids serve directly as class codes. On-line, the
 * classes are kept in step with the clusters all along through the group's observer calls;
 * off-line, they are filled in stop, before the base class finishes.
 */
#include "classification/clustering/BeatClusterizer.h"

#include "classification/classes/BeatClass.h"
#include "classification/classes/BeatClassification.h"
#include "classification/clustering/BeatCluster.h"
#include "classification/clustering/BeatClusterGroup.h"
#include "signal/beats/Beat.h"

namespace {

TBeatClass& classOfCode(TBeatClassification& classification, int code)
{
    TBeatClass* beatClass = classification.getClass(code);
    return beatClass != nullptr ? *beatClass : *classification.createClass(code);
}

}  // namespace

TBeatClusterizer::TBeatClusterizer(TWaveletTransform* transform, bool onlineMode)
    : onlineMode_(onlineMode), transform_(transform)
{
}

TBeatClusterizer::~TBeatClusterizer() = default;

void TBeatClusterizer::start(TBeatList* beatList, TSignal* signal, TOnlineQRSDetector* detector)
{
    TBeatClassificator::start(beatList, signal, detector);
    createGroup();
    currentGroup_ = 0;
}

TBeatClusterGroup* TBeatClusterizer::createGroup()
{
    // Groups start at 1, 100001, 200001 and so on, so ids stay distinct across groups while each
    // group creates at most 100000 clusters. Merging and class codes rely on that.
    auto group = std::make_unique<TBeatClusterGroup>(transform_, groupsCreated_++ * groupIdSpan + 1);
    group->addObserver(this);
    groups_.push_back(std::move(group));
    return groups_.back().get();
}

void TBeatClusterizer::classify(const TBeat& beat, bool cluster)
{
    TBeatClassification& classification = *getClassification();
    // Written as a negated comparison so that a NaN RR also lands in the unclassified class.
    if (!cluster || !(beat.getBeatValue(TBeat::rrValue) > 0) || groups_.empty()) {
        classification.getUnclassifiedClass()->addBeat(beat.getId());
        return;
    }
    const int id = groups_[currentGroup_]->addBeat(beat);
    currentGroup_ = (currentGroup_ + 1) % groups_.size();
    if (onlineMode_) classOfCode(classification, id).addBeat(beat.getId());
}

void TBeatClusterizer::stop()
{
    mergeGroups();
    if (!groups_.empty()) {
        TBeatClusterGroup& group = *groups_.front();
        if (!onlineMode_) {
            // The count is at least 1 whenever the loop body runs, so the division holds; three
            // clusters report 33, 66 and 100.
            const int count = group.getClusterCount();
            int k = 0;
            for (TBeatCluster* cluster = group.firstCluster(); cluster != nullptr; cluster = group.nextCluster()) {
                cluster->moveBeatsTo(classOfCode(*getClassification(), cluster->getId()));
                ++k;
                notifyProgress("classes", (k * 100) / count);
            }
        }
        group.deleteClusters();
        groups_.clear();
    }
    // Comes last because the base labels the classes, which must be filled by then.
    TBeatClassificator::stop();
}

void TBeatClusterizer::mergeGroups()
{
    // Every merge removes one group, so five groups take four merges, in rounds leaving 3, 2 and
    // 1, and report 25, 50, 75 and 100. With a single group the loop is skipped and total is not
    // used as a divisor.
    const int total = getGroupCount() - 1;
    int k = 0;
    while (groups_.size() >= 2) {
        std::vector<std::unique_ptr<TBeatClusterGroup>> survivors;
        for (std::size_t j = 0; j < groups_.size(); j += 2) {
            if (j + 1 < groups_.size()) {
                groups_[j]->merge(*groups_[j + 1]);
                groups_[j + 1].reset();
                ++k;
                notifyProgress("merge", (k * 100) / total);
            }
            survivors.push_back(std::move(groups_[j]));
        }
        groups_ = std::move(survivors);
    }
    currentGroup_ = 0;
}

void TBeatClusterizer::clustersMerged(int targetId, int sourceId)
{
    if (onlineMode_) getClassification()->mergeClasses(targetId, sourceId);
}

void TBeatClusterizer::clusterRemoved(int id)
{
    if (onlineMode_) getClassification()->deleteClass(id);
}
