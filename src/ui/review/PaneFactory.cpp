#include "ui/review/PaneFactory.h"

#include "ui/review/FrameStudyView.h"

TFrameStudyView* PaneFactory::make(const std::string& key, QWidget* owner, TErgoStudy* study) const
{
    const auto maker = makers_.find(key);
    if (maker != makers_.end()) return maker->second(owner, study);
    // Outlined, so the window's panels show where their pane will be.
    auto* placeholder = new TFrameStudyView(owner, study);
    placeholder->setFrameShape(QFrame::StyledPanel);
    return placeholder;
}

PaneFactory& reviewPanes()
{
    static PaneFactory panes;
    return panes;
}
