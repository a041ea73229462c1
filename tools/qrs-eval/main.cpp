// qrs-eval: the on-line QRS detector on WFDB records, beat by beat against
// their reference annotations.
//
//   qrs-eval [--beats-out DIR] [--step SEC] PATH...
//
// A PATH is a record without extension ("../shared/data/mitdb/100") or a
// folder, whose records (a header with an .atr beside it) run in name order.
// Each record runs through the live chain (1000 Hz unit counts, 250 Hz
// integrating downsampler, a detection step whenever the signal has grown
// SEC past the detector's time plus its delay; 0.2 s by default). Per record
// it prints TP, FN, FP, Se and +P of the valid beats and of all appended
// beats, and the end of the evaluation window; then the gross totals over all
// records and over those without pacemaker, and last
//   TOTAL Se=<xx.xx>% +P=<xx.xx>%
// for the valid beats of all records. --beats-out writes DIR/<record>.txt,
// one valid detected fiducial time in seconds per line.

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "qrs-eval/RecordEvaluation.h"
#include "qrs-eval/RecordFolder.h"

namespace fs = std::filesystem;
using namespace qrseval;

namespace {

struct Arguments {
    std::vector<std::string> records;
    std::string beatsOut;
    LiveOptions options;
};

void usage()
{
    std::cerr << "usage: qrs-eval [--beats-out DIR] [--step SEC] PATH...\n"
                 "  PATH: a WFDB record without extension, or a folder of records with .atr annotations\n";
}

bool parse(int argc, char** argv, Arguments& arguments)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--beats-out" && i + 1 < argc) {
            arguments.beatsOut = argv[++i];
        } else if (argument == "--step" && i + 1 < argc) {
            const auto step = numbertext::parseDouble(argv[++i]);
            if (!step || *step <= 0) return false;
            arguments.options.stepSec = *step;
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

std::string countsText(const MatchCounts& counts)
{
    return numbertext::formatC("%7lld %5lld %5lld %7.2f %7.2f", counts.truePositives, counts.falseNegatives,
                               counts.falsePositives, counts.sensitivity(), counts.positivePredictivity());
}

void writeBeats(const fs::path& folder, const RecordResult& result)
{
    std::string text;
    for (double t : result.validBeatsSec)
        text += fixed(t, 3) + "\n";
    fs::create_directories(folder);
    writeFileAtomically((folder / (result.name + ".txt")).string(), text);
}

}  // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    if (!parse(argc, argv, arguments)) {
        usage();
        return 2;
    }
    std::cout
        << "record      valid: TP    FN    FP      Se      +P |   all: TP    FN    FP      Se      +P |  end (s)\n";
    MatchCounts valid;
    MatchCounts all;
    MatchCounts validUnpaced;
    MatchCounts allUnpaced;
    int unpacedRecords = 0;
    for (const std::string& record : arguments.records) {
        RecordResult result;
        try {
            result = evaluateRecord(record, arguments.options);
        } catch (const Exception& e) {
            std::cerr << "qrs-eval: " << e.message() << "\n";
            return 1;
        }
        std::cout << result.name << std::string(result.name.size() < 8 ? 8 - result.name.size() : 1, ' ')
                  << countsText(result.validBeats) << " | " << countsText(result.allBeats) << " | "
                  << fixed(result.endSec, 1) << "\n";
        valid += result.validBeats;
        all += result.allBeats;
        if (!qrseval::isPacedMitBihRecord(result.name)) {
            validUnpaced += result.validBeats;
            allUnpaced += result.allBeats;
            ++unpacedRecords;
        }
        if (!arguments.beatsOut.empty()) writeBeats(arguments.beatsOut, result);
    }
    const auto records = arguments.records.size();
    std::cout << "gross (" << records << " records)          " << countsText(valid) << " | " << countsText(all) << "\n";
    std::cout << "gross without pacemaker (" << unpacedRecords << ") " << countsText(validUnpaced) << " | "
              << countsText(allUnpaced) << "\n";
    std::cout << "TOTAL Se=" << fixed(valid.sensitivity(), 2) << "% +P=" << fixed(valid.positivePredictivity(), 2)
              << "%\n";
    return 0;
}
