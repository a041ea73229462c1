#pragma once
// A band of a report page and the objects on it, in the order they were made.

#include <memory>
#include <vector>

#include "reports/layer/ReportComponent.h"
#include "reports/layer/ReportObject.h"

enum class BandKind { ReportTitle, PageHeader, PageFooter, Header, Data, Body };

class ReportPage;

class ReportBand : public ReportComponent {
public:
    ReportBand(ReportPage* page, BandKind kind) : page_(page), kind_(kind) {}

    ReportPage* page() const { return page_; }
    BandKind kind() const { return kind_; }
    const std::vector<std::unique_ptr<ReportObject>>& objects() const { return objects_; }

    // Takes the object; it must have been made for this band.
    template <typename T>
    T& add(std::unique_ptr<T> object)
    {
        T& added = *object;
        objects_.push_back(std::move(object));
        return added;
    }

    double height = 0;  // report units
    bool stretch = false;
    bool allowSplit = false;
    bool startNewPage = false;
    bool printIfEmpty = false;
    QString dataSet;  // Data bands: the name of the set giving the rows
    // A cross-tab: the set giving the columns, and the range of the band (and of
    // its header) whose objects repeat for every column.
    QString columnDataSet;
    double columnLeft = 0;
    double columnWidth = 0;

private:
    ReportPage* page_;
    BandKind kind_;
    std::vector<std::unique_ptr<ReportObject>> objects_;
};
