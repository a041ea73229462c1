#pragma once
// The events pane of a study: its events listed with their times and report
// flags, created, edited and deleted through the event editor, and put in
// or taken out of the report one by one or all at once. Every change is
// saved at once; a save that fails is told with its reason and the change
// stays on screen and in memory, unsaved, for the next save or the close;
// each event it touched is marked unsaved in the list, with why in its
// tooltip, until the events are saved. The editor stays open until its event
// was saved or the user gave up.

#include <functional>
#include <set>

#include "ui/review/FrameStudyView.h"
#include "ui/review/PaneOperations.h"

class QAction;
class QCheckBox;
class QObject;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TErgoEvent;
class TErgoEventList;
class TFormEventEditor;
struct EventEntry;

class TFrameEventView : public TFrameStudyView, public IEventPane {
    Q_OBJECT

public:
    // The editor is the run's one; without it "Nuevo" and "Editar" do nothing.
    TFrameEventView(QWidget* owner, TErgoStudy* study, TFormEventEditor* editor);

    int selectedEventIndex() const override { return selectedEventIndex_; }
    // The report boxes live in their rows' cells and scroll with them; the offset is not needed.
    void rebuildCheckBoxes(int offset) override;
    void setShownStretch(std::function<std::pair<double, double>()> stretch) override
    {
        shownStretch_ = std::move(stretch);
    }
    void updateView() override;

    QAction* ActionNew;
    QAction* ActionEdit;
    QAction* ActionDelete;
    QToolButton* ToolButtonAllIn;   // tag 0
    QToolButton* ToolButtonAllOut;  // tag 1
    QToolButton* ToolButtonOneIn;   // tag 0
    QToolButton* ToolButtonOneOut;  // tag 1
    QCheckBox* CheckBox1;
    QTreeWidget* listEvents;

protected:
    void writeCommandsChanged() override;

private:
    static constexpr int kReportColumn = 4;

    void ActionNewExecute();
    void ActionEditExecute();
    void ActionDeleteExecute();
    void ToolButton7Click(QObject* sender);
    void ToolButton1Click(QObject* sender);
    void CheckBox1Click();
    void listEventsSelectItem();
    // The box of the row of the event at index was set to show.
    void reportBoxClick(int index, bool show);
    void initMasterBox();
    void updateActions();
    // The editor's entries into the event.
    static void takeEntries(TErgoEvent& event, const EventEntry& entry);
    // The editor over the event (none: a new one), kept open until take, run as an edit of the events, was
    // saved or the user gave up; whether it closed with OK.
    bool showEditor(const TErgoEvent* event, const std::function<void(const EventEntry&)>& take);
    // An edit of the events, saved at once; a failed save is told.
    void editEvents(const std::function<void()>& change);
    // updateView, then the row of the event that was selected, selected again.
    void refreshKeepingSelection();
    TErgoEventList* events() const;

    TFormEventEditor* editor_;
    std::function<std::pair<double, double>()> shownStretch_;
    int selectedEventIndex_ = -1;
    // The events an edit changed, each put here as it is changed, before its save: what the events' last save
    // left unsaved while the edits say the events are unsaved, forgotten once they are saved. A deleted event
    // leaves, so that no new event at its address is taken for it.
    std::set<const TErgoEvent*> unsaved_;
};
