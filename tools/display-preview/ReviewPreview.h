#pragma once
// What the review window's preview adds to the tests' study before it shows:
// pacemaker pulses with the patient's pacemaker entry "Si", a number of
// events, a chosen kind of episode, the event editor open over the events,
// an exercise protocol copy, the ECG pane's lead panel or popup open, the averages pane's cell and cursor
// set, the stage tables' and trend graphics' page, the stage summary editor open over the tables.

#include <string>

class TErgoStudy;
class TFormStudy;

namespace reviewpreview {

struct Options {
    bool paced = false;     // a pulse every 0.8 s and risk factor 14 "Si"
    int events = 0;         // events added to the study's three
    int kind = -1;          // the arrhythmia pane's kind to choose (0..8)
    bool editor = false;    // the event editor opened from the events pane, as "Nuevo" opens it
    int protocolType = -1;  // the protocol copy made treadmill (0) or ergometer (1), with stage values
    std::string ecgOpen;    // "leads": the ECG pane's lead panel dropped; "popup": its popup open on a beat
    int averagesLead = 0;   // the averages pane's current cell (table row and column)
    int averagesStage = 0;
    std::string cursors = "all";        // the averages pane's cursor set: wave, all or st
    std::string stagePage = "general";  // the tables' and graphics' page: general, st-level or st-slope
    bool summaryEditor = false;         // the summary editor opened on the shown table's second row
    std::string reportZoom;             // once the report is prepared: page, width, original or two
    std::string reportOpen;             // the report pane's options, data or progress window open
};

// Before the window opens.
void prepareStudy(TErgoStudy& study, const Options& options);
// Once the window shows its view: the kind chosen, the events list scrolled half-way, the editor opened,
// the averages' cell chosen and their cursor set pressed, the stage panes' page pressed and the summary
// editor opened, the report zoomed and its windows opened.
void arrange(TFormStudy& window, const Options& options);

}  // namespace reviewpreview
