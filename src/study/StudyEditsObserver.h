#pragma once
// Told, through StudyEdits, which aspect of an open study an edit changed
// (or took back), so what shows that aspect refreshes. Observers are not
// owned by the edits.

#include "platform/ListedObserver.h"

enum class StudyAspect { Beats, Events, StudyData, Conclusion, Stages, ReportData };

class IStudyEditsObserver : public ListedObserver {
public:
    virtual void changed(StudyAspect aspect) = 0;

protected:
    ~IStudyEditsObserver() = default;
};
