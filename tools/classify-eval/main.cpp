// classify-eval: the post-test beat classification on WFDB records, after
// qrs-eval's live detection, against the reference annotations in AAMI
// classes.
//
//   classify-eval [--dump] [--from SEC] PATH...
//
// A PATH is a record without extension ("../shared/data/mitdb/100", or a
// synth-ecg record, whose .atr holds its truth) or a folder, whose records (a
// header with an .atr beside it) run in name order. Per record it prints the
// detection counts, the reference beats, sensitivity and positive
// predictivity of the V and S labels, the classes made and their purity;
// then the totals over the records without pacemaker and, last,
//   TOTAL V Se=<x>% +P=<x>% S Se=<x>% +P=<x>% classes=<n> purity=<x>%
// over all records. --dump adds, under each record, one line per class in
// labelling order: members, type, the paired beats by reference class and
// their majority, mean RR, r2, the similarity S to the normal class, the
// width W, and what gave the type (the normal class, a copy from an earlier
// class, a rule of the table, no rule, or a lone beat's rhythm). --from sets
// the start of the evaluation window (300 s by default).

#include <iostream>
#include <string>
#include <vector>

#include "classify-eval/RecordClassification.h"
#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "qrs-eval/RecordFolder.h"

using namespace classifyeval;

namespace {

struct Arguments {
    std::vector<std::string> records;
    bool dump = false;
    EvaluationOptions options;
};

void usage()
{
    std::cerr << "usage: classify-eval [--dump] [--from SEC] PATH...\n"
                 "  PATH: a WFDB record without extension, or a folder of records with .atr annotations\n";
}

bool parse(int argc, char** argv, Arguments& arguments)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--dump") {
            arguments.dump = true;
        } else if (argument == "--from" && i + 1 < argc) {
            const auto from = numbertext::parseDouble(argv[++i]);
            if (!from || *from < 0) return false;
            arguments.options.fromSec = *from;
        } else if (!argument.empty() && argument[0] == '-') {
            return false;
        } else {
            const auto named = qrseval::recordsNamedBy(argument);
            arguments.records.insert(arguments.records.end(), named.begin(), named.end());
        }
    }
    return !arguments.records.empty();
}

std::string fixed(double value, int decimals)
{
    return numbertext::formatFixed(value, decimals);
}

std::string labelText(const LabelCounts& counts)
{
    return numbertext::formatC("%6lld %6lld %7.2f %7.2f", counts.referenceBeats, counts.labelledBeats,
                               counts.sensitivity(), counts.positivePredictivity());
}

std::string figuresText(const RecordFigures& figures)
{
    return numbertext::formatC("%7lld %5lld %5lld", figures.detection.truePositives, figures.detection.falseNegatives,
                               figures.detection.falsePositives) +
           " | " + labelText(figures.ventricular) + " | " + labelText(figures.supraventricular) + " | " +
           numbertext::formatC("%5d %7.2f", figures.classes, figures.purity());
}

std::string sourceText(const TBeatClassificator::ClassLabelling& labelling)
{
    using Source = TBeatClassificator::ClassLabelling::Source;
    switch (labelling.source) {
        case Source::normalClass:
            return "normal class";
        case Source::copied:
            return "copy of class " + numbertext::formatInt(labelling.copiedFrom);
        case Source::rule:
            return "rule " + numbertext::formatInt(labelling.rule);
        case Source::noRule:
            return "no rule";
        case Source::rhythm:
            return "lone-beat rhythm";
    }
    return "?";
}

void dump(const RecordFigures& figures)
{
    std::cout << "  class  members type |  paired N     S     V     F     Q  maj |  RR (s)      r2       S   W (s) | "
                 "type from\n";
    for (const ClassRow& row : figures.classRows) {
        const auto majority = row.majority();
        const auto& a = row.pairedByAami;
        const auto& l = row.labelling;
        std::cout << numbertext::formatC(
                         "  %5d %8d %4d | %5lld %5lld %5lld %5lld %5lld   %c  | %7.3f %7.3f %7.3f %7.3f | ", l.code,
                         row.members, l.basicType, a[0], a[1], a[2], a[3], a[4], majority ? aamiLetter(*majority) : '-',
                         row.meanRRSec, l.r2, l.similarityToNormal, l.widthSec)
                  << sourceText(l) << "\n";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    if (!parse(argc, argv, arguments)) {
        usage();
        return 2;
    }
    const std::string header =
        "record   detect: TP    FN    FP |  V: ref  label      Se      +P |  S: ref  label      Se      +P | "
        "classes purity\n";
    std::cout << header;
    RecordFigures total;
    RecordFigures unpaced;
    int unpacedRecords = 0;
    for (const std::string& record : arguments.records) {
        RecordFigures figures;
        try {
            figures = classifyRecord(record, arguments.options);
        } catch (const Exception& e) {
            std::cerr << "classify-eval: " << e.message() << "\n";
            return 1;
        }
        std::cout << figures.name << std::string(figures.name.size() < 8 ? 8 - figures.name.size() : 1, ' ')
                  << figuresText(figures) << "\n";
        if (arguments.dump) {
            dump(figures);
            std::cout << header;
        }
        total += figures;
        if (!qrseval::isPacedMitBihRecord(figures.name)) {
            unpaced += figures;
            ++unpacedRecords;
        }
    }
    std::cout << "all (" << arguments.records.size() << ")  " << figuresText(total) << "\n";
    std::cout << "unpaced (" << unpacedRecords << ") " << figuresText(unpaced) << "\n";
    std::cout << "TOTAL V Se=" << fixed(total.ventricular.sensitivity(), 2)
              << "% +P=" << fixed(total.ventricular.positivePredictivity(), 2)
              << "% S Se=" << fixed(total.supraventricular.sensitivity(), 2)
              << "% +P=" << fixed(total.supraventricular.positivePredictivity(), 2) << "% classes=" << total.classes
              << " purity=" << fixed(total.purity(), 2) << "%\n";
    return 0;
}
