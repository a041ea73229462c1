#pragma once
// A page of a report definition: its paper and the bands on it. One report
// page may give several output pages.

#include <QMarginsF>
#include <QSizeF>
#include <memory>
#include <vector>

#include "reports/layer/ReportBand.h"
#include "reports/layer/ReportComponent.h"

enum class PageOrientation { Portrait, Landscape };

struct Paper {
    QSizeF sizeMm;  // portrait width and height
    static Paper a4() { return {{210, 297}}; }
    static Paper letter() { return {{215.9, 279.4}}; }
};

class ReportPage : public ReportComponent {
public:
    explicit ReportPage(int index) : index_(index) {}

    // 1-based among the definition's pages.
    int index() const { return index_; }
    const std::vector<std::unique_ptr<ReportBand>>& bands() const { return bands_; }
    ReportBand& addBand(BandKind kind);

    // The paper as it lies, in mm, and the room inside the margins in report units.
    QSizeF paperSizeMm() const;
    QSizeF contentSize() const;

    Paper paper = Paper::a4();
    PageOrientation orientation = PageOrientation::Portrait;
    QMarginsF marginsMm{10, 10, 10, 10};

private:
    int index_;
    std::vector<std::unique_ptr<ReportBand>> bands_;
};
