/*
 * Writes beat truth as a tab-separated table and reads it back strictly. Each beat becomes one
 * line per lead, with the beat's own columns repeated on every line. The reader checks the three
 * header lines, then rebuilds the beats by counting leads: beats and leads must come in the order
 * they were written, and the first deviation throws with the number of the line last read.
 */
#include "ecgsynth/TruthFile.h"

#include <limits>
#include <string>
#include <string_view>

#include "platform/Exception.h"
#include "platform/NumberText.h"

namespace ecgsynth {

namespace {

constexpr std::string_view kTitle = "# synthetic ECG truth";
constexpr std::string_view kRateKey = "sample_rate_hz";
constexpr std::string_view kColumns =
    "beat\tsample\ttype\trr_ms\tbpm\tlead\tqrs_onset\tj_point\tiso_uv\tst60_uv\tst80_uv";
constexpr int kColumnCount = 11;

// Two tabs in a row yield an empty field between them, so the field count stays exact. The views
// point into the caller's line and go stale when it is overwritten.
std::vector<std::string_view> splitTabs(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        // Without a further tab the count is far too long, and substr cuts it at the end of the
        // line.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

}  // namespace

void TruthFile::write(std::ostream& out, int sampleRateHz, const std::vector<BeatTruth>& beats)
{
    using numbertext::formatFixed;
    using numbertext::formatInt;
    out << kTitle << '\n' << kRateKey << '\t' << sampleRateHz << '\n' << kColumns << '\n';
    for (std::size_t b = 0; b < beats.size(); ++b) {
        const BeatTruth& beat = beats[b];
        // Built once per beat, so all its lead lines carry identical text, which read() insists
        // on.
        const std::string beatPart = formatInt(static_cast<std::int64_t>(b)) + '\t' + formatInt(beat.sample) + '\t' +
                                     annotationCode(beat.type) + '\t' + formatFixed(beat.rrMs, 3) + '\t' +
                                     formatFixed(beat.bpm, 3) + '\t';
        for (int lead = 0; lead < kLeadCount; ++lead) {
            const LeadTruth& t = beat.leads[static_cast<std::size_t>(lead)];
            out << beatPart << leadName(static_cast<Lead>(lead)) << '\t' << formatInt(t.qrsOnsetSample) << '\t'
                << formatInt(t.jPointSample) << '\t' << formatFixed(t.isoUv, 3) << '\t' << formatFixed(t.st60Uv, 3)
                << '\t' << formatFixed(t.st80Uv, 3) << '\n';
        }
    }
}

TruthFile::Contents TruthFile::read(std::istream& in)
{
    Contents contents;
    std::string line;
    int lineNumber = 0;
    auto fail = [&lineNumber]() { return Exception("TruthFile: malformed line " + std::to_string(lineNumber)); };
    // A line without its line end is a file cut short, which may have cut a number.
    auto next = [&]() {
        ++lineNumber;
        if (!std::getline(in, line) || in.eof()) throw fail();
    };
    next();
    if (line != kTitle) throw fail();
    next();
    const auto header = splitTabs(line);
    // A missing field, a wrong key or an unreadable number all become 0, which the range check
    // below refuses.
    const std::int64_t rate =
        header.size() == 2 && header[0] == kRateKey ? numbertext::parseInt(header[1]).value_or(0) : 0;
    if (rate <= 0 || rate > std::numeric_limits<int>::max()) throw fail();
    contents.sampleRateHz = static_cast<int>(rate);
    next();
    if (line != kColumns) throw fail();

    // Starting at a full count makes the first line open beat 0, and lets a table without beats
    // pass the check at the end.
    int leadsRead = kLeadCount;  // of the last beat
    std::string beatColumns;     // beat to bpm, as the beat's first line has them
    while (in.peek() != std::char_traits<char>::eof()) {
        next();
        const auto f = splitTabs(line);
        if (f.size() != kColumnCount) throw fail();
        const auto beatIndex = numbertext::parseInt(f[0]);
        const auto sample = numbertext::parseInt(f[1]);
        const auto type = f[2].size() == 1 ? beatTypeFromCode(f[2][0]) : std::nullopt;
        const auto rr = numbertext::parseDouble(f[3]);
        const auto bpm = numbertext::parseDouble(f[4]);
        const auto lead = leadFromName(f[5]);
        const auto onset = numbertext::parseInt(f[6]);
        const auto j = numbertext::parseInt(f[7]);
        const auto iso = numbertext::parseDouble(f[8]);
        const auto st60 = numbertext::parseDouble(f[9]);
        const auto st80 = numbertext::parseDouble(f[10]);
        if (!beatIndex || !sample || !type || !rr || !bpm || !lead || !onset || !j || !iso || !st60 || !st80)
            throw fail();
        // Every line repeats its beat's columns; a line that differs was altered, and only its
        // beat's first line would be believed.
        const std::string_view lineBeatColumns(line.data(), static_cast<std::size_t>(f[5].data() - line.data()));
        if (leadsRead == kLeadCount) {  // a new beat starts
            if (*beatIndex != static_cast<std::int64_t>(contents.beats.size()) || leadIndex(*lead) != 0) throw fail();
            contents.beats.push_back({*sample, *type, *rr, *bpm, {}});
            // Copied into a string because the view points into line, which the next read
            // overwrites. The comparison is of text, so 60.0 against 60.000 counts as a
            // difference.
            beatColumns = lineBeatColumns;
            leadsRead = 0;
        } else if (lineBeatColumns != beatColumns || leadIndex(*lead) != leadsRead) {
            throw fail();
        }
        contents.beats.back().leads[static_cast<std::size_t>(leadsRead++)] = {*onset, *j, *iso, *st60, *st80};
    }
    // The input ended on a whole line, but in the middle of a beat.
    if (leadsRead != kLeadCount) throw fail();
    return contents;
}

}  // namespace ecgsynth
