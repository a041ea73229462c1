/*
 * Decodes annotation bytes into a list and encodes a list back into bytes. Both directions walk
 * the annotations in order with the same running state, a time, a num and a chan that start at 0,
 * so the encoder can leave out what the decoder carries over. Reading goes through WordReader,
 * which checks the remaining length before it hands out bytes and puts the source name in its
 * errors. The encoder runs check on each annotation before it appends that annotation's words, and
 * the file is written only after the whole list is encoded.
 */
#include "wfdb/AnnotationFile.h"

#include <cstdint>

#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "wfdb/FileBytes.h"

namespace wfdb {

namespace {

constexpr int kSkip = 59;
constexpr int kNum = 60;
constexpr int kSub = 61;
constexpr int kChn = 62;
constexpr int kAux = 63;
constexpr int kCodeShift = 10;
constexpr int kFieldMask = 0x3FF;
constexpr std::size_t kMaxAuxBytes = 255;  // the length must fit the byte WFDB readers keep it in

// Only the low 8 bits count, read as two's complement. The encoder stores -1 as the 10-bit field
// 1023, whose low byte 255 gives -1 again.
int signedByte(int field)
{
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(field & 0xFF));
}

// Walks the bytes without copying them. It holds a view and a reference, so both the bytes and the
// source name must outlive it.
class WordReader {
public:
    WordReader(std::string_view bytes, const std::string& source) : bytes_(bytes), source_(source) {}

    bool atEnd() const { return position_ == bytes_.size(); }
    std::size_t position() const { return position_; }

    int word(const char* inside)
    {
        const std::string_view two = take(2, inside);
        // The casts to unsigned char keep bytes above 127 from turning negative. The bytes 05 04
        // (hex) give 0x0405, which is code 1 with field 5.
        return static_cast<unsigned char>(two[0]) | static_cast<unsigned char>(two[1]) << 8;
    }

    std::string_view take(std::size_t count, const char* inside)
    {
        // position_ never passes the size, so this subtraction cannot wrap, whereas position_ +
        // count could for a huge count.
        if (bytes_.size() - position_ < count) {
            fail(std::string("cut inside ") + inside + " at byte " + std::to_string(position_));
        }
        const std::string_view part = bytes_.substr(position_, count);
        position_ += count;
        return part;
    }

    [[noreturn]] void fail(const std::string& what) const { throw Exception(source_ + ": " + what); }

private:
    std::string_view bytes_;
    const std::string& source_;
    std::size_t position_ = 0;
};

void appendWord(std::string& out, int word)
{
    out.push_back(static_cast<char>(word & 0xFF));
    out.push_back(static_cast<char>((word >> 8) & 0xFF));
}

// previousSample is 0 for the first annotation and afterwards a sample that has passed these
// checks. The tests on sample build on each other, so their order matters.
void check(const Annotation& a, std::size_t index, std::int64_t previousSample)
{
    const auto fail = [&](const std::string& what) {
        throw Exception("annotation " + std::to_string(index) + ": " + what);
    };
    if (a.code < 1 || a.code > kMaxAnnotationCode) fail("code " + std::to_string(a.code) + " is outside 1..49");
    if (a.sample < 0) fail("sample " + std::to_string(a.sample) + " is before the record start");
    if (a.sample < previousSample) {
        fail("sample " + std::to_string(a.sample) + " comes before the previous one's " +
             std::to_string(previousSample));
    }
    // Both samples are known to be non-negative and in order here, so the difference cannot
    // overflow. The limit is what a signed 32-bit SKIP interval can hold.
    if (a.sample - previousSample > INT32_MAX) fail("more than 2^31 - 1 samples after the previous one");
    if (a.subtype < -128 || a.subtype > 127) fail("subtype " + std::to_string(a.subtype) + " is outside -128..127");
    if (a.num < -128 || a.num > 127) fail("num " + std::to_string(a.num) + " is outside -128..127");
    if (a.chan < 0 || a.chan > 255) fail("chan " + std::to_string(a.chan) + " is outside 0..255");
    // The extra 1 is the NUL that the encoder stores after the text and counts in the length.
    if (a.aux.size() + 1 > kMaxAuxBytes) fail("aux text of " + std::to_string(a.aux.size()) + " bytes is over 254");
    if (a.aux.find('\0') != std::string::npos) fail("aux text holds a NUL byte");
}

}  // namespace

