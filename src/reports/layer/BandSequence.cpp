#include "reports/layer/BandSequence.h"

#include "reports/layer/ReportDataSet.h"
#include "reports/layer/ReportDefinition.h"

BandSequence::BandSequence(const ReportPage& page, const ReportDefinition& definition)
    : page_(page), definition_(definition)
{
}

const ReportBand* BandSequence::upcoming()
{
    const auto& bands = page_.bands();
    while (true) {
        if (pendingHeader_) return pendingHeader_;
        if (inData_) {
            if (emptyRowPending_ || rowReady_) return bands[index_].get();
            if (set_->eof()) {
                endData();
                continue;
            }
            rowReady_ = true;
            return bands[index_].get();
        }
        if (index_ >= bands.size()) return nullptr;
        const ReportBand& band = *bands[index_];
        if (!band.visible) {
            if (band.kind() == BandKind::Data) header_ = nullptr;  // its header goes with it
            ++index_;
            continue;
        }
        switch (band.kind()) {
            case BandKind::Body:
                return &band;
            case BandKind::Data:
                startData(band);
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
    const ReportBand* header = header_;
    header_ = nullptr;
    set_ = definition_.dataSet(band.dataSet);
    bool empty = true;
    if (set_) {
        set_->first();
        empty = set_->eof();
    }
    if (empty && !band.printIfEmpty) return;
    inData_ = true;
    rowReady_ = !empty;
    emptyRowPending_ = empty;
    pendingHeader_ = header;
}

void BandSequence::endData()
{
    inData_ = false;
    activeHeader_ = nullptr;
    ++index_;
}

void BandSequence::printed()
{
    if (pendingHeader_) {
        activeHeader_ = pendingHeader_;
        pendingHeader_ = nullptr;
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
