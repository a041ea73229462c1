#pragma once
// The graphic report objects by class name. The program, the tools and the
// tests fill it with one explicit registerReportViews() call (views/);
// nothing registers itself.

#include <QString>
#include <functional>
#include <map>
#include <memory>

class ReportBand;
class ReportDefinition;
class ReportView;

class ReportViewRegistry {
public:
    using Factory = std::function<std::unique_ptr<ReportView>(ReportBand*)>;

    // A second registration of a name replaces the first.
    void add(const QString& className, Factory factory);
    bool has(const QString& className) const;
    // A new object of the class owned by the band, or null for an unknown class.
    ReportView* createView(const QString& className, ReportBand& band) const;

private:
    std::map<QString, Factory> factories_;
};

ReportViewRegistry& reportViewRegistry();

// Puts a new view of the class over the placeholder object: in the
// placeholder's band, with the given name and the placeholder's bounds and
// frame; the placeholder grows by one unit on every side so its frame
// surrounds the view. Null when there is no such placeholder or class.
ReportView* placeViewOver(const ReportDefinition& definition, const QString& placeholderName, const QString& className,
                          const QString& viewName);
