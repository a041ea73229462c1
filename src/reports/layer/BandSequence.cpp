/*
 * Decides band by band what a page prints next, as a state machine over the page's bands and their
 * data sets. upcoming() passes over whatever prints nothing and stops at an instance; asked again
 * it gives the same one, until printed() moves the state on. Inside a Data band index_ stays put
 * while the pending header, the rows and further blocks of columns go by, and endData() then moves
 * it to the next band.
 */
#include "reports/layer/BandSequence.h"

#include <algorithm>
#include <cmath>

#include "reports/layer/ReportDataSet.h"
#include "reports/layer/ReportDefinition.h"

BandSequence::BandSequence(const ReportPage& page, const ReportDefinition& definition)
    : page_(page), definition_(definition)
{
}

BandStep BandSequence::step(const ReportBand* band) const
{
    BandStep step{band};
    if (crossTab_) {
        step.crossTab = crossTab_;
        step.firstColumn = blockStart_;
        // The last block may be narrower: 12 columns in blocks of 5 print as 5, 5 and 2.
        step.columns = std::min(blockSize_, columnCount_ - blockStart_);
        step.newPage = blockBreak_;
    }
    return step;
}

BandStep BandSequence::upcoming()
{
    const auto& bands = page_.bands();
    while (true) {
        if (headerPending_) return step(dataHeader_);
        if (inData_) {
            if (emptyRowPending_ || rowReady_) return step(bands[index_].get());
            if (set_->eof()) {
                if (!startBlock()) endData();
                continue;
            }
            // Remembers that eof() was asked for this row, so a repeated call does not ask again.
            rowReady_ = true;
            return step(bands[index_].get());
        }
        if (index_ >= bands.size()) return {};
        const ReportBand& band = *bands[index_];
        if (!band.visible) {
            if (band.kind() == BandKind::Data) header_ = nullptr;  // its header goes with it
            ++index_;
            continue;
        }
        switch (band.kind()) {
            case BandKind::Body:
                return step(&band);
            case BandKind::Data:
                startData(band);
                // With no columns, or no rows and no printIfEmpty, inData_ is still false and
                // endData() will not pass the band.
                if (!inData_) ++index_;
                continue;
            case BandKind::Header:
                header_ = &band;
                ++index_;
                continue;
            default:  // title, page header and footer are placed by the page
                ++index_;
                continue;
        }
    }
}

void BandSequence::startData(const ReportBand& band)
{
    // Taken over even if the band then prints nothing, so a later Data band does not get this
    // header.
    dataHeader_ = header_;
    header_ = nullptr;
    set_ = definition_.dataSet(band.dataSet);
    crossTab_ = nullptr;
    if (ReportDataSet* columns = definition_.dataSet(band.columnDataSet); columns && band.columnWidth > 0) {
        columnCount_ = 0;
        for (columns->first(); !columns->eof(); columns->next())
            ++columnCount_;
        if (columnCount_ == 0) return;
        crossTab_ = &band;
        const double room = page_.contentSize().width() - band.columnLeft;
        // The small addition keeps a quotient rounded just below a whole number from losing a
        // column. At least 1, so the blocks advance even when one column is wider than the room.
        blockSize_ = std::max(1, static_cast<int>(std::floor(room / band.columnWidth + 1e-9)));
        blockStart_ = 0;
        blockBreak_ = false;
    }
    bool empty = true;
    if (set_) {
        set_->first();
        empty = set_->eof();
    }
    if (empty && !band.printIfEmpty) return;
    inData_ = true;
    rowReady_ = !empty;
    emptyRowPending_ = empty;
    headerPending_ = dataHeader_ != nullptr;
}

// The rows again for the next block of columns; false when there is none.
bool BandSequence::startBlock()
{
    if (!crossTab_ || blockStart_ + blockSize_ >= columnCount_) return false;
    blockStart_ += blockSize_;
    blockBreak_ = true;
    set_->first();
    headerPending_ = dataHeader_ != nullptr;
    // The new block prints its own header; the old one, with the old column range, must not be
    // repeated on its page.
    activeHeader_ = {};
    return true;
}

void BandSequence::endData()
{
    inData_ = false;
    crossTab_ = nullptr;
    activeHeader_ = {};
    ++index_;
}

void BandSequence::printed()
{
    const BandStep printedStep = step(nullptr);
    // Only the first instance of a further block, header or row, asks for the new page.
    blockBreak_ = false;
    if (headerPending_) {
        headerPending_ = false;
        activeHeader_ = printedStep;
        activeHeader_.band = dataHeader_;
        activeHeader_.newPage = false;
    } else if (inData_) {
        if (emptyRowPending_) {
            emptyRowPending_ = false;
            endData();
        } else {
            rowReady_ = false;
            set_->next();
        }
    } else {
        ++index_;
    }
}
