/*
 * Collects the faults of a report definition in two rounds. The first compares its structure: the
 * objects asked for, the spelling of names and the data sets of the bands. Only when that finds
 * nothing does the second prepare the report with a handler that forwards to the fixture's and
 * notes what stays unanswered.
 */
#include "reports/support/DefinitionLint.h"

#include <map>
#include <set>

#include "reports/layer/ReportHandler.h"
#include "sample-studies/ReportSamples.h"

namespace {

// Passes every call on and notes the variables the fixture does not answer.
class Unanswered : public ReportHandler {
public:
    explicit Unanswered(ReportHandler& fixture) : fixture_(fixture) {}
    std::optional<QString> getValue(const QString& name) override
    {
        std::optional<QString> value = fixture_.getValue(name);
        // Only a missing value counts; an empty text is an answer. The set keeps a name once
        // however often it is asked.
        if (!value) names.insert(name);
        return value;
    }
    void beforePrint(ReportObject& object) override { fixture_.beforePrint(object); }
    void progressStart(int value) override { fixture_.progressStart(value); }
    void progress(int pagesDone) override { fixture_.progress(pagesDone); }
    void progressStop() override { fixture_.progressStop(); }

    std::set<QString> names;

private:
    ReportHandler& fixture_;
};

}  // namespace

QStringList lintDefinition(ReportDefinition& definition, const std::vector<LookedUp>& lookedUp, ReportHandler& fixture)
{
    QStringList faults;
    for (const LookedUp& wanted : lookedUp) {
        // Looked up as the base type, so that an object of the wrong kind is found and told apart
        // from a missing one.
        const auto* object = definition.findAs<ReportObject>(wanted.name);
        if (!object)
            faults << "no object " + wanted.name;
        else if (object->kind() != wanted.kind)
            faults << "object " + wanted.name + " is of another kind";
    }
    std::map<QString, QString> names;  // lower case -> as written
    const auto named = [&](const ReportComponent& component) {
        // The first spelling stays in the map: after "shape1", a "Shape1" is not added, and at
        // points to the earlier name for the message.
        const auto [at, added] = names.emplace(component.name.toLower(), component.name);
        if (!added) faults << "names " + at->second + " and " + component.name + " differ only in case";
    };
    for (const auto& page : definition.pages()) {
        named(*page);
        for (const auto& band : page->bands()) {
            named(*band);
            for (const QString& set : {band->dataSet, band->columnDataSet}) {
                if (set.isEmpty()) continue;
                if (!definition.dataSets().contains(set))
                    faults << "band " + band->name + " names the undeclared data set " + set;
                else if (!definition.dataSet(set))
                    faults << "data set " + set + " is not bound";
            }
            for (const auto& object : band->objects())
                named(*object);
        }
    }
    if (!faults.isEmpty()) return faults;

    Unanswered handler(fixture);
    ReportHandler* own = definition.handler;
    definition.handler = &handler;
    reportsamples::prepare(definition);
    definition.handler = own;
    for (const QString& name : handler.names)
        faults << "no value for [" + name + "]";
    return faults;
}
