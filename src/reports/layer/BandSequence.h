#pragma once
// The body bands of one report page in the order they print, running the
// data sets as they go: first(), then eof() before every row, the row, next().
// A Header band prints before the first row of the Data band after it and is
// the header to repeat on every further page while that band prints.

#include "reports/layer/ReportBand.h"

class ReportDataSet;
class ReportDefinition;
class ReportPage;

class BandSequence {
public:
    BandSequence(const ReportPage& page, const ReportDefinition& definition);

    // The band whose instance prints next, or null at the end of the page.
    const ReportBand* upcoming();
    // Tells that the upcoming instance was evaluated.
    void printed();
    // The header printed before the rows still printing, to repeat at the top of a new page, or null.
    const ReportBand* activeHeader() const { return activeHeader_; }

private:
    void startData(const ReportBand& band);
    void endData();

    const ReportPage& page_;
    const ReportDefinition& definition_;
    std::size_t index_ = 0;
    const ReportBand* header_ = nullptr;  // the last visible Header met
    bool inData_ = false;
    ReportDataSet* set_ = nullptr;
    bool rowReady_ = false;
    bool emptyRowPending_ = false;
    const ReportBand* pendingHeader_ = nullptr;
    const ReportBand* activeHeader_ = nullptr;
};
