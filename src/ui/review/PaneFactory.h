#pragma once
// Makes the pane of a view key for the review window. The pane issues enter
// their makers here; a key without one gets a plain TFrameStudyView, so the
// layout and the routing work before every pane exists.

#include <functional>
#include <map>
#include <string>

class QWidget;
class TErgoStudy;
class TFrameStudyView;

using PaneMaker = std::function<TFrameStudyView*(QWidget* owner, TErgoStudy* study)>;

class PaneFactory {
public:
    void add(const std::string& key, PaneMaker maker) { makers_[key] = std::move(maker); }
    TFrameStudyView* make(const std::string& key, QWidget* owner, TErgoStudy* study) const;

private:
    std::map<std::string, PaneMaker> makers_;
};

// The panes of the program.
PaneFactory& reviewPanes();
