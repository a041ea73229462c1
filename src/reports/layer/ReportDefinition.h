#pragma once
// A report as the report code builds it (with ReportBuilder): its pages in
// order, the data sets its bands name, its text domain and its handler.

#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "reports/layer/ReportPage.h"

class ReportDataSet;
class ReportHandler;

class ReportDefinition {
public:
    explicit ReportDefinition(QString textDomain) : textDomain_(std::move(textDomain)) {}

    const QString& textDomain() const { return textDomain_; }
    const std::vector<std::unique_ptr<ReportPage>>& pages() const { return pages_; }
    ReportPage& addPage();

    // The page of a 1-based index, or null.
    ReportPage* page(int index) const;
    // The page, band or object of that name, ignoring case; null when there is none.
    ReportComponent* find(const QString& name) const;
    template <typename T>
    T* findAs(const QString& name) const
    {
        return dynamic_cast<T*>(find(name));
    }

    // The names the bands use, and the sets the report code binds to them.
    const std::map<QString, ReportDataSet*>& dataSets() const { return dataSets_; }
    void declareDataSet(const QString& name) { dataSets_.emplace(name, nullptr); }
    // False when the definition declares no set of that name.
    bool bindDataSet(const QString& name, ReportDataSet* set);
    ReportDataSet* dataSet(const QString& name) const;

    ReportHandler* handler = nullptr;

private:
    QString textDomain_;
    std::vector<std::unique_ptr<ReportPage>> pages_;
    std::map<QString, ReportDataSet*> dataSets_;
};
