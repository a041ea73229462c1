/*
 * Keeps the beat classes in memory, ordered by code, and mirrors them in one binary file of
 * consecutive records. Opening reads the file whole and decodes it record by record; damage is
 * logged and noted, and then either the record is skipped, some of its content is dropped, or
 * loading ends there. Edits touch memory only and raise change flags, on the classification for
 * its set of classes and on each class for its content. A save builds the complete file image
 * first, puts a damaged original aside, replaces the file and only then clears the flags. The
 * destructor saves if a flag is still up. The reading and writing methods and recordSize describe
 * the same layout and must change together.
 */
#include "classification/classes/RawFileBeatClassification.h"

#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "classification/classes/LabelText.h"
#include "platform/AtomicFile.h"
#include "platform/Encoding.h"
#include "platform/Exception.h"
#include "signal/beats/BeatList.h"
#include "signal/core/Signal.h"
#include "trace/Traza.h"

static_assert(std::endian::native == std::endian::little,
              "the class file is read and written in the host's byte order");

namespace {

constexpr std::size_t labelFieldBytes = 64;
// code, label, member count
constexpr std::size_t headBytes = 4 + labelFieldBytes + 4;

// The label's id of a basic type in the class file, "%U" for an unlabelled class.
const char* fileLabelId(int basicType)
{
    static constexpr std::array<const char*, 5> ids = {"%N", "%V", "%F", "%S", "%P"};
    return basicType >= 0 && basicType < static_cast<int>(ids.size()) ? ids[static_cast<std::size_t>(basicType)] : "%U";
}

// Reads back the letters fileLabelId writes; P has no case of its own and shares type 4 with any
// letter not listed.
int basicTypeOfId(char letter)
{
    switch (letter) {
        case 'N':
            return 0;
        case 'V':
            return 1;
        case 'F':
            return 2;
        case 'S':
            return 3;
        default:
            return 4;
    }
}

// Names that files of older versions hold instead of a type id.
int basicTypeOfPlainName(std::string_view name)
{
    if (labelText::equalsIgnoringCase(name, "Normal")) return 0;
    if (labelText::equalsIgnoringCase(name, "Ventricular")) return 1;
    if (labelText::equalsIgnoringCase(name, "Supra ventricular")) return 3;
    return 4;
}

// A label as the class file holds it.
struct FileLabel {
    int basicType = 4;
    std::optional<std::string> subtype;  // UTF-8
};

// The label of a 64-byte field, or the reason it cannot be taken.
std::optional<FileLabel> decodeLabel(std::string_view field, std::string& problem)
{
    // Only the text before the first zero counts; whatever follows it in the field is ignored.
    const std::size_t end = field.find('\0');
    if (end == std::string_view::npos) {
        problem = "label without its terminating zero";
        return std::nullopt;
    }
    const std::string_view text = field.substr(0, end);
    FileLabel label;
    // A text without the percent sign is taken as a plain name, in which no subtype is looked for;
    // an empty one ends as type 4.
    if (text.empty() || text[0] != '%') {
        label.basicType = basicTypeOfPlainName(text);
        return label;
    }
    // A lone "%" has no letter, so a zero stands in and gives type 4. "%V/a/b" gives type 1 and,
    // below, the subtype "a/b".
    label.basicType = basicTypeOfId(text.size() > 1 ? text[1] : '\0');
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return label;
    std::string subtype = encoding::cp1252ToUtf8(text.substr(slash + 1));
    if (subtype.empty()) {
        problem = "label with an empty subtype";
        return std::nullopt;
    }
    // Run only to see whether it throws. A subtype that passes can be saved again, and
    // addSubtypeLabel will not refuse it halfway through readClass. The length limit can still be
    // hit here: "%/" followed by 61 characters fits the field with its zero, but 61 is over the 60
    // allowed.
    try {
        labelText::subtypeOnDisk(subtype, "subtype");
    } catch (const Exception& refused) {
        problem = "label refused (" + refused.message() + ")";
        return std::nullopt;
    }
    label.subtype = std::move(subtype);
    return label;
}

void appendInt32(std::string& out, std::int32_t value)
{
    char bytes[4];
    std::memcpy(bytes, &value, sizeof bytes);
    out.append(bytes, sizeof bytes);
}

void appendFloat64(std::string& out, double value)
{
    char bytes[8];
    std::memcpy(bytes, &value, sizeof bytes);
    out.append(bytes, sizeof bytes);
}

// The whole file as bytes: nullopt when it cannot be opened or read. A file
// that cannot be written is read all the same: its saves fail, and say so.
std::optional<std::string> readWholeFile(const std::string& path)
{
    // The "e" closes the descriptor on exec, so a child program does not inherit it.
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart,
    // and it must be asked before fclose. Without it a half-read file would pass for a complete
    // one.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return std::nullopt;
    return bytes;
}

}  // namespace

