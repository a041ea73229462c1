/*
 * Parses the text of a record header into a Header, line by line. The first line that is neither
 * blank nor a comment is the record line; it fixes how many signal lines must follow, and each of
 * those fills the next slot. Fields cuts a line at its blanks, and the small number parsers check
 * type and range, reporting errors through a Place that knows the file and line. Once all lines
 * are in, the signals are checked against each other for how they share files.
 */
#include "wfdb/Header.h"

#include <charconv>
#include <climits>
#include <cmath>

#include "platform/Exception.h"
#include "platform/NumberText.h"

namespace wfdb {

namespace {

constexpr double uncalibratedGain = 200;

bool isBlank(char c)
{
    // The carriage return counts as blank, so lines ending in CR LF parse like those ending in LF.
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Where an error is: the file and its line.
struct Place {
    // Only a reference, so a Place must not outlive the source name it was made with.
    const std::string& source;
    int line;

    [[noreturn]] void fail(const std::string& what) const
    {
        throw Exception(source + " line " + std::to_string(line) + ": " + what);
    }
};

// Blank-separated fields of one line; the description keeps its inner blanks.
class Fields {
public:
    explicit Fields(std::string_view line) : rest_(line) {}

    // Once the line is used up it returns nullopt on each further call, which lets the callers try
    // optional fields one after the other.
    std::optional<std::string_view> next()
    {
        rest_ = trimmed(rest_);
        if (rest_.empty()) return std::nullopt;
        std::size_t end = 0;
        while (end < rest_.size() && !isBlank(rest_[end]))
            ++end;
        const std::string_view field = rest_.substr(0, end);
        rest_.remove_prefix(end);
        return field;
    }

    std::string_view remainder() const { return trimmed(rest_); }

private:
    std::string_view rest_;
};

// The bounds are inclusive. Callers that narrow the result to int pass bounds that fit one, so the
// cast loses nothing.
std::int64_t integer(std::string_view text, const char* what, std::int64_t min, std::int64_t max, const Place& at)
{
    const auto value = numbertext::parseInt(text);
    if (!value) at.fail(std::string(what) + " '" + std::string(text) + "' is not an integer");
    if (*value < min || *value > max) {
        at.fail(std::string(what) + " " + std::string(text) + " is outside " + std::to_string(min) + ".." +
                std::to_string(max));
    }
    return *value;
}

int intField(std::string_view text, const char* what, const Place& at)
{
    return static_cast<int>(integer(text, what, INT_MIN, INT_MAX, at));
}

double real(std::string_view text, const char* what, const Place& at)
{
    const auto value = numbertext::parseDouble(text);
    // Infinities and NaN are refused even if the number parser accepts them.
    if (!value || !std::isfinite(*value)) at.fail(std::string(what) + " '" + std::string(text) + "' is not a number");
    return *value;
}

// Leading decimal digits of `text`, removed from it; nullopt when there are none.
std::optional<std::int64_t> takeDigits(std::string_view& text)
{
    // The first character is tested because from_chars would also take a minus sign; "-3" must
    // yield nullopt here.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number too large for 64 bits also ends as nullopt, and text is then left as it was.
    if (result.ec != std::errc()) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(result.ptr - text.data()));
    return value;
}

// format[xspf][:skew][+offset]
void parseFormat(std::string_view field, SignalDescription& signal, const Place& at)
{
    // The field is eaten from the front during parsing, so the error texts need this copy of it.
    const std::string whole(field);
    const auto format = takeDigits(field);
    if (!format) at.fail("signal format '" + whole + "' is not understood");
    if (*format != 16 && *format != 212) {
        at.fail("signal format " + std::to_string(*format) + " is not supported (only 16 and 212)");
    }
    signal.format = static_cast<int>(*format);
    // A default by format, which an ADC resolution field later on the line replaces.
    signal.adcResolution = signal.format == 212 ? 12 : 16;
    // Each round takes one tag and its number. "212x1:0+512" sets format 212, accepts x1 and :0
    // because they ask for nothing special, and stores 512 as the byte offset. The tags may come
    // in any order, and a tag without digits is an error.
    while (!field.empty()) {
        const char tag = field.front();
        field.remove_prefix(1);
        const auto value = takeDigits(field);
        if (!value || (tag != 'x' && tag != ':' && tag != '+')) {
            at.fail("signal format '" + whole + "' is not understood");
        }
        if (tag == 'x' && *value != 1) {
            at.fail("signal format '" + whole + "': several samples per frame are not supported");
        }
        if (tag == ':' && *value != 0) at.fail("signal format '" + whole + "': a skew is not supported");
        if (tag == '+') signal.byteOffset = *value;
    }
}

// gain[(baseline)][/units]
void parseGain(std::string_view field, SignalDescription& signal, std::optional<int>& baseline, const Place& at)
{
    const std::string whole(field);
    // The gain ends at the first '(' or '/'. "200(1024)/mV" splits into gain 200, baseline 1024
    // and units mV; a plain "200" leaves the baseline unset and the units as they were.
    const std::size_t cut = field.find_first_of("(/");
    const double gain = real(field.substr(0, cut), "gain", at);
    // A gain of 0 means uncalibrated in WFDB headers and is replaced by the default of 200.
    signal.gain = gain == 0 ? uncalibratedGain : gain;
    field = cut == std::string_view::npos ? std::string_view() : field.substr(cut);
    if (!field.empty() && field.front() == '(') {
        const std::size_t close = field.find(')');
        if (close == std::string_view::npos) at.fail("gain field '" + whole + "' has no ')' after its baseline");
        baseline = intField(field.substr(1, close - 1), "baseline", at);
        field.remove_prefix(close + 1);
    }
    // All that follows the slash belongs to the units, and a slash with nothing after it leaves
    // the units unchanged.
    if (!field.empty() && field.front() == '/') {
        if (field.size() > 1) signal.units = std::string(field.substr(1));
        field = {};
    }
    // Catches text between the ')' and the end that does not start with a slash, as in "200(0)mV".
    if (!field.empty()) at.fail("gain field '" + whole + "' is not understood");
}

SignalDescription parseSignalLine(std::string_view line, const Place& at)
{
    Fields fields(line);
    SignalDescription signal;
    // The line must not be blank, or there would be no first field to dereference; parseHeader
    // skips blank lines before it calls this.
    signal.fileName = std::string(*fields.next());
    if (signal.fileName == "-") at.fail("signals read from standard input ('-') are not supported");
    const auto format = fields.next();
    if (!format) at.fail("signal line has no format");
    parseFormat(*format, signal, at);

    // Kept apart from the signal because "no baseline given" must stay distinct from a baseline of
    // 0 until the ADC zero is known.
    std::optional<int> baseline;
    if (const auto gain = fields.next()) parseGain(*gain, signal, baseline, at);
    // The optional fields go by position: a line that ends early leaves the remaining ones at
    // their defaults, and none can be skipped to reach a later one.
    if (const auto bits = fields.next())
        signal.adcResolution = static_cast<int>(integer(*bits, "ADC resolution", 0, 32, at));
    if (const auto zero = fields.next()) signal.adcZero = intField(*zero, "ADC zero", at);
    // Without a baseline in the gain field the ADC zero serves, so this must come after that field
    // is read.
    signal.baseline = baseline.value_or(signal.adcZero);
    if (const auto first = fields.next()) signal.initialValue = intField(*first, "initial value", at);
    if (const auto sum = fields.next()) signal.checksum = intField(*sum, "checksum", at);
    if (const auto block = fields.next()) {
        signal.blockSize = static_cast<int>(integer(*block, "block size", 0, INT_MAX, at));
    }
    signal.description = std::string(fields.remainder());
    return signal;
}

void parseRecordLine(std::string_view line, Header& header, const Place& at)
{
    Fields fields(line);
    // As with signal lines, the caller has made sure that the line is not blank.
    const std::string_view name = *fields.next();
    if (name.find('/') != std::string_view::npos) {
        at.fail("multi-segment record '" + std::string(name) + "' is not supported");
    }
    header.recordName = std::string(name);
    const auto count = fields.next();
    if (!count) at.fail("record line has no number of signals");
    // Creates the empty slots that the signal lines fill later; the upper bound also limits what a
    // header can make this allocate.
    header.signals.resize(static_cast<std::size_t>(integer(*count, "number of signals", 0, kMaxSignals, at)));
    if (const auto frequency = fields.next()) {
        // Only the part before a slash is used, so "360/720" gives 360. Without a slash, find
        // returns npos and the whole field is taken.
        header.samplingFrequencyHz = real(frequency->substr(0, frequency->find('/')), "sampling frequency", at);
        if (header.samplingFrequencyHz <= 0)
            at.fail("sampling frequency " + std::string(*frequency) + " is not above 0");
    }
    // Whatever follows the number of samples on the record line is not read.
    if (const auto length = fields.next()) {
        header.samplesPerSignal = integer(*length, "number of samples", 0, INT64_MAX, at);
    }
}

// Signals of one file are interleaved in it, so they must come together and
// agree on how the file is laid out.
void checkFileGroups(const Header& header, const std::string& sourceName)
{
    // Comparing neighbours is enough within a group, as equality passes along from one signal to
    // the next. With fewer than two signals nothing is compared.
    for (std::size_t i = 1; i < header.signals.size(); ++i) {
        const SignalDescription& signal = header.signals[i];
        const SignalDescription& previous = header.signals[i - 1];
        const std::string where = sourceName + ": signals " + std::to_string(i - 1) + " and " + std::to_string(i);
        if (signal.fileName == previous.fileName) {
            if (signal.format != previous.format || signal.byteOffset != previous.byteOffset) {
                throw Exception(where + " share " + signal.fileName + " but differ in format or byte offset");
            }
            continue;
        }
        // The file name differs from the previous signal's, so it must be new. For the files a, b,
        // a the third signal finds a at index 0 and is refused; the bound leaves out the
        // neighbour, which was already compared.
        for (std::size_t j = 0; j + 1 < i; ++j) {
            if (header.signals[j].fileName == signal.fileName) {
                throw Exception(sourceName + ": signal " + std::to_string(i) + " names " + signal.fileName +
                                " again after other files; the signals of one file must be on consecutive lines");
            }
        }
    }
}

}  // namespace

Header parseHeader(std::string_view text, const std::string& sourceName)
{
    Header header;
    bool haveRecordLine = false;
    std::size_t signalLines = 0;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // For a last line without a newline, end is npos and substr takes all that is left.
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Counted before blank lines and comments are skipped, so the numbers in error texts match
        // the file, starting at 1.
        const Place at{sourceName, ++lineNumber};
        if (line.empty()) continue;
        // Comments are accepted anywhere, even before the record line, and are kept in file order
        // without the '#'.
        if (line.front() == '#') {
            header.comments.emplace_back(trimmed(line.substr(1)));
        } else if (!haveRecordLine) {
            parseRecordLine(line, header, at);
            haveRecordLine = true;
        } else if (signalLines < header.signals.size()) {
            // signalLines is both the number of lines seen and the index of the next free slot.
            header.signals[signalLines++] = parseSignalLine(line, at);
        } else {
            at.fail("more signal lines than the " + std::to_string(header.signals.size()) +
                    " signals the record line declares");
        }
    }
    if (!haveRecordLine) throw Exception(sourceName + ": no record line");
    // Must come before the group check, which would otherwise compare slots that no line has
    // filled.
    if (signalLines < header.signals.size()) {
        throw Exception(sourceName + ": the record line declares " + std::to_string(header.signals.size()) +
                        " signals but there are " + std::to_string(signalLines) + " signal lines");
    }
    checkFileGroups(header, sourceName);
    return header;
}

}  // namespace wfdb
