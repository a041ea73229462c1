#pragma once
// Told when clusters of a cluster group stop existing: clustersMerged when
// the source cluster has been merged into the target cluster, clusterRemoved
// when a cluster is gone. The group's own operations only merge.

#include "platform/ListedObserver.h"

class IBeatClusterGroupObserver : public ListedObserver {
public:
    virtual void clustersMerged(int targetId, int sourceId) = 0;
    virtual void clusterRemoved(int id) = 0;

protected:
    ~IBeatClusterGroupObserver() = default;
};