// Reads the fields of records one after another; a read that would pass the
// end of the file takes nothing and answers false.
class TRawFileBeatClassification::RecordReader {
public:
    explicit RecordReader(std::string_view bytes) : bytes_(bytes) {}

    std::size_t position() const { return position_; }
    std::size_t left() const { return bytes_.size() - position_; }

    bool bytes(std::size_t count, std::string_view& out)
    {
        // Compared with what is left instead of adding count to the position, since that sum could
        // wrap for a huge count. The position therefore stays within the file and left() cannot
        // underflow.
        if (count > left()) return false;
        out = bytes_.substr(position_, count);
        position_ += count;
        return true;
    }
    bool skip(std::size_t count)
    {
        std::string_view ignored;
        return bytes(count, ignored);
    }
    bool int32(std::int32_t& out) { return value(out); }
    bool float64(double& out) { return value(out); }
    // The caller sizes the vector first: its length decides how many values are read.
    bool float64s(std::vector<double>& out)
    {
        std::string_view field;
        if (!bytes(out.size() * sizeof(double), field)) return false;
        // An empty vector may have no storage, and memcpy must not be given none.
        if (!field.empty()) std::memcpy(out.data(), field.data(), field.size());
        return true;
    }

private:
    template <typename T>
    bool value(T& out)
    {
        std::string_view field;
        if (!bytes(sizeof(T), field)) return false;
        // Copied bytewise because a field may start at an address not aligned for T, where a cast
        // pointer would be undefined behaviour.
        std::memcpy(&out, field.data(), sizeof(T));
        return true;
    }

    std::string_view bytes_;
    std::size_t position_ = 0;
};

TRawFileBeatClassification::TRawFileBeatClassification(TSignal* signal, TBeatList* beatList, const char* path, int mode,
                                                       std::shared_ptr<const TrazaClock> clock)
    : TBeatClassification(signal, beatList),
      path_(path != nullptr ? path : ""),
      unclassified_(0, signal, beatList),
      discarded_(-1, signal, beatList),
      damagedOriginal_("class file", std::move(clock))
{
    if (mode == openMode) {
        // A null path gives the same error as an unreadable file. An existing file of no bytes is
        // different: it loads as a classification without classes.
        const std::optional<std::string> bytes = path != nullptr ? readWholeFile(path_) : std::nullopt;
        if (!bytes) throw Exception("error opening file");
        load(*bytes);
    } else if (mode == createMode) {
        if (path == nullptr) throw Exception("error creating file");
        // The file is created at once, so a path that cannot be written fails here and not at the
        // first save.
        try {
            writeFileAtomically(path_, {});
        } catch (const Exception&) {
            throw Exception("error creating file");
        }
        // The empty file does not hold the two fixed classes yet.
        changed_ = true;
    } else {
        throw Exception("invalid open mode");
    }
}

TRawFileBeatClassification::~TRawFileBeatClassification()
{
    if (!hasChanges()) return;
    // An exception leaving a destructor would end the process, so a failed save is only logged and
    // the edits are lost. A caller that has to know the outcome calls save itself beforehand.
    try {
        save();
    } catch (const std::exception& failure) {
        Traza::instancia()->imprimir(0, "class file %s not saved: %s", path_.c_str(), failure.what());
    }
}

// The fixed 92 bytes are the 72-byte head (code, label, member count), the 4-byte template length
// and two 8-byte RR sums. Each lead adds its template of doubles plus 20 bytes: an 8-byte sum, 8
// reserved bytes and a 4-byte integer sum. With 10 members, template length 100 and 2 leads: 92 +
// 40 + 1600 + 40 = 1772.
long long TRawFileBeatClassification::recordSize(int memberCount, int templateLength, int leadCount)
{
    return 92 + 4LL * memberCount + 8LL * templateLength * leadCount + 20LL * leadCount;
}

TBeatClass* TRawFileBeatClassification::getClass(int code)
{
    const auto entry = classes_.find(code);
    return entry != classes_.end() ? entry->second.get() : nullptr;
}

TBeatClass* TRawFileBeatClassification::createClass(int code)
{
    if (code < 1) throw Exception("TRawFileBeatClassification::createClass : el código de clase no es válido");
    if (classes_.contains(code)) throw Exception("TRawFileBeatClassification::createClass : el código ya está en uso");
    auto& entry = classes_[code];
    entry = std::make_unique<TBeatClass>(code, getSignal(), getBeatList());
    // Deleting or merging does not lower this mark, so createClass() does not hand out the code of
    // a removed class again: with 1 and 5 created and 5 deleted, the next is 6.
    if (code > highestCode_) highestCode_ = code;
    changed_ = true;
    return entry.get();
}

