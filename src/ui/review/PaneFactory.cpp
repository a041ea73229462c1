#include "ui/review/PaneFactory.h"

#include "ui/review/FrameStudyView.h"

TFrameStudyView* PaneFactory::make(const std::string& key, QWidget* owner, TErgoStudy* study) const
{
    const auto maker = makers_.find(key);
    if (maker == makers_.end()) return new TFrameStudyView(owner, study);
    return maker->second(owner, study);
}

PaneFactory& reviewPanes()
{
    static PaneFactory panes;
    return panes;
}
