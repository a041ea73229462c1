/*
 * Checks how TRawFileBeatClassification loads, edits, saves and closes a study's class file.
 * Records are built byte by byte with bytesOf, so the expected format is stated independently of
 * the class under test, and results are compared as bytes, inode numbers, folder listings and
 * damage texts. The usual path is to write bytes to the fixture's temporary path, open them,
 * inspect or edit the classes, and then save or destroy the object. Destroying it closes the file
 * and saves pending changes, so tests end an inner block or reset the pointer before they look at
 * what the close wrote.
 */
#include "classification/classes/RawFileBeatClassification.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "classification/ClassificationSupport.h"
#include "classification/FailureText.h"
#include "classification/MemoryBeatList.h"
#include "classification/classes/BeatClass.h"
#include "signal/core/BufferedSignal.h"
#include "support/FakeTrazaClock.h"
#include "support/TempFolder.h"
#include "support/TraceInTempFolder.h"

namespace raw_file_beat_classification_test {

namespace {

// The file's own signal here: 2 leads at 20 Hz, so a template has 10 values
// and a record takes 92 + 4n + 8 × 10 × 2 + 20 × 2 = 292 + 4n bytes.
constexpr int leads = 2;
constexpr int rateHz = 20;
// Half of rateHz, in step with the other signals used below: 1000 Hz gives 500 values and 1 Hz
// gives 0. A new rate changes this length, the record size and the byte offsets quoted in the
// expected damage texts.
constexpr int templateLength = 10;
// Valid member ids are 0 to 5, so beatCount itself serves as the first id outside the beat list.
constexpr int beatCount = 6;

// The fields of one record, as a test writes them byte by byte.
struct Record {
    // A default Record is not all zeros: lead 1 still gets template values from 1.0 up, a lead sum
    // of 1 and an integer sum of -1, so leads written in the wrong order show up in a comparison.
    std::int32_t code = 0;
    std::string label = "%U";  // the field's text, zero-filled to 64 bytes
    std::vector<std::int32_t> ids = {};
    // The namespace is spelled out because the plain name would mean this member itself, not the
    // constant.
    std::int32_t templateLength = raw_file_beat_classification_test::templateLength;
    double templateBase = 0.0;  // template value k of lead l: base + l + k / 8
    double rrSum = 0.0;
    double leadSum = 0.0;  // lead l: leadSum + l
    double rrDifferenceSum = 0.0;
    std::int32_t leadIntegerSum = 0;  // lead l: leadIntegerSum - l
};

// Appends the value as it lies in memory, so numbers take the byte order of the machine running
// the tests. The pointer must have at least the given number of bytes behind it.
void put(std::string& out, const void* value, std::size_t bytes)
{
    out.append(static_cast<const char*>(value), bytes);
}

// The order of the calls is the file layout. Offsets used elsewhere follow from it: code at 0,
// label at 4, member count at 68, member ids at 72, then the template length at 72 + 4n, which is
// 72 for a class without members.
std::string bytesOf(const Record& r)
{
    std::string out;
    put(out, &r.code, 4);
    std::string label = r.label;
    // Pads with zeros or cuts to exactly 64 bytes. A label of 64 characters fills the field and
    // leaves no terminating zero, which is how a damaged label is made.
    label.resize(64, '\0');
    out += label;
    const std::int32_t n = static_cast<std::int32_t>(r.ids.size());
    put(out, &n, 4);
    for (const std::int32_t id : r.ids)
        put(out, &id, 4);
    put(out, &r.templateLength, 4);
    // The loop runs to the record's own template length, not the constant, so a record claiming 9
    // or 11 values really holds that many and is consistent in itself.
    for (int lead = 0; lead < leads; ++lead)
        for (int k = 0; k < r.templateLength; ++k) {
            // For example, base 1.0, lead 1 and k = 9 give 1 + 1 + 1.125 = 3.125. Eighths are
            // exact in binary, so the values can be compared for equality.
            const double value = r.templateBase + lead + k / 8.0;
            put(out, &value, 8);
        }
    put(out, &r.rrSum, 8);
    for (int lead = 0; lead < leads; ++lead) {
        const double value = r.leadSum + lead;
        put(out, &value, 8);
    }
    put(out, &r.rrDifferenceSum, 8);
    // Eight bytes per lead that no Record field describes; a save is expected to write them as
    // zeros too, since whole files are compared byte for byte.
    out.append(8 * leads, '\0');
    for (int lead = 0; lead < leads; ++lead) {
        const std::int32_t value = r.leadIntegerSum - lead;
        put(out, &value, 4);
    }
    return out;
}

// Keeps the order given and checks nothing, so tests can build files with repeated, missing or
// invalid codes.
std::string bytesOf(const std::vector<Record>& records)
{
    std::string out;
    for (const Record& r : records)
        out += bytesOf(r);
    return out;
}

// Gives a class the sums a Record describes.
void setSums(TBeatClass& c, const Record& r)
{
    c.setBeatIds(std::vector<int>(r.ids.begin(), r.ids.end()));
    for (int lead = 0; lead < leads; ++lead) {
        // Fills the constant's number of values, so it suits only records of the normal template
        // length. The label is not set here; tests do that separately.
        std::vector<double> values;
        for (int k = 0; k < templateLength; ++k)
            values.push_back(r.templateBase + lead + k / 8.0);
        c.setTemplateSum(lead, values);
        c.setLeadSum(lead, r.leadSum + lead);
        c.setLeadIntegerSum(lead, r.leadIntegerSum - lead);
    }
    c.setRRSum(r.rrSum);
    c.setRRDifferenceSum(r.rrDifferenceSum);
}

// Compares doubles with plain equality: they are stored as raw bytes, and the expected values are
// computed with the same expressions as the written ones. Labels are not compared, so callers
// check them on their own.
void expectSums(const TBeatClass& c, const Record& r)
{
    EXPECT_EQ(c.getBeatIds(), std::vector<int>(r.ids.begin(), r.ids.end())) << c.getCode();
    for (int lead = 0; lead < leads; ++lead) {
        const VectorPropio sum = c.getTemplateSum(lead);
        for (int k = 0; k < templateLength; ++k)
            EXPECT_EQ(*sum.at(k), r.templateBase + lead + k / 8.0) << c.getCode() << " lead " << lead;
        EXPECT_EQ(c.getLeadSum(lead), r.leadSum + lead);
        EXPECT_EQ(c.getLeadIntegerSum(lead), r.leadIntegerSum - lead);
    }
    EXPECT_EQ(c.getRRSum(), r.rrSum);
    EXPECT_EQ(c.getRRDifferenceSum(), r.rrDifferenceSum);
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // the class under test opens the path. Writing over an existing file truncates it and keeps
    // its inode, so take inode numbers after this call.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Which file a name stands for: a save renames a new file over the old one.
ino_t inodeOf(const std::string& path)
{
    // The struct keyword is needed because the function of the same name hides the type.
    struct stat info {};
    // A missing file gives 0. Since a save has its new file beside the old one before the rename,
    // the two have different inodes, and a rewrite with the very same bytes is still noticed.
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Comparing the whole listing also catches leftover temporary files and unexpected copies.
std::set<std::string> namesIn(const TempFolder& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.insert(entry.path().filename().string());
    return names;
}

// Sets RLIMIT_FSIZE (with SIGXFSZ ignored) for as long as it lives, so that
// writing a file larger than the limit fails.
class FileSizeLimit {
public:
    // The signal is ignored in the initialiser, before the limit is lowered in the body, because
    // its default action ends the process. Once it is ignored, an oversized write returns an error
    // instead. Limit and handler belong to the whole process, so keep the object's scope as small
    // as possible.
    explicit FileSizeLimit(rlim_t bytes) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit small = old_;
        // Only the soft limit is lowered. The hard limit stays, so an unprivileged process can
        // raise the soft one again in the destructor.
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    // Undoes the constructor in reverse: the limit goes back first, so there is no moment with a
    // low limit and a deadly signal.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int);
};

class RawFileBeatClassificationTest : public ::testing::Test {
protected:
    // Runs after all members are built, so signal and beats are ready. Each test gets its own
    // fixture, hence six new beats and an empty folder.
    RawFileBeatClassificationTest()
    {
        for (int i = 0; i < beatCount; ++i)
            beats.addBeat(TBeat(0, &signal));
    }

    // The caller owns the result, and destroying it is the close. It works on the fixture's signal
    // and beats, which outlive it when it is a local of the test body.
    std::unique_ptr<TRawFileBeatClassification> open(int mode = TRawFileBeatClassification::openMode)
    {
        return std::make_unique<TRawFileBeatClassification>(&signal, &beats, path.c_str(), mode, clock);
    }

    // Replaces whatever is at the path, so an object still open on it should be destroyed first,
    // or its close could save over the new bytes.
    std::unique_ptr<TRawFileBeatClassification> openBytes(const std::string& bytes)
    {
        writeFile(path, bytes);
        return open();
    }

    BasicTypeLabelsInstalled labels;
    TempFolder folder;
    std::string path = folder.file("00000007.class");
    // The copy of a damaged file kept at 2024-03-05 09:05:03.
    std::shared_ptr<FakeTrazaClock> clock = std::make_shared<FakeTrazaClock>();
    // The stamp has to agree with the time the fake clock gives; the tests compare this full name
    // with the one the save chooses.
    std::string damagedCopy = path + ".damaged-20240305-090503";
    // Must stay declared before beats, which is built with its address, just as path must follow
    // folder and damagedCopy must follow path.
    TBufferedSignal<double> signal{rateHz, 10 * rateHz, leads, rateHz};
    MemoryBeatList beats{&signal};
};

// Checks 92 + 4n + 8mL + 20L directly: with m = 500 and L = 13 it is 92 + 52,000 + 260 = 52,352,
// and three members add 12 bytes.
TEST_F(RawFileBeatClassificationTest, RecordSizes)
{
    EXPECT_EQ(TRawFileBeatClassification::recordSize(0, 500, 13), 52'352);
    EXPECT_EQ(TRawFileBeatClassification::recordSize(3, 500, 13), 52'364);
    EXPECT_EQ(TRawFileBeatClassification::recordSize(0, templateLength, leads), 292);
}

TEST_F(RawFileBeatClassificationTest, ModesAndTheirFailures)
{
    // The values next to the two valid modes, 0 for opening and 1 for creating. The mode is
    // refused before the path is touched, so no file appears.
    for (int mode : {-1, 2}) {
        EXPECT_EQ(failureOf([&] { open(mode); }), "invalid open mode");
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    EXPECT_EQ(failureOf([&] { open(TRawFileBeatClassification::openMode); }), "error opening file");
    EXPECT_EQ(failureOf([&] { TRawFileBeatClassification(&signal, &beats, nullptr, 0); }), "error opening file");
    EXPECT_EQ(failureOf([&] { TRawFileBeatClassification(&signal, &beats, nullptr, 1); }), "error creating file");
    // Creating a file does not create its folder, so a path in a folder that does not exist fails
    // like a null one.
    const std::string elsewhere = folder.file("missing/00000007.class");
    EXPECT_EQ(failureOf([&] { TRawFileBeatClassification(&signal, &beats, elsewhere.c_str(), 1); }),
              "error creating file");

    // Creating empties a file that exists.
    writeFile(path, "old contents");
    auto classes = open(TRawFileBeatClassification::createMode);
    // The object is still open here: the file is emptied at once and stays empty until the first
    // save or the close.
    EXPECT_EQ(readFileBytes(path), "");
    EXPECT_TRUE(classes->getLoadDamage().empty());
}

// A new study's file: the discarded and the unclassified class, unlabelled
// and empty, 2 × (92 + 8mL + 20L) bytes.
TEST_F(RawFileBeatClassificationTest, ANewStudyClosedAtOnceLeavesTheTwoFixedClasses)
{
    TBufferedSignal<double> study(1000, 1000, 13, 1000);
    MemoryBeatList none(&study);
    {
        TRawFileBeatClassification classes(&study, &none, path.c_str(), 1);
    }
    const std::string bytes = readFileBytes(path);
    ASSERT_EQ(bytes.size(), 104'704u);
    // The second offset is half the file, 52,352, because both records have no members and so the
    // same size.
    for (const std::size_t offset : {std::size_t{0}, bytes.size() / 2}) {
        std::int32_t code, n, m;
        std::memcpy(&code, bytes.data() + offset, 4);
        std::memcpy(&n, bytes.data() + offset + 68, 4);
        std::memcpy(&m, bytes.data() + offset + 72, 4);
        EXPECT_EQ(code, offset == 0 ? -1 : 0);
        // Looks at all 64 bytes, so stray bytes after the terminating zero would fail as well.
        EXPECT_EQ(bytes.substr(offset + 4, 64), std::string("%U") + std::string(62, '\0'));
        EXPECT_EQ(n, 0);
        EXPECT_EQ(m, 500);
        // Zeros up to the next record's label (its code 0 is zeros too).
        EXPECT_EQ(bytes.find_first_not_of('\0', offset + 76), offset == 0 ? bytes.size() / 2 + 4 : std::string::npos);
    }

    // Read back, the fixed classes are of type 4, and are written so by the next save.
    {
        TRawFileBeatClassification classes(&study, &none, path.c_str(), 0);
        for (TBeatClass* c : {classes.getDiscardedClass(), classes.getUnclassifiedClass()}) {
            EXPECT_EQ(c->getBasicType(), 4);
            EXPECT_EQ(c->getLabel(), "Otro");
        }
        // The discarded and unclassified classes are not part of the count.
        EXPECT_EQ(classes.getClassCount(), 0);
        classes.save();
    }
    const std::string again = readFileBytes(path);
    EXPECT_EQ(again.size(), 104'704u);
    // The length is given because the literal contains a zero byte; without it the string would
    // end after %P and the terminator would go unchecked.
    EXPECT_EQ(again.substr(4, 3), std::string("%P\0", 3));
    EXPECT_EQ(again.substr(52'352 + 4, 3), std::string("%P\0", 3));
}

TEST_F(RawFileBeatClassificationTest, GoldenFileIsWrittenInCodeOrderAndReadBack)
{
    const Record discarded{-1, "%U", {5}, templateLength, 0.25, 0.7, 0.01, -0.05, 3};
    const Record unclassified{0, "%U", {}, templateLength, 0.0, 0.0, 0.0, 0.0, 0};
    const Record fusion{1, "%F", {1}, templateLength, 1.5, 0.8, 0.1, 0.0, 1};
    const Record unlabelled{2, "%U", {}, templateLength, -2.0, 0.0, 0.0, 0.0, 0};
    const Record premature{3, "%P/RR prematuro", {0, 2}, templateLength, 3.0, 1.2, 0.2, -0.3, -2};
    // The byte f3 is ó in Windows-1252, while the label set and read back below is the source
    // file's own text. A hex escape takes as many hex digits as follow, and n is not one, so it
    // ends where it should.
    const Record ventricular{7, "%V/Compensaci\xf3n", {3, 4}, templateLength, 4.0, 1.9, 0.3, 0.4, 2};
    {
        auto classes = open(TRawFileBeatClassification::createMode);
        // Created out of code order; labelled through the persistence path (no beat is written).
        TBeatClass& c7 = *classes->createClass(7);
        TBeatClass& c3 = *classes->createClass(3);
        TBeatClass& c1 = *classes->createClass(1);
        TBeatClass& c2 = *classes->createClass(2);
        setSums(*classes->getDiscardedClass(), discarded);
        setSums(*classes->getUnclassifiedClass(), unclassified);
        setSums(c1, fusion);
        setSums(c2, unlabelled);
        setSums(c3, premature);
        setSums(c7, ventricular);
        c1.setLabel(2, nullptr);
        c3.setLabel(4, "RR prematuro");
        c7.setLabel(1, "Compensación");
        classes->save();
        EXPECT_EQ(readFileBytes(path), bytesOf({discarded, unclassified, fusion, unlabelled, premature, ventricular}));
    }
    EXPECT_TRUE(beats.writes.empty());

    auto classes = open();
    EXPECT_TRUE(classes->getLoadDamage().empty());
    EXPECT_EQ(codesOf(*classes), (std::vector<int>{1, 2, 3, 7}));
    expectSums(*classes->getDiscardedClass(), discarded);
    expectSums(*classes->getUnclassifiedClass(), unclassified);
    expectSums(*classes->getClass(1), fusion);
    expectSums(*classes->getClass(2), unlabelled);
    expectSums(*classes->getClass(3), premature);
    expectSums(*classes->getClass(7), ventricular);
    EXPECT_EQ(classes->getClass(1)->getLabel(), "Fusión");
    // A class that never got a label is written as %U, and comes back as type 4 rather than as a
    // separate unlabelled state.
    EXPECT_EQ(classes->getClass(2)->getBasicType(), 4);
    EXPECT_EQ(classes->getClass(3)->getLabel(), "Otro/RR prematuro");
    EXPECT_EQ(classes->getClass(7)->getSubtype(), "Compensación");
    // Indexes 0 to 4 correspond to the basic types; 5 and 6 give the two labels with subtypes,
    // class 3's before class 7's, as in the file.
    EXPECT_STREQ(classes->getLabel(5), "Otro/RR prematuro");
    EXPECT_STREQ(classes->getLabel(6), "Ventricular/Compensación");
    // The new code is one above the highest in use, 7 + 1; the free codes 4 to 6 are not filled.
    EXPECT_EQ(classes->createClass()->getCode(), 8);
    EXPECT_TRUE(beats.writes.empty());
}

// How a label field reads: type ids, subtypes (Windows-1252 on disk) and the
// plain names of older files.
TEST_F(RawFileBeatClassificationTest, LabelFieldsAndWhatTheyReadAs)
{
    // Type ids are matched by exact case, so %n falls to type 4, while plain names ignore case but
    // must otherwise match in full, space included. Only the first slash divides type and subtype,
    // so %X/a/b keeps a/b. A plain name followed by a subtype is not understood and becomes type 4
    // without one.
    struct Case {
        const char* field;
        int type;
        const char* subtype;
    };
    const Case cases[] = {
        {"%N", 0, ""},
        {"%V", 1, ""},
        {"%F", 2, ""},
        {"%S", 3, ""},
        {"%P", 4, ""},
        {"%U", 4, ""},
        {"%n", 4, ""},
        {"%", 4, ""},
        {"%V/RR normal", 1, "RR normal"},
        {"%X/a/b", 4, "a/b"},
        {"%S/Compensaci\xf3n \x80", 3, "Compensación €"},
        {"Normal", 0, ""},
        {"nORMAL", 0, ""},
        {"Ventricular", 1, ""},
        {"sUPRA VENTRICULAR", 3, ""},
        {"Supraventricular", 4, ""},
        {"Normal/RR normal", 4, ""},
        {"", 4, ""},
    };
    for (const Case& c : cases) {
        // The only record is class 5; a file without records for the two fixed classes is accepted
        // without a damage text.
        auto classes = openBytes(bytesOf(Record{5, c.field}));
        ASSERT_NE(classes->getClass(5), nullptr) << c.field;
        const TBeatClass& read = *classes->getClass(5);
        EXPECT_EQ(read.getBasicType(), c.type) << c.field;
        EXPECT_EQ(read.getSubtype(), c.subtype) << c.field;
        const std::string display = testTypeLabels[c.type];
        EXPECT_EQ(read.getLabel(), *c.subtype ? display + "/" + c.subtype : display) << c.field;
        EXPECT_TRUE(classes->getLoadDamage().empty()) << c.field;
    }
}

// Damaged files open with every whole valid record; each problem is traced
// and reported, and loading never reads past a record.
TEST_F(RawFileBeatClassificationTest, DamagedAndCutFiles)
{
    const Record fixedDiscarded{-1, "%U", {5}};
    const Record fixedUnclassified{0, "%U", {}};
    const Record one{1, "%N", {0, 1}, templateLength, 1.0, 1.6, 0.2, 0.1, 2};
    const Record two{2, "%V", {2}, templateLength, 2.0, 0.6, 0.1, -0.2, -1};
    // Record sizes are 296, 292, 300 and 296 bytes, so class 1 starts at byte 588 and class 2 at
    // 888. The damage texts quote these offsets.
    const std::string sound = bytesOf({fixedDiscarded, fixedUnclassified, one, two});
    const std::string upToTwo = bytesOf({fixedDiscarded, fixedUnclassified, one});
    // Takes the record by value and returns the changed copy, so the originals stay usable for the
    // next case.
    const auto with = [](Record r, auto change) {
        change(r);
        return r;
    };

    // The cases tell two kinds of problem apart. A bad code or label costs only its own record,
    // and class 2 after it still loads; a negative member count or another template length ends
    // loading, and nothing after that point is read. Of two records with the same code the first
    // one is kept.
    struct Case {
        const char* name;
        std::string bytes;
        std::map<int, int> members;  // code -> member count of every class loaded, fixed ones too
        const char* damage;          // a part of the one damage text, or null for a sound file
    };
    // Cut lengths follow the record layout: 76 bytes end just after the single member id, 74 fall
    // inside it, 40 fall inside the label, and 68 is where the member count starts. A record is
    // kept once its member list is whole. The overlong subtype makes a label of 2 + 61 = 63 bytes,
    // which leaves room for the terminating zero, so the refusal comes from the subtype's length
    // alone.
    const Case cases[] = {
        {"sound", sound, {{-1, 1}, {0, 0}, {1, 2}, {2, 1}}, nullptr},
        {"empty", "", {{-1, 0}, {0, 0}}, nullptr},
        {"cut inside the last sums",
         sound.substr(0, sound.size() - 3),
         {{-1, 1}, {0, 0}, {1, 2}, {2, 1}},
         "record 3 at byte 888: cut by the end of the file; class 2 kept with its members"},
        {"cut right after a member list",
         upToTwo + bytesOf(two).substr(0, 76),
         {{-1, 1}, {0, 0}, {1, 2}, {2, 1}},
         "class 2 kept with its members"},
        {"cut inside a member list",
         upToTwo + bytesOf(two).substr(0, 74),
         {{-1, 1}, {0, 0}, {1, 2}},
         "member list of 1 cut by the end of the file; not loaded"},
        {"cut inside a head",
         upToTwo + bytesOf(two).substr(0, 40),
         {{-1, 1}, {0, 0}, {1, 2}},
         "cut before its member list; not loaded"},
        {"label without its terminator",
         bytesOf(
             {fixedDiscarded, fixedUnclassified, with(one, [](Record& r) { r.label = std::string(64, 'N'); }), two}),
         {{-1, 1}, {0, 0}, {2, 1}},
         "record 2 at byte 588: label without its terminating zero; record skipped"},
        {"empty subtype",
         bytesOf({fixedDiscarded, fixedUnclassified, with(one, [](Record& r) { r.label = "%N/"; }), two}),
         {{-1, 1}, {0, 0}, {2, 1}},
         "label with an empty subtype; record skipped"},
        {"subtype too long",
         bytesOf({fixedDiscarded, fixedUnclassified,
                  with(one, [](Record& r) { r.label = "%/" + std::string(61, 's'); }), two}),
         {{-1, 1}, {0, 0}, {2, 1}},
         "label refused (subtype : el subtipo es demasiado largo); record skipped"},
        {"repeated code",
         bytesOf({fixedDiscarded, fixedUnclassified, one, with(one, [](Record& r) { r.ids = {3}; }), two}),
         {{-1, 1}, {0, 0}, {1, 2}, {2, 1}},
         "class code 1 repeated; record skipped"},
        {"repeated fixed code",
         bytesOf({fixedDiscarded, fixedUnclassified, with(fixedDiscarded, [](Record& r) { r.ids = {4}; }), one}),
         {{-1, 1}, {0, 0}, {1, 2}},
         "class code -1 repeated; record skipped"},
        {"code below -1",
         bytesOf({fixedDiscarded, with(one, [](Record& r) { r.code = -2; }), two}),
         {{-1, 1}, {0, 0}, {2, 1}},
         "class code -2 below -1; record skipped"},
        {"member id past the beat list",
         bytesOf({fixedDiscarded, fixedUnclassified,
                  with(one,
                       [](Record& r) {
                           // Id 0 is valid and 6 is the first one past the end, so one member of
                           // two remains and the class survives.
                           r.ids = {0, beatCount};
                       }),
                  two}),
         {{-1, 1}, {0, 0}, {1, 1}, {2, 1}},
         "record 2 at byte 588: 1 of 2 member ids outside the beat list of 6 beats dropped; class 1 kept with the "
         "others"},
        {"negative member id",
         bytesOf({fixedDiscarded, fixedUnclassified, with(one, [](Record& r) { r.ids = {-1}; }), two}),
         {{-1, 1}, {0, 0}, {1, 0}, {2, 1}},
         "1 of 1 member ids outside the beat list"},
        {"skipped record cut by the end of the file",
         bytesOf({fixedDiscarded, fixedUnclassified}) +
             bytesOf(with(one, [](Record& r) { r.code = -3; })).substr(0, 100),
         {{-1, 1}, {0, 0}},
         "class code -3 below -1; not loaded"},
        {"negative member count",
         upToTwo + bytesOf(two).substr(0, 68) + std::string("\xff\xff\xff\xff", 4) + bytesOf(two).substr(72),
         {{-1, 1}, {0, 0}, {1, 2}},
         "negative member count -1; loading stops"},
        {"member count past the end",
         upToTwo + bytesOf(two).substr(0, 68) + std::string("\xff\xff\xff\x7f", 4) + bytesOf(two).substr(72),
         {{-1, 1}, {0, 0}, {1, 2}},
         "member list of 2147483647 cut by the end of the file; not loaded"},
        {"other template length",
         bytesOf({fixedDiscarded, fixedUnclassified, with(one, [](Record& r) { r.templateLength = 9; }), two}),
         {{-1, 1}, {0, 0}},
         "template length 9 instead of 10; loading stops"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto classes = openBytes(c.bytes);
        std::map<int, int> members;
        for (TBeatClass* fixed : {classes->getDiscardedClass(), classes->getUnclassifiedClass()})
            members[fixed->getCode()] = fixed->getBeatCount();
        for (TBeatClass* k = classes->firstClass(); k != nullptr; k = classes->nextClass())
            members[k->getCode()] = k->getBeatCount();
        EXPECT_EQ(members, c.members);
        if (c.damage == nullptr) {
            EXPECT_TRUE(classes->getLoadDamage().empty());
        } else {
            // An ASSERT, because the next lines index element 0. Each damaged case holds one
            // problem and must give exactly one text, even when loading stops early.
            ASSERT_EQ(classes->getLoadDamage().size(), 1u);
            EXPECT_NE(classes->getLoadDamage()[0].find(c.damage), std::string::npos) << classes->getLoadDamage()[0];
            EXPECT_NE(TraceInTempFolder::tracedText().find(classes->getLoadDamage()[0]), std::string::npos);
        }
        // Loading may not write to the beat list, whatever state the file is in.
        EXPECT_TRUE(beats.writes.empty());
    }
}

TEST_F(RawFileBeatClassificationTest, ACutRecordKeepsTheFieldsReadWholeAndASaveRewritesTheFile)
{
    const Record one{1, "%P/RR normal", {0, 1}, templateLength, 1.0, 1.6, 0.2, 0.1, 2};
    const std::string whole = bytesOf({Record{-1}, Record{0}, one});
    // Cut inside the RR-difference sum: the templates, the RR sum and the lead sums were read whole.
    const std::size_t cut = 2 * 292 + 76 + 2 * 4 + 8 * templateLength * leads + 8 + 8 * leads + 3;
    {
        auto classes = openBytes(whole.substr(0, cut));
        const TBeatClass& read = *classes->getClass(1);
        EXPECT_EQ(read.getLabel(), "Otro/RR normal");
        EXPECT_EQ(read.getBeatIds(), (std::vector<int>{0, 1}));
        EXPECT_EQ(*read.getTemplateSum(1).at(9), 1.0 + 1 + 9 / 8.0);
        EXPECT_EQ(read.getRRSum(), 1.6);
        EXPECT_EQ(read.getLeadSum(1), 1.2);
        // The three bytes that were present are dropped, so the sum is zero and not a number made
        // from part of its bytes.
        EXPECT_EQ(read.getRRDifferenceSum(), 0.0);
        EXPECT_EQ(read.getLeadIntegerSum(0), 0);
        EXPECT_EQ(classes->getLoadDamage().size(), 1u);
        classes->save();
    }
    // Written whole again: the fields not read are zeros.
    const Record repaired{1, "%P/RR normal", {0, 1}, templateLength, 1.0, 1.6, 0.2, 0.0, 0};
    // The fixed classes were read from %U and are saved as %P, the id of the type they were loaded
    // with.
    std::string expected = bytesOf({Record{-1, "%P"}, Record{0, "%P"}, repaired});
    // A Record with leadIntegerSum 0 yields 0 and -1 for its two leads, but a field that was not
    // read is zero for both, so the last 8 bytes are cleared by hand.
    expected.replace(expected.size() - 4 * leads, 4 * leads, 4 * leads, '\0');
    EXPECT_EQ(readFileBytes(path), expected);
}

// A signal too slow for a beat window (under 2 Hz) gives templates of no
// values; its classes still round-trip.
TEST_F(RawFileBeatClassificationTest, ClassesWithEmptyTemplatesRoundTrip)
{
    TBufferedSignal<double> slow{1, 10, leads, 1};
    MemoryBeatList slowBeats{&slow};
    // One beat makes id 0 valid for the class below. The fixture's own beats belong to a different
    // signal and are not used.
    slowBeats.addBeat(TBeat(0, &slow));
    {
        TRawFileBeatClassification classes(&slow, &slowBeats, path.c_str(), TRawFileBeatClassification::createMode);
        ASSERT_EQ(classes.getUnclassifiedClass()->getTemplateLength(), 0);
        TBeatClass& c = *classes.createClass(3);
        c.setBeatIds({0});
        c.setRRSum(0.75);
    }
    // Without template values a record takes 92 + 20 × 2 = 132 bytes; three records and one member
    // id make 400.
    EXPECT_EQ(readFileBytes(path).size(), 3 * 132u + 4);
    TRawFileBeatClassification classes(&slow, &slowBeats, path.c_str(), TRawFileBeatClassification::openMode);
    EXPECT_TRUE(classes.getLoadDamage().empty());
    ASSERT_NE(classes.getClass(3), nullptr);
    EXPECT_EQ(classes.getClass(3)->getBeatIds(), std::vector<int>{0});
    EXPECT_EQ(classes.getClass(3)->getRRSum(), 0.75);
}

// A save that cannot write its new file leaves the old one whole and says so.
TEST_F(RawFileBeatClassificationTest, AFailedSaveKeepsThePreviousFile)
{
    auto classes = open(TRawFileBeatClassification::createMode);
    classes->save();
    const std::string previous = readFileBytes(path);
    ASSERT_EQ(previous.size(), 2 * 292u);
    // Three members make the next file 3 × 292 + 12 = 888 bytes, well above the limit of 584 + 100
    // = 684 set below.
    classes->createClass()->setBeatIds({0, 1, 2});

    // The lambda confines the limit to the save itself; the checks that follow, and any output
    // they produce, run under the normal limit.
    const std::string failure = [&] {
        FileSizeLimit limit(previous.size() + 100);
        return failureOf([&] { classes->save(); });
    }();

    // Searching backwards from position 0 can match only at the start, so this tests a prefix; the
    // rest of the text gives the cause and is not fixed here.
    EXPECT_EQ(failure.rfind("No se pudo guardar el archivo '" + path + "': ", 0), 0u) << failure;
    EXPECT_EQ(readFileBytes(path), previous);
    // The failed save must not have marked the changes as written: the same object saves them once
    // the limit is gone.
    classes->save();
    EXPECT_EQ(readFileBytes(path).size(), 3 * 292u + 12);
}

// The close saves too; there a failure can only be traced.
TEST_F(RawFileBeatClassificationTest, AFailedSaveAtTheCloseIsTraced)
{
    auto classes = open(TRawFileBeatClassification::createMode);
    std::filesystem::remove(path);
    // Puts a directory that is not empty in the place of the file. A rename cannot replace it, so
    // every save to this path fails.
    std::filesystem::create_directories(path + "/in-the-way");
    EXPECT_NE(failureOf([&] { classes->save(); }), "(no failure)");
    // The close runs inside the destructor, where the failure cannot be passed on to the caller,
    // so the trace is the only place it shows.
    classes.reset();
    EXPECT_NE(TraceInTempFolder::tracedText().find("class file " + path + " not saved: No se pudo guardar"),
              std::string::npos);
}

// Files a study may hold: written by this system, by an older version (type
// names, "%U" fixed classes), and damaged in the ways loading leaves classes out.
struct StoredFile {
    const char* name;
    std::string bytes;
};

std::vector<StoredFile> storedFiles()
{
    const Record discarded{-1, "%P", {5}, templateLength, 0.25, 0.7, 0.01, -0.05, 3};
    const Record unclassified{0, "%P"};
    const Record one{1, "%N", {0, 1}, templateLength, 1.0, 1.6, 0.2, 0.1, 2};
    const Record two{2, "%V/RR normal", {2}, templateLength, 2.0, 0.6, 0.1, -0.2, -1};
    Record older = one;
    older.label = "Normal";
    Record pastTheBeats = one;
    pastTheBeats.ids = {0, 1, beatCount};
    Record otherLength = one;
    // Eleven values per lead instead of ten; bytesOf writes all of them, so only the length is
    // wrong, not the record's structure.
    otherLength.templateLength = templateLength + 1;
    Record refused = one;
    refused.label = "%N/";
    const std::string sound = bytesOf({discarded, unclassified, one, two});
    return {
        {"written by this system", sound},
        {"of an older version", bytesOf({Record{-1, "%U", {5}}, Record{0, "%U"}, older, two})},
        {"cut by a crash", sound.substr(0, sound.size() - 10)},
        {"member id past a cut beat file", bytesOf({discarded, unclassified, pastTheBeats, two})},
        {"record of another template length", bytesOf({discarded, unclassified, otherLength, two})},
        {"repeated code", bytesOf({discarded, unclassified, one, one, two})},
        {"refused label", bytesOf({discarded, unclassified, refused, two})},
    };
}

// Throws on an unknown name, so a misspelt one fails the test instead of running it on empty
// contents. The string is returned as a copy because the list exists only during the search.
std::string storedFile(std::string_view name)
{
    for (const StoredFile& stored : storedFiles())
        if (stored.name == name) return stored.bytes;
    throw std::invalid_argument("no stored file " + std::string(name));
}

// Opening a study to look at it, and calls that find nothing to change,
// leave its class file as it was: not rewritten, not even with the same bytes.
TEST_F(RawFileBeatClassificationTest, ALookAtAStudyLeavesItsClassFileAsItWas)
{
    for (const StoredFile& stored : storedFiles()) {
        SCOPED_TRACE(stored.name);
        writeFile(path, stored.bytes);
        // Taken after the file is written and before it is opened, so a difference later can only
        // come from the opening or the close.
        const ino_t before = inodeOf(path);
        {
            auto classes = open();
            TBeat beat;
            for (TBeatClass* c = classes->firstClass(); c != nullptr; c = classes->nextClass()) {
                c->getTemplate(1);
                c->getMeanRR();
                c->getBeat(0, beat);
            }
            classes->countBeats("Normal");
            classes->getDiscardedClass()->getLeadMean(0);
            // Code 99 is in none of the stored files, and merging a class with itself changes
            // nothing. In the file where loading stops early class 2 is missing too, which must be
            // just as harmless.
            classes->deleteClass(99);
            classes->mergeClasses(2, 2);
            classes->mergeClasses(2, 99);
            classes->labelClass(99, "Normal");
            // Id 6 is past the last beat, and beat 3 is not a member of the class, so neither call
            // may count as a change.
            classes->getUnclassifiedClass()->addBeat(beatCount);
            classes->getUnclassifiedClass()->removeBeat(3);
        }
        EXPECT_EQ(readFileBytes(path), stored.bytes);
        EXPECT_EQ(inodeOf(path), before);
        EXPECT_EQ(namesIn(folder), std::set<std::string>{"00000007.class"});
    }
}

// Every kind of edit, through the classification or through one of its
// classes, the fixed ones included, is saved at the close.
TEST_F(RawFileBeatClassificationTest, EveryEditIsSavedAtTheClose)
{
    using Classes = TRawFileBeatClassification;
    // Several edits are made on a class and not on the classification, so a change there must
    // still reach the object that decides whether to save. The last one edits while a walk begun
    // by firstClass is under way.
    const std::pair<const char*, std::function<void(Classes&)>> edits[] = {
        {"class created", [](Classes& c) { c.createClass(); }},
        {"class created with its code", [](Classes& c) { c.createClass(9); }},
        {"class deleted", [](Classes& c) { c.deleteClass(2); }},
        {"classes merged", [](Classes& c) { c.mergeClasses(1, 2); }},
        {"class labelled", [](Classes& c) { c.labelClass(2, "Fusión"); }},
        {"beat added", [](Classes& c) { c.getClass(1)->addBeat(3); }},
        {"beat removed", [](Classes& c) { c.getClass(1)->removeBeat(0); }},
        {"beat discarded", [](Classes& c) { c.getDiscardedClass()->addBeat(4); }},
        {"unclassified class labelled", [](Classes& c) { c.getUnclassifiedClass()->setLabel(0, nullptr); }},
        {"RR recomputed during a walk", [](Classes& c) { c.firstClass()->recomputeRR(); }},
    };
    const std::string sound = storedFile("written by this system");
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        // Every edit starts from the same undamaged bytes, so results do not add up from one to
        // the next and no damaged copy is expected in the folder.
        writeFile(path, sound);
        {
            auto classes = open();
            edit(*classes);
        }
        // Each edit has to alter the stored bytes, otherwise this check could not tell a missing
        // save from a save without effect.
        EXPECT_NE(readFileBytes(path), sound);
        EXPECT_TRUE(open()->getLoadDamage().empty());
        EXPECT_EQ(namesIn(folder), std::set<std::string>{"00000007.class"});
    }
}

// A save writes what changed so far; the close then has nothing left to write.
TEST_F(RawFileBeatClassificationTest, TheCloseWritesNothingASaveAlreadyWrote)
{
    writeFile(path, storedFile("written by this system"));
    auto classes = open();
    classes->createClass()->addBeat(3);
    classes->save();
    const std::string saved = readFileBytes(path);
    // The bytes alone would not reveal a second, identical write at the close; a changed inode
    // would.
    const ino_t savedFile = inodeOf(path);
    classes.reset();
    EXPECT_EQ(readFileBytes(path), saved);
    EXPECT_EQ(inodeOf(path), savedFile);
}

// A damaged file stays as it is until something is saved over it; the first
// save keeps its bytes beside it under a name no scan takes for a study file.
TEST_F(RawFileBeatClassificationTest, TheFirstSaveOverADamagedFileKeepsItsOriginalBesideIt)
{
    for (const StoredFile& stored : storedFiles()) {
        SCOPED_TRACE(stored.name);
        writeFile(path, stored.bytes);
        // The temporary is opened and closed within this statement. It changes nothing, so the
        // file still has its stored bytes when it is opened again below.
        const bool damaged = !open()->getLoadDamage().empty();
        {
            auto classes = open();
            // A class is created before each save so that both have something to write. Only the
            // first one finds the damaged original; the second must not keep another copy.
            for (int save = 0; save < 2; ++save) {
                classes->createClass();
                classes->save();
            }
        }
        if (!damaged) {
            EXPECT_EQ(namesIn(folder), std::set<std::string>{"00000007.class"});
            continue;
        }
        EXPECT_EQ(namesIn(folder), (std::set<std::string>{"00000007.class", "00000007.class.damaged-20240305-090503"}));
        EXPECT_EQ(readFileBytes(damagedCopy), stored.bytes);
        EXPECT_NE(TraceInTempFolder::tracedText().find("class file " + path +
                                                       " loaded with damage: its original is kept as " + damagedCopy),
                  std::string::npos);
        // Saved whole, the file no longer needs a copy.
        {
            auto classes = open();
            EXPECT_TRUE(classes->getLoadDamage().empty());
            classes->createClass();
        }
        // Still the file and one copy: the close saved the new class over a file that had loaded
        // without damage.
        EXPECT_EQ(namesIn(folder).size(), 2u);
        EXPECT_EQ(readFileBytes(damagedCopy), stored.bytes);
        // Removed so that the next damaged file gets the plain copy name again and not one with a
        // number added.
        std::filesystem::remove(damagedCopy);
    }
}

// Copies kept earlier within the same second are never written over.
TEST_F(RawFileBeatClassificationTest, AKeptCopyIsNeverOverwritten)
{
    const std::string damaged = storedFile("cut by a crash");
    writeFile(damagedCopy, "kept first");
    writeFile(damagedCopy + "-2", "kept second");
    // The fake clock gives the same second both times and two names are already taken, so the
    // copies must go to -3 and then -4. The save happens at the close, at the end of each pass.
    for (int opening = 0; opening < 2; ++opening) {
        writeFile(path, damaged);
        auto classes = open();
        ASSERT_FALSE(classes->getLoadDamage().empty());
        classes->createClass();
    }
    EXPECT_EQ(readFileBytes(damagedCopy), "kept first");
    EXPECT_EQ(readFileBytes(damagedCopy + "-2"), "kept second");
    EXPECT_EQ(readFileBytes(damagedCopy + "-3"), damaged);
    EXPECT_EQ(readFileBytes(damagedCopy + "-4"), damaged);
}

// Without its copy, a damaged file is not written over: the save fails and
// leaves no part of either file; the close tries again.
TEST_F(RawFileBeatClassificationTest, ADamagedFileThatCannotBeKeptIsNotSavedOver)
{
    // A sound file with a long tail that loading cannot read, larger than the file saved in its place.
    const std::string sound = storedFile("written by this system");
    // The third record's length of 11 ends loading with a single damage text, so the tail of 2000
    // bytes is never examined. It only makes the original large.
    const std::string damaged = sound + bytesOf(Record{3, "%N", {}, templateLength + 1}) + std::string(2000, 'x');
    writeFile(path, damaged);
    auto classes = open();
    ASSERT_EQ(classes->getLoadDamage().size(), 1u);
    classes->createClass();
    const std::string failure = [&] {
        // The limit is 1184 + 1000 = 2184 bytes. The new file would need 1184 + 292 = 1476 and
        // fits, while the original of 3492 does not, so it is the copy that fails.
        FileSizeLimit limit(sound.size() + 1000);
        return failureOf([&] { classes->save(); });
    }();
    EXPECT_EQ(failure.rfind("No se pudo guardar el archivo '" + path +
                                "': no se pudo conservar el original dañado en '" + damagedCopy + "': ",
                            0),
              0u)
        << failure;
    EXPECT_EQ(readFileBytes(path), damaged);
    // Neither a partly written copy nor a temporary file may stay behind.
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"00000007.class"});

    // The limit ended with the lambda, so the copy now succeeds and the pending class is saved.
    classes.reset();
    EXPECT_EQ(readFileBytes(damagedCopy), damaged);
    // Classes 1 and 2 from the readable part and the one created above.
    EXPECT_EQ(open()->getClassCount(), 3);
}

// Beats past a beat file cut by a crash leave their classes, which keep
// every other member, their label and their sums.
TEST_F(RawFileBeatClassificationTest, MemberIdsPastTheBeatListAreDroppedAndTheClassKept)
{
    const Record discarded{-1, "%P", {5, beatCount}};
    const Record unclassified{0, "%P", {}};
    // Ids 7 and -1 are outside 0 to 5 and are dropped; 0, 1 and 4 stay in their order.
    const Record one{1, "%N/RR normal", {0, beatCount + 1, 1, -1, 4}, templateLength, 1.0, 1.6, 0.2, 0.1, 2};
    Record keptDiscarded = discarded;
    keptDiscarded.ids = {5};
    Record keptOne = one;
    keptOne.ids = {0, 1, 4};
    {
        auto classes = openBytes(bytesOf({discarded, unclassified, one}));
        // One text per record with its own tally. Record 2 starts at 592, not 588, because the
        // discarded class is stored here with two ids: 300 + 292.
        EXPECT_EQ(classes->getLoadDamage(),
                  (std::vector<std::string>{
                      "record 0 at byte 0: 1 of 2 member ids outside the beat list of 6 beats dropped; class -1 "
                      "kept with the others",
                      "record 2 at byte 592: 2 of 5 member ids outside the beat list of 6 beats dropped; class 1 "
                      "kept with the others"}));
        expectSums(*classes->getDiscardedClass(), keptDiscarded);
        ASSERT_NE(classes->getClass(1), nullptr);
        // The sums must equal the stored ones: they are not recomputed from the members that are
        // left.
        expectSums(*classes->getClass(1), keptOne);
        EXPECT_EQ(classes->getClass(1)->getLabel(), "Normal/RR normal");
        EXPECT_TRUE(beats.writes.empty());
        classes->save();
    }
    EXPECT_EQ(readFileBytes(path), bytesOf({keptDiscarded, unclassified, keptOne}));
}

}  // namespace

}  // namespace raw_file_beat_classification_test
