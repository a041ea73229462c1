/*
 * Keeps the pages in order, finds components by walking them, and ties data set names to sets that
 * the caller keeps alive.
 */
#include "reports/layer/ReportDefinition.h"

ReportPage& ReportDefinition::addPage()
{
    // The size is read before the push, so the first page gets number 1, the index page() takes.
    pages_.push_back(std::make_unique<ReportPage>(static_cast<int>(pages_.size()) + 1));
    return *pages_.back();
}

ReportPage* ReportDefinition::page(int index) const
{
    return index >= 1 && index <= static_cast<int>(pages_.size()) ? pages_[index - 1].get() : nullptr;
}

ReportComponent* ReportDefinition::find(const QString& name) const
{
    // Pages, bands and objects share one name space, and the first match in page order wins.
    const auto same = [&](const ReportComponent& component) {
        return component.name.compare(name, Qt::CaseInsensitive) == 0;
    };
    for (const auto& page : pages_) {
        if (same(*page)) return page.get();
        for (const auto& band : page->bands()) {
            if (same(*band)) return band.get();
            for (const auto& object : band->objects())
                if (same(*object)) return object.get();
        }
    }
    return nullptr;
}

bool ReportDefinition::bindDataSet(const QString& name, ReportDataSet* set)
{
    const auto found = dataSets_.find(name);
    if (found == dataSets_.end()) return false;
    found->second = set;
    return true;
}

ReportDataSet* ReportDefinition::dataSet(const QString& name) const
{
    // Null means either an undeclared name or one declared but not yet bound; unlike component
    // names, case matters here.
    const auto found = dataSets_.find(name);
    return found == dataSets_.end() ? nullptr : found->second;
}