std::vector<Annotation> parseAnnotations(std::string_view bytes, const std::string& sourceName)
{
    std::vector<Annotation> annotations;
    WordReader in(bytes, sourceName);
    std::int64_t time = 0;
    int num = 0;
    int chan = 0;
    for (;;) {
        if (in.atEnd()) in.fail("ends at byte " + std::to_string(in.position()) + " without its end word");
        // Kept from before the word is read, so that errors name the byte where the word starts.
        const std::size_t at = in.position();
        const int word = in.word("a word");
        // Bytes after the end word are not looked at.
        if (word == 0) return annotations;
        const int code = word >> kCodeShift;
        const int field = word & kFieldMask;
        // The returned reference points into the vector, so it holds only until the next
        // annotation is appended.
        const auto modify = [&](const char* name) -> Annotation& {
            if (annotations.empty()) {
                in.fail(std::string(name) + " at byte " + std::to_string(at) + " comes before any annotation");
            }
            return annotations.back();
        };
        if (code <= kMaxAnnotationCode) {
            time += field;
            // Tested at the annotation and not at the SKIP, so a SKIP to -5 followed by a field of
            // 7 is accepted with time 2.
            if (time < 0) in.fail("annotation at byte " + std::to_string(at) + " falls before the record start");
            // The num and chan in force are copied in, while the subtype starts at 0 and the aux
            // text empty because those do not carry over.
            annotations.push_back({time, code, 0, chan, num, {}});
        } else if (code == kSkip) {
            const int high = in.word("a SKIP interval");
            const int low = in.word("a SKIP interval");
            // The two words are joined as unsigned bits and only then read as signed: high FFFF
            // and low FFFB (hex) give -5, a step back in time.
            time += static_cast<std::int32_t>(static_cast<std::uint32_t>(high) << 16 | static_cast<std::uint32_t>(low));
        } else if (code == kNum) {
            num = signedByte(field);
            // Before the first annotation there is nothing to change, but the value is still kept
            // for those that follow. CHN works the same way.
            if (!annotations.empty()) annotations.back().num = num;
        } else if (code == kSub) {
            modify("SUB").subtype = signedByte(field);
        } else if (code == kChn) {
            chan = field & 0xFF;
            if (!annotations.empty()) annotations.back().chan = chan;
        } else if (code == kAux) {
            Annotation& target = modify("AUX");
            std::string_view text = in.take(static_cast<std::size_t>(field), "an aux text");
            // The pad byte is not counted in the field: a text of 5 bytes takes 6, and without
            // this step the next word would be read from the wrong byte.
            in.take(static_cast<std::size_t>(field % 2), "an aux text");
            while (!text.empty() && text.back() == '\0')
                text.remove_suffix(1);
            target.aux = std::string(text);
        } else {
            in.fail("code " + std::to_string(code) + " at byte " + std::to_string(at) + " is not an annotation code");
        }
    }
}

std::vector<Annotation> readAnnotations(const std::string& path)
{
    return parseAnnotations(readWholeFile(path), path);
}

std::string encodeAnnotations(const std::vector<Annotation>& annotations)
{
    std::string out;
    std::int64_t time = 0;
    int num = 0;
    int chan = 0;
    for (std::size_t i = 0; i < annotations.size(); ++i) {
        const Annotation& a = annotations[i];
        check(a, i, time);
        const std::int64_t interval = a.sample - time;
        time = a.sample;
        // An interval up to 1023 fits the annotation word itself. One of 1024 becomes a SKIP word,
        // the words 0 and 1024, and then the annotation with field 0.
        if (interval > kFieldMask) {
            const auto skip = static_cast<std::uint32_t>(interval);
            appendWord(out, kSkip << kCodeShift);
            appendWord(out, static_cast<int>(skip >> 16));
            appendWord(out, static_cast<int>(skip & 0xFFFF));
            appendWord(out, a.code << kCodeShift);
        } else {
            appendWord(out, a.code << kCodeShift | static_cast<int>(interval));
        }
        // The subtype is written whenever it is not 0, since the decoder starts each annotation at
        // 0. Chan and num are compared with the previous annotation's instead, so a return to 0 is
        // written too.
        if (a.subtype != 0) appendWord(out, kSub << kCodeShift | (a.subtype & kFieldMask));
        if (a.chan != chan) appendWord(out, kChn << kCodeShift | a.chan);
        if (a.num != num) appendWord(out, kNum << kCodeShift | (a.num & kFieldMask));
        chan = a.chan;
        num = a.num;
        if (!a.aux.empty()) {
            // "(AFL" has length 5 with its NUL; as that is odd, a second NUL is added, which the
            // stored length leaves out.
            const std::size_t length = a.aux.size() + 1;
            appendWord(out, kAux << kCodeShift | static_cast<int>(length));
            out += a.aux;
            out.push_back('\0');
            if (length % 2 != 0) out.push_back('\0');
        }
    }
    // No annotation can be mistaken for this end word, as check requires a code of at least 1. An
    // empty list encodes to just these two bytes.
    appendWord(out, 0);
    return out;
}

void writeAnnotations(const std::string& path, const std::vector<Annotation>& annotations)
{
    writeFileAtomically(path, encodeAnnotations(annotations));
}

}  // namespace wfdb
