#pragma once
// The body bands of one report page in the order they print, running the
// data sets as they go: first(), then eof() before every row, the row, next().
// A Header band prints before the first row of the Data band after it and is
// the header to repeat on every further page while that band prints.
//
// A Data band with a column data set is a cross-tab: its rows print once for
// every block of columns that fits the page width, each block after the first
// on a new page, with the header (the column heads) before each block.

#include "reports/layer/ReportBand.h"

class ReportDataSet;
class ReportDefinition;
class ReportPage;

// One band instance to print.
struct BandStep {
    const ReportBand* band = nullptr;
    // Cross-tabs: the Data band giving the column range, and the block of columns of this instance.
    const ReportBand* crossTab = nullptr;
    int firstColumn = 0;
    int columns = 0;
    bool newPage = false;  // a further block of columns starts a page
};

class BandSequence {
public:
    BandSequence(const ReportPage& page, const ReportDefinition& definition);

    // The instance that prints next; its band is null at the end of the page.
    BandStep upcoming();
    // Tells that the upcoming instance was evaluated.
    void printed();
    // The header printed before the rows still printing, to repeat at the top of a new page; its band may be null.
    const BandStep& activeHeader() const { return activeHeader_; }

private:
    void startData(const ReportBand& band);
    bool startBlock();
    void endData();
    BandStep step(const ReportBand* band) const;

    const ReportPage& page_;
    const ReportDefinition& definition_;
    std::size_t index_ = 0;
    const ReportBand* header_ = nullptr;  // the last visible Header met
    bool inData_ = false;
    ReportDataSet* set_ = nullptr;
    bool rowReady_ = false;
    bool emptyRowPending_ = false;
    const ReportBand* dataHeader_ = nullptr;
    bool headerPending_ = false;
    BandStep activeHeader_;
    // Cross-tabs.
    const ReportBand* crossTab_ = nullptr;
    int columnCount_ = 0;
    int blockSize_ = 0;
    int blockStart_ = 0;
    bool blockBreak_ = false;
};
