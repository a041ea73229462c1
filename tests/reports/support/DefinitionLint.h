#pragma once
// Checks a report definition for the faults of a definition written in code:
// an object the report code looks up that is missing or of another kind, a
// data set a band names that is not declared or not bound, a variable no one
// answers for a fixture study, two names that differ only in case. Gives one
// line per fault.

#include <QString>
#include <QStringList>
#include <vector>

#include "reports/layer/ReportDefinition.h"
#include "reports/layer/ReportObject.h"

class ReportHandler;

struct LookedUp {
    QString name;
    ReportObjectKind kind;
};

// Prepares the definition with the fixture's handler to find its unanswered variables.
QStringList lintDefinition(ReportDefinition& definition, const std::vector<LookedUp>& lookedUp, ReportHandler& fixture);