TBeatClass* TRawFileBeatClassification::createClass()
{
    // Adding 1 to INT_MAX would be signed overflow, which is undefined.
    if (highestCode_ == INT_MAX)
        throw Exception("TRawFileBeatClassification::createClass : no quedan códigos de clase");
    return createClass(highestCode_ + 1);
}

void TRawFileBeatClassification::mergeClasses(int targetCode, int sourceCode)
{
    // Without this test, equal codes would merge a class into itself and then erase it.
    if (targetCode == sourceCode) return;
    TBeatClass* target = getClass(targetCode);
    const auto source = classes_.find(sourceCode);
    if (target == nullptr || source == classes_.end()) return;
    // The merge must come before the erase, which destroys the source; pointers to the source are
    // dangling afterwards.
    target->merge(*source->second);
    classes_.erase(source);
    changed_ = true;
}

void TRawFileBeatClassification::deleteClass(int code)
{
    if (classes_.erase(code) > 0) changed_ = true;
}

TBeatClass* TRawFileBeatClassification::firstClass()
{
    // The walk keeps the lowest code it may still give, not an iterator, so classes can be deleted
    // or merged between steps. With classes 1, 4 and 9, the step that gives 4 leaves 5 here; the
    // next one finds 9 even if 4 is gone by then.
    walkFrom_ = INT_MIN;
    return nextClass();
}

TBeatClass* TRawFileBeatClassification::nextClass()
{
    // Empty means the walk is over: further calls keep giving null until firstClass restarts it.
    if (!walkFrom_) return nullptr;
    const auto entry = classes_.lower_bound(*walkFrom_);
    if (entry == classes_.end()) {
        walkFrom_.reset();
        return nullptr;
    }
    // The code after INT_MAX cannot be represented, so the walk is closed instead of advanced.
    if (entry->first == INT_MAX)
        walkFrom_.reset();
    else
        walkFrom_ = entry->first + 1;
    return entry->second.get();
}

void TRawFileBeatClassification::save()
{
    // The whole image is built before the disk is touched, so a subtype that writeClass cannot
    // convert throws while the file is still as it was.
    saveBytes_.clear();
    writeClass(saveBytes_, discarded_);
    writeClass(saveBytes_, unclassified_);
    for (const auto& [code, beatClass] : classes_)
        writeClass(saveBytes_, *beatClass);
    // Has to run before the write, which replaces the damaged bytes on disk.
    damagedOriginal_.keepAside(path_);
    writeFileAtomically(path_, saveBytes_);
    // Comes last, so that after a failed write the changes still count as unsaved and a later save
    // or the destructor tries again.
    forgetChanges();
}

// Takes deep copies of the classes together with the change flag. The label list and the highest
// code are not part of it: after a restore, subtypes added meanwhile are still listed and new
// codes go on from where they were.
TRawFileBeatClassification::Snapshot TRawFileBeatClassification::snapshot() const
{
    std::map<int, TBeatClass> classes;
    for (const auto& [code, beatClass] : classes_)
        classes.emplace(code, beatClass->copy());
    return Snapshot(std::move(classes), unclassified_.copy(), discarded_.copy(), changed_);
}

void TRawFileBeatClassification::restore(Snapshot snapshot)
{
    // Destroys the current class objects, so pointers from getClass or a walk are dangling after a
    // restore. The two fixed classes are assigned in place and keep their addresses.
    classes_.clear();
    for (auto& [code, beatClass] : snapshot.classes_)
        classes_.emplace(code, std::make_unique<TBeatClass>(std::move(beatClass)));
    unclassified_ = std::move(snapshot.unclassified_);
    discarded_ = std::move(snapshot.discarded_);
    changed_ = snapshot.changed_;
    // A walk under way goes on among the classes brought back.
}

bool TRawFileBeatClassification::hasChanges() const
{
    if (changed_ || discarded_.isChanged() || unclassified_.isChanged()) return true;
    for (const auto& [code, beatClass] : classes_)
        if (beatClass->isChanged()) return true;
    return false;
}

void TRawFileBeatClassification::forgetChanges()
{
    changed_ = false;
    discarded_.clearChanged();
    unclassified_.clearChanged();
    for (const auto& [code, beatClass] : classes_)
        beatClass->clearChanged();
}

