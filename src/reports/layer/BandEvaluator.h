#pragma once
// Evaluates band instances: announces each object to the handler, evaluates
// its texts once (translated from the source text, variables replaced), lays
// them out, grows and shifts the objects and the band.

#include <QString>
#include <functional>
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

    // An instance of the band's objects that `which` accepts (all when empty), moved right by dx.
    PlacedBand evaluate(const ReportBand& band, const std::function<bool(const ReportObject&)>& which = {},
                        double dx = 0);
    // The text with each "[name]" replaced by its value; brackets that hold
    // another "[" or are not closed stay as they are.
    QString substitute(const QString& text);

private:
    ReportHandler& handler_;
    const Translator& translator_;
    QString textDomain_;
    std::function<std::optional<QString>(const QString&)> builtIn_;
    std::set<QString> unanswered_;
};
