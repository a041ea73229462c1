#pragma once
// Evaluates band instances: announces each object to the handler, evaluates
// its texts once (translated from the source text, variables replaced), lays
// them out, grows and shifts the objects and the band.

#include <QString>
#include <functional>
#include <memory>
#include <set>

#include "reports/layer/PlacedBand.h"

class ReportBand;
class ReportObject;
class ReportHandler;
class Translator;

class BandEvaluator {
public:
    // builtIn answers the layer's own variables ("PAGE#", "DATE"), or nothing.
    BandEvaluator(ReportHandler& handler, const Translator& translator, QString textDomain,
                  std::function<std::optional<QString>(const QString&)> builtIn);
    ~BandEvaluator();

    // An instance of the band's objects that `which` accepts (all when empty), moved right by dx.
    PlacedBand evaluate(const ReportBand& band, const std::function<bool(const ReportObject&)>& which = {},
                        double dx = 0);

    // The same in steps, so that a long instance can be stopped between them: begin, then step() until it
    // answers false, then finish(). A step announces objects to the handler up to the next view that
    // reads its data in parts, and reads one part; one instance at a time.
    void begin(const ReportBand& band, const std::function<bool(const ReportObject&)>& which = {}, double dx = 0);
    bool step();
    PlacedBand finish();
    // The text with each "[name]" replaced by its value; brackets that hold
    // another "[" or are not closed stay as they are.
    QString substitute(const QString& text);

private:
    struct Instance;
    void add(ReportObject& object);

    ReportHandler& handler_;
    const Translator& translator_;
    QString textDomain_;
    std::function<std::optional<QString>(const QString&)> builtIn_;
    std::set<QString> unanswered_;
    std::unique_ptr<Instance> instance_;
};