void TRawFileBeatClassification::load(std::string_view bytes)
{
    RecordReader in(bytes);
    std::set<int> codesRead;
    // Ends for any input: readClass answers true only after moving past at least one record head.
    for (int recordIndex = 0; in.left() > 0; ++recordIndex)
        if (!readClass(in, recordIndex, codesRead)) break;
    if (!loadDamage_.empty()) damagedOriginal_.remember(bytes);
    // Loading is no edit: closing after it leaves the file as it was found.
    forgetChanges();
}

// Reads one record and answers whether the next can be read, which needs the position to stand
// exactly at its start. Checks that refuse a record run before a class is created or altered, so a
// refused one leaves no trace among the classes. Once the class has its members, a cut only ends
// the load and the class stays.
bool TRawFileBeatClassification::readClass(RecordReader& in, int recordIndex, std::set<int>& codesRead)
{
    const std::size_t start = in.position();
    const int leadCount = getSignal()->getChannelCount();
    // Any class would do, as they are all built from the same signal and beat list; this one
    // exists before anything is loaded.
    const int templateLength = unclassified_.getTemplateLength();

    std::int32_t code = 0;
    std::string_view labelField;
    std::int32_t memberCount = 0;
    // With the head known to be there, the three reads below cannot fail and their answers are
    // ignored.
    if (in.left() < headBytes) {
        reportDamage(recordIndex, start, "cut before its member list; not loaded");
        return false;
    }
    in.int32(code);
    in.bytes(labelFieldBytes, labelField);
    in.int32(memberCount);
    if (memberCount < 0) {
        reportDamage(recordIndex, start, "negative member count " + std::to_string(memberCount) + "; loading stops");
        return false;
    }
    // Tested before the vector is allocated, so a damaged count cannot ask for gigabytes. The
    // product is 64 bits wide: even 2147483647 members give 8589934588 without wrapping.
    if (4ULL * static_cast<unsigned>(memberCount) > in.left()) {
        reportDamage(recordIndex, start,
                     "member list of " + std::to_string(memberCount) + " cut by the end of the file; not loaded");
        return false;
    }
    std::vector<int> ids(static_cast<std::size_t>(memberCount));
    for (int& id : ids)
        in.int32(id);

    // What follows the member list: template length, sums, reserved bytes.
    const std::size_t tailBytes = static_cast<std::size_t>(recordSize(0, templateLength, leadCount)) - headBytes;
    // Preset to the expected length: when the file ends right here, the read leaves it alone, the
    // comparison passes and the record is treated as cut, not as one of another length.
    std::int32_t recordTemplateLength = templateLength;
    const bool hasTemplateLength = in.int32(recordTemplateLength);
    // The offsets below are computed from this object's template length, so a record with another
    // one cannot be stepped over with them and the load ends.
    if (recordTemplateLength != templateLength) {
        reportDamage(recordIndex, start,
                     "template length " + std::to_string(recordTemplateLength) + " instead of " +
                         std::to_string(templateLength) + "; loading stops");
        return false;
    }

    std::string problem;
    const std::optional<FileLabel> label = decodeLabel(labelField, problem);
    if (label) problem = checkCode(code, codesRead);
    if (!problem.empty()) {
        // The template length is already read, hence the 4 bytes less. With length 100 and 2 leads
        // the tail is 1660 bytes and 1656 are skipped. Loading goes on only if all of them are
        // there.
        const bool whole = hasTemplateLength && in.skip(tailBytes - 4);
        reportDamage(recordIndex, start, problem + (whole ? "; record skipped" : "; not loaded"));
        return whole;
    }

    // Entered only once the record is accepted, so a skipped one does not block a later record
    // with the same code. The set also catches a repeated 0 or -1, which createClass would not
    // see.
    codesRead.insert(code);
    const std::size_t memberCountRead = ids.size();
    if (const std::size_t dropped = dropIdsOutsideBeatList(ids); dropped > 0)
        reportDamage(recordIndex, start,
                     std::to_string(dropped) + " of " + std::to_string(memberCountRead) +
                         " member ids outside the beat list of " + std::to_string(getBeatList()->getCount()) +
                         " beats dropped; class " + std::to_string(code) + " kept with the others");
    TBeatClass& beatClass = code == -1 ? discarded_ : code == 0 ? unclassified_ : *createClass(code);
    if (label->subtype) {
        // Puts the subtype in the label list, so that labelClass will accept it for other classes
        // too.
        addSubtypeLabel(label->basicType, label->subtype->c_str());
        beatClass.setLabel(label->basicType, label->subtype->c_str());
    } else {
        beatClass.setLabel(label->basicType, nullptr);
    }
    beatClass.setBeatIds(std::move(ids));

    // Fields read before the cut stay set and the rest are left as the class had them.
    const auto cut = [&] {
        reportDamage(recordIndex, start,
                     "cut by the end of the file; class " + std::to_string(code) + " kept with its members");
        return false;
    };
    if (!hasTemplateLength) return cut();
    std::vector<double> values(static_cast<std::size_t>(templateLength));
    for (int lead = 0; lead < leadCount; ++lead) {
        if (!in.float64s(values)) return cut();
        beatClass.setTemplateSum(lead, values);
    }
    double sum = 0.0;
    if (!in.float64(sum)) return cut();
    beatClass.setRRSum(sum);
    for (int lead = 0; lead < leadCount; ++lead) {
        if (!in.float64(sum)) return cut();
        beatClass.setLeadSum(lead, sum);
    }
    if (!in.float64(sum)) return cut();
    beatClass.setRRDifferenceSum(sum);
    // Reserved bytes, one 8-byte slot per lead, which writeClass fills with zeros.
    if (!in.skip(8 * static_cast<std::size_t>(leadCount))) return cut();
    for (int lead = 0; lead < leadCount; ++lead) {
        std::int32_t integerSum = 0;
        if (!in.int32(integerSum)) return cut();
        beatClass.setLeadIntegerSum(lead, integerSum);
    }
    return true;
}

// Returns the reason a code cannot be used, or an empty text when it can; -1 and 0 pass, as they
// name the fixed classes.
std::string TRawFileBeatClassification::checkCode(int code, const std::set<int>& codesRead)
{
    if (code < -1) return "class code " + std::to_string(code) + " below -1";
    if (codesRead.contains(code)) return "class code " + std::to_string(code) + " repeated";
    return {};
}

std::size_t TRawFileBeatClassification::dropIdsOutsideBeatList(std::vector<int>& ids) const
{
    const int beatCount = getBeatList()->getCount();
    // Valid ids are positions in the beat list: with 3 beats, 0 to 2 stay and -1 or 3 go. The
    // order of the others is kept.
    return std::erase_if(ids, [beatCount](int id) { return id < 0 || id >= beatCount; });
}

// Appends one record in the field order readClass expects. There are no separators, so a field
// added or resized here shifts everything after it.
void TRawFileBeatClassification::writeClass(std::string& out, const TBeatClass& beatClass) const
{
    const int leadCount = getSignal()->getChannelCount();
    appendInt32(out, beatClass.getCode());

    std::string label = fileLabelId(beatClass.getBasicType());
    if (!beatClass.getSubtype().empty())
        label += "/" + labelText::subtypeOnDisk(beatClass.getSubtype(), "TRawFileBeatClassification::save");
    // Pads with zeros to the fixed width. The longest label, 3 bytes of id and slash plus 60 of
    // subtype, takes 63 and leaves the one zero decodeLabel insists on.
    label.resize(labelFieldBytes, '\0');
    out += label;

    // The count must equal the number of ids written next, or a reader would take ids for the
    // following fields.
    appendInt32(out, beatClass.getBeatCount());
    for (const int id : beatClass.getBeatIds())
        appendInt32(out, id);
    appendInt32(out, beatClass.getTemplateLength());
    for (int lead = 0; lead < leadCount; ++lead) {
        const VectorPropio sum = beatClass.getTemplateSum(lead);
        // Each lead must supply exactly as many values as the template length written above,
        // because the reader sizes its buffer by that.
        out.append(reinterpret_cast<const char*>(sum.getData()),
                   sizeof(double) * static_cast<std::size_t>(sum.getCount()));
    }
    appendFloat64(out, beatClass.getRRSum());
    for (int lead = 0; lead < leadCount; ++lead)
        appendFloat64(out, beatClass.getLeadSum(lead));
    appendFloat64(out, beatClass.getRRDifferenceSum());
    out.append(8 * static_cast<std::size_t>(leadCount), '\0');
    for (int lead = 0; lead < leadCount; ++lead)
        appendInt32(out, beatClass.getLeadIntegerSum(lead));
}

// The offset is where the record starts, not where the bad field lies. Besides logging, the entry
// makes load keep the original bytes, so each loss during loading has to be reported through here.
void TRawFileBeatClassification::reportDamage(int recordIndex, std::size_t offset, const std::string& problem)
{
    std::string text = "record " + std::to_string(recordIndex) + " at byte " + std::to_string(offset) + ": " + problem;
    Traza::instancia()->imprimir(0, "class file %s: %s", path_.c_str(), text.c_str());
    loadDamage_.push_back(std::move(text));
}
