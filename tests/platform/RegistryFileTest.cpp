/*
 * Checks a store of typed values, texts and 32-bit numbers, that is kept under keys in an INI-like
 * text file. A test usually writes through one RegistryFile and reads back through a new one on
 * the same path, so what it sees has gone through the disk. Hand-made files go in as raw bytes,
 * and the result is compared as values or byte for byte. Failing writes and writers that compete
 * run in child processes, which report through their exit code, 0 meaning success. The last test
 * needs no file and checks how the path is chosen from the environment.
 */
#include "platform/RegistryFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <vector>

#include "ChildProcess.h"
#include "ScopedEnvironment.h"
#include "platform/Exception.h"
#include "support/TempFolder.h"

namespace registry_file_test {

using namespace std::string_literals;

namespace {

// The key most tests write to. Some tests spell it in lower case on purpose, to reach the same
// section by another spelling.
constexpr const char* kConfig = "Software\\Ulvetta\\Ostreline Zozodazavu\\DB\\Config";

// The fixture keeps a path and no open RegistryFile, so a test decides for itself when one object
// is reused and when a new one has to start from the disk.
class RegistryFileTest : public ::testing::Test {
protected:
    std::string registryPath() const { return folder_.file("registry.ini"); }
    // Makes a new object at each call, so a value read through it cannot come from what an earlier
    // object still holds in memory.
    RegistryFile fresh() const { return RegistryFile(registryPath()); }

    // Replaces the whole file. Binary mode keeps "\r\n" and zero bytes as given, and the temporary
    // stream is closed at the end of the statement, so the bytes are on file before the next line
    // reads them.
    void writeRaw(const std::string& bytes) const { std::ofstream(registryPath(), std::ios::binary) << bytes; }

    // Gives nullopt both for a missing value and for one of the other type, so comparing the
    // result with a text checks the type as well.
    std::optional<std::string> readText(std::string_view key, std::string_view name) const
    {
        const auto value = fresh().readValue(key, name);
        if (!value || value->type != RegistryValue::Type::String) return std::nullopt;
        return value->text;
    }

    // The counterpart for numbers: a text such as "7" gives nullopt here and is not converted.
    std::optional<std::uint32_t> readDword(std::string_view key, std::string_view name) const
    {
        const auto value = fresh().readValue(key, name);
        if (!value || value->type != RegistryValue::Type::Dword) return std::nullopt;
        return value->number;
    }

    TempFolder folder_;
};

TEST_F(RegistryFileTest, MissingFileReadsEmptyAndIsNotCreatedByReading)
{
    const RegistryFile registry = fresh();
    EXPECT_FALSE(registry.keyExists(kConfig));
    EXPECT_FALSE(registry.readValue(kConfig, "x"));
    EXPECT_TRUE(registry.valueNames(kConfig).empty());
    // Comes after the three reads, so it fails if any of them created the file.
    EXPECT_FALSE(std::filesystem::exists(registryPath()));
}

TEST_F(RegistryFileTest, AKeyIsReadWholeInTheFilesOrder)
{
    // The same object reads before and after the file appears, so it must look at the disk again
    // and not keep the empty result of the first read.
    RegistryFile registry = fresh();
    EXPECT_TRUE(registry.readValues(kConfig).empty());
    EXPECT_FALSE(std::filesystem::exists(registryPath())) << "reading created the file";

    // The header is in lower case while kConfig is not. Of the five lines below it, the comment
    // and the line without an equals sign give no entry, which leaves b, a and c; the unquoted
    // text of c reads as a string.
    writeRaw(
        "[Software\\Other]\nx=dword:00000001\n\n"
        "[software\\ulvetta\\ostreline zozodazavu\\db\\config]\n"
        "; a comment\nb=\"texto\"\na=dword:ffffffff\nline that holds no value\nc=plain\n");
    const std::vector<NamedRegistryValue> values = registry.readValues(kConfig);
    // An ASSERT and not an EXPECT, because the lines below index the vector and would run past its
    // end if entries were lacking.
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].name, "b");
    EXPECT_EQ(values[0].value.type, RegistryValue::Type::String);
    EXPECT_EQ(values[0].value.text, "texto");
    EXPECT_EQ(values[1].name, "a");
    EXPECT_EQ(values[1].value.type, RegistryValue::Type::Dword);
    EXPECT_EQ(values[1].value.number, 0xFFFFFFFFu);
    EXPECT_EQ(values[2].value.text, "plain");
    EXPECT_TRUE(registry.readValues("Software\\Missing").empty());

    // A file that is there but cannot be read is not an empty one.
    std::filesystem::remove(registryPath());
    // A folder in place of the file makes reading fail for root too, which permission bits would
    // not do.
    std::filesystem::create_directory(registryPath());
    EXPECT_THROW(registry.readValues(kConfig), Exception);
}

TEST_F(RegistryFileTest, KeysAndNamesMatchWithoutRegardToCase)
{
    struct Case {
        const char* writtenKey;
        const char* writtenName;
        const char* readKey;
        const char* readName;
    };
    const Case cases[] = {
        {"SOFTWARE\\X", "Value", "Software\\x", "value"},
        {"Software\\Ulvetta\\Ostreline Zozodazavu", "show/Classification", "software\\ULVETTA\\ostreline zozodazavu",
         "show/classification"},
        {"a\\B\\c", "MiXeD", "A\\b\\C", "mIxEd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.writtenKey) + " / " + c.writtenName);
        // Writing and reading use separate objects, so the spelling has to match against what the
        // file holds.
        fresh().writeString(c.writtenKey, c.writtenName, "text of "s + c.writtenName);
        EXPECT_TRUE(fresh().keyExists(c.readKey));
        EXPECT_EQ(readText(c.readKey, c.readName), "text of "s + c.writtenName);
    }

    // A write under another spelling replaces the value, it does not add a second one.
    RegistryFile registry = fresh();
    // The key and name exist already from the first case, as a string. Both writes must land on
    // that one entry: first it becomes the number 1, then 2 under the other spelling.
    registry.writeDword("SOFTWARE\\X", "Value", 1);
    registry.writeDword("software\\x", "VALUE", 2);
    EXPECT_EQ(registry.valueNames("Software\\X").size(), 1u);
    EXPECT_EQ(readDword("SOFTWARE\\x", "value"), 2u);

    registry.createKey("SOFTWARE\\x");  // exists already under another spelling
    // Removes the last value but not the key, so the section is still there to be counted below.
    registry.deleteValue("Software\\X", "vAlUe");
    EXPECT_TRUE(registry.valueNames("software\\x").empty());

    // One section per key, whatever the spelling used.
    const std::string file = readFileBytes(registryPath());
    std::size_t sections = 0;
    // Finds the end of a header for this key in either case; the loop below does the same for the
    // other one. Moving pos on by one steps past the hit, without which the search would find it
    // again for ever. The sum must be 1, whichever spelling the file kept.
    for (std::size_t pos = 0; (pos = file.find("\\X]", pos)) != std::string::npos; ++pos)
        ++sections;
    for (std::size_t pos = 0; (pos = file.find("\\x]", pos)) != std::string::npos; ++pos)
        ++sections;
    EXPECT_EQ(sections, 1u) << file;
}

TEST_F(RegistryFileTest, TextsAndNamesSurviveByteForByte)
{
    // Each text is one that a careless writer or reader would change: blanks that trimming would
    // eat, quotes and backslashes that need escaping, line breaks that would split the entry, and
    // texts that look like a section, a comment or a number. The s suffix is needed where a zero
    // byte occurs, since a plain literal would be cut there.
    const std::vector<std::string> texts = {
        "",
        "plain",
        "  leading blanks",
        "trailing blanks  ",
        "\t tabs and blanks \t",
        "\"quoted\"",
        "\"",
        "back\\slash\\",
        "\\x41 is not an escape here",
        "\\n\\t",
        "a=b=c",
        "line one\nline two\n",
        "crlf\r\nend\r",
        "control \x01\x02\x1b\x1f\x7f bytes",
        "Señal ñ € → 😀",
        "\xff\xfe raw high bytes \x80",
        "embedded\0zero"s,
        "\0"s,
        "[Not\\A\\Section]",
        "; not a comment",
        "# not a comment",
        "dword:0000002a",
        "name=value",
    };
    // No two names differ in case alone, or they would fall together into one entry and the
    // comparison at the end would fail. A name may be empty or hold a line break, which a key may
    // not.
    const std::vector<std::string> names = {
        "",      "plain",     " spaced ",  "a=b",   "back\\slash",         "quote\"d", "[bracket", ";semi",
        "#hash", "tab\tname", "new\nline", "ñandú", "show/Classification",
    };
    {
        RegistryFile registry = fresh();
        for (std::size_t i = 0; i < texts.size(); ++i)
            registry.writeString(kConfig, "text" + std::to_string(i), texts[i]);
        for (const std::string& name : names)
            registry.writeString("Software\\Names", name, "value of " + name);
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(readText(kConfig, "text" + std::to_string(i)), texts[i]);
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readText("Software\\Names", name), "value of " + name);
    }
    // Compares the order too: names come back in the order in which they were first written.
    EXPECT_EQ(fresh().valueNames("Software\\Names"), names);
}

TEST_F(RegistryFileTest, DwordsKeepEveryBitAndTheirType)
{
    // Covers both sides of the sign bit, 0x7FFFFFFF and 0x80000000, and the largest number, where
    // a conversion through a signed type could go wrong.
    const std::uint32_t numbers[] = {0u, 1u, 42u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    RegistryFile registry = fresh();
    for (const std::uint32_t n : numbers)
        registry.writeDword(kConfig, "n" + std::to_string(n), n);
    for (const std::uint32_t n : numbers)
        EXPECT_EQ(readDword(kConfig, "n" + std::to_string(n)), n);

    // A value changes type when it is written with the other type.
    registry.writeString(kConfig, "n0", "0");
    // Passes only if the type changed along with the content, because readText gives nullopt for a
    // number.
    EXPECT_EQ(readText(kConfig, "n0"), "0");
    registry.writeDword(kConfig, "n0", 7);
    EXPECT_EQ(readDword(kConfig, "n0"), 7u);
}

TEST_F(RegistryFileTest, SeveralValuesOfOneKeyAreWrittenTogether)
{
    RegistryFile registry = fresh();
    registry.writeString(kConfig, "Kept", "old");
    registry.writeString(kConfig, "replaced", "old");
    registry.writeDword("Software\\Other", "number", 5);

    // The key and "REPLACED" are spelled differently from what is stored and must still find the
    // old entries. "twice" and "Twice" are one name within the same call, so the number 2 replaces
    // the text "first", type included.
    registry.writeValues("software\\ulvetta\\ostreline zozodazavu\\db\\config",
                         {{"REPLACED", RegistryValue::dword(1)},
                          {"text", RegistryValue::string("a text")},
                          {"twice", RegistryValue::string("first")},
                          {"Twice", RegistryValue::dword(2)}});
    EXPECT_EQ(readText(kConfig, "kept"), "old");
    EXPECT_EQ(readDword(kConfig, "replaced"), 1u);
    EXPECT_EQ(readText(kConfig, "text"), "a text");
    EXPECT_EQ(readDword(kConfig, "twice"), 2u);  // a name given twice keeps its last value
    // An entry keeps the place and the spelling of its first write: "replaced" stays second and in
    // lower case, and the new names follow in the order given.
    EXPECT_EQ(fresh().valueNames(kConfig), (std::vector<std::string>{"Kept", "replaced", "text", "twice"}));
    EXPECT_EQ(readDword("Software\\Other", "number"), 5u);

    // An empty list of values still creates the key.
    registry.writeValues("Software\\Empty", {});
    EXPECT_TRUE(fresh().keyExists("Software\\Empty"));
    EXPECT_THROW(registry.writeValues("a\nb", {{"x", RegistryValue::dword(1)}}), Exception);
}

TEST_F(RegistryFileTest, SeveralValuesThatCannotAllBeWrittenLeaveTheFileAsItWas)
{
    fresh().writeString(kConfig, "first", "old");
    const std::string before = readFileBytes(registryPath());
    // The small values fit, the last one does not: written one by one, the first two would be saved.
    const int code = runInChild([&] {
        // Leaves room for 100 bytes more than the old file. "first" keeps its length, and
        // "second=dword:00000002" needs 22 bytes with its line feed, so only the 100000 characters
        // of "big" go over. The limit is set in the child, away from the process that runs the
        // other tests.
        limitFileSize(before.size() + 100);
        try {
            fresh().writeValues(kConfig, {{"first", RegistryValue::string("new")},
                                          {"second", RegistryValue::dword(2)},
                                          {"big", RegistryValue::string(std::string(100000, 'x'))}});
        } catch (const Exception&) {
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(code, 0) << "the failed write did not throw Exception";
    EXPECT_EQ(readFileBytes(registryPath()), before);
    EXPECT_EQ(readText(kConfig, "first"), "old");
    EXPECT_FALSE(fresh().readValue(kConfig, "second"));
}

TEST_F(RegistryFileTest, OtherProcessesSeeSeveralValuesAllOldOrAllNew)
{
    constexpr int kWriters = 3;
    constexpr int kWrites = 30;
    const std::vector<std::string> names = {"a", "b", "c", "d", "e"};
    // Compares each value with the first one. All of them missing counts as agreement, which is
    // the state before the first write; some present and some missing does not. The test of
    // has_value comes first, so first is read only when it holds a value.
    const auto sameNumberEverywhere = [&](const RegistryFile& registry) {
        const auto first = registry.readValue(kConfig, names.front());
        for (const std::string& name : names) {
            const auto value = registry.readValue(kConfig, name);
            if (value.has_value() != first.has_value() || (value && value->number != first->number)) return false;
        }
        return true;
    };
    std::vector<pid_t> children;
    for (int p = 0; p < kWriters; ++p) {
        children.push_back(startChild([&, p] {
            RegistryFile registry = fresh();
            for (int i = 0; i < kWrites; ++i) {
                // The number differs for each write of each writer: the fifth write of writer 2
                // gives 2004 to all five names. Two different numbers in one snapshot therefore
                // come from two writes.
                std::vector<NamedRegistryValue> values;
                for (const std::string& name : names)
                    values.push_back({name, RegistryValue::dword(static_cast<std::uint32_t>(p * 1000 + i))});
                registry.writeValues(kConfig, values);
            }
            return 0;
        }));
    }
    // The reader copies the bytes on disk as they are and reads the copy, so that all its values
    // come from one state of the file.
    const pid_t reader = startChild([&] {
        const std::string snapshot = folder_.file("snapshot.ini");
        for (int i = 0; i < 200; ++i) {
            std::ofstream(snapshot, std::ios::binary) << readFileBytes(registryPath());
            if (!sameNumberEverywhere(RegistryFile(snapshot))) return 2;
        }
        return 0;
    });
    for (const pid_t child : children)
        EXPECT_EQ(waitChild(child), 0);
    EXPECT_EQ(waitChild(reader), 0) << "2: the reader saw values of two different writes";
    EXPECT_TRUE(sameNumberEverywhere(fresh()));
    // Needed because the check above also holds for a file without any of the names.
    EXPECT_TRUE(fresh().readValue(kConfig, names.front()));
}

TEST_F(RegistryFileTest, CreateKeyMakesAnEmptyKeyAndFolders)
{
    // None of the three folders exists yet, so createKey has to make them before it can write the
    // file.
    RegistryFile registry(folder_.file("not/yet/there/registry.ini"));
    registry.createKey(kConfig);
    EXPECT_TRUE(registry.keyExists(kConfig));
    EXPECT_TRUE(registry.valueNames(kConfig).empty());
    EXPECT_FALSE(registry.keyExists("Software\\Other"));
}

TEST_F(RegistryFileTest, HandTypedAndCorruptFileKeepsWhatItCan)
{
    // The s suffix applies to the whole joined literal. Without it the text would end at the zero
    // byte in the middle, and the lines after it would never be tested.
    writeRaw(
        "orphan=\"before any section\"\n"
        "; a comment\n"
        "# another comment\n"
        "[Software\\Hand]\r\n"
        "plain=abc\r\n"
        "  spaced name  =   some text with blanks  \n"
        "number=dword:0000002A\n"
        "badnumber=dword:xyz\n"
        "toolong=dword:123456789\n"
        "unterminated=\"never closed\n"
        "garbage line without an equals sign\n"
        "\x00\xff\xfe[[[]]]==\"\"\\\\\x01\n"s
        "\"unterminated name=x\n"
        "\"quoted name\"=\"quoted value\"\n"
        "\"open name=\"x\"\n"
        "escape=\"\\x4\"\n"
        "[\n"
        "[Software\\Second]\n"
        "ok=\"yes\"\n"
        "last=no newline at the end");

    const RegistryFile registry = fresh();
    // The line ends in "\r\n", and the carriage return must not become part of the unquoted text.
    EXPECT_EQ(readText("Software\\Hand", "plain"), "abc");
    // Blanks around an unquoted name and an unquoted text are dropped, while those inside are
    // kept.
    EXPECT_EQ(readText("Software\\Hand", "spaced name"), "some text with blanks");
    // Hexadecimal digits may be in upper case: 2A is 2 * 16 + 10 = 42.
    EXPECT_EQ(readDword("Software\\Hand", "number"), 42u);
    EXPECT_EQ(readText("Software\\Hand", "quoted name"), "quoted value");
    EXPECT_EQ(readText("Software\\Second", "ok"), "yes");
    EXPECT_EQ(readText("Software\\Second", "last"), "no newline at the end");
    // These four lines hold no value: a quote that is never closed, digits that are not
    // hexadecimal, nine digits where eight are the limit, and an entry that stands before any
    // section.
    EXPECT_FALSE(registry.readValue("Software\\Hand", "unterminated"));
    EXPECT_FALSE(registry.readValue("Software\\Hand", "badnumber"));
    EXPECT_FALSE(registry.readValue("Software\\Hand", "toolong"));
    EXPECT_FALSE(registry.readValue("Software\\Hand", "orphan"));

    // Writing keeps everything that was understood.
    RegistryFile writer = fresh();
    writer.writeString("Software\\Hand", "new", "value");
    EXPECT_EQ(readText("Software\\Hand", "plain"), "abc");
    EXPECT_EQ(readDword("Software\\Hand", "number"), 42u);
    EXPECT_EQ(readText("Software\\Second", "ok"), "yes");
    EXPECT_EQ(readText("Software\\Hand", "new"), "value");
}

TEST_F(RegistryFileTest, LinesThatHoldNoValueAreWrittenBackVerbatimInTheirSection)
{
    // Mixes what an edit by hand leaves behind: comments, blank lines, lines that do not parse,
    // both kinds of line end and a last line without one.
    writeRaw(
        "; registry edited by hand\r\n"
        "orphan=\"before any section\"\n"
        "\n"
        "[Software\\Ports]\n"
        "; the USB adapter\n"
        "COM1=\"/dev/ttyUSB0\"\n"
        ";COM2=\"/dev/ttyUSB1\"\n"
        "\n"
        "# kept for the old unit\n"
        "COM3=dword:xyz\n"
        "garbage line without an equals sign\n"
        "  ; indented comment  \n"
        "unterminated=\"never closed\n"
        "COM4=\"/dev/ttyS3\"\n"
        "\n"
        "\n"
        "[Software\\Other]\n"
        "ok=dword:00000001\n"
        "; last line, no line feed");

    RegistryFile registry = fresh();
    // COM1 is replaced where it stands, COM4 goes with its whole line, COM5 is new in an existing
    // section, and the last write adds a section.
    registry.writeString("Software\\Ports", "COM1", "/dev/ttyACM0");
    registry.deleteValue("Software\\Ports", "COM4");
    registry.writeString("Software\\Ports", "COM5", "/dev/ttyS4");
    registry.writeDword("Software\\New", "n", 2);

    // COM5 goes after the last line of its section that is not blank. The two blank lines that
    // ended the section become one, while the blank line in its middle stays. The last comment
    // gains a line feed, without which the new header would be joined to it.
    const std::string expected =
        "; registry edited by hand\r\n"
        "orphan=\"before any section\"\n"
        "\n"
        "[Software\\Ports]\n"
        "; the USB adapter\n"
        "COM1=\"/dev/ttyACM0\"\n"
        ";COM2=\"/dev/ttyUSB1\"\n"
        "\n"
        "# kept for the old unit\n"
        "COM3=dword:xyz\n"
        "garbage line without an equals sign\n"
        "  ; indented comment  \n"
        "unterminated=\"never closed\n"
        "COM5=\"/dev/ttyS4\"\n"
        "\n"
        "[Software\\Other]\n"
        "ok=dword:00000001\n"
        "; last line, no line feed\n"
        "\n"
        "[Software\\New]\n"
        "n=dword:00000002\n"
        "\n";
    EXPECT_EQ(readFileBytes(registryPath()), expected);

    // What is kept is still no value, and writing again adds nothing around it.
    EXPECT_EQ(fresh().valueNames("Software\\Ports"), (std::vector<std::string>{"COM1", "COM5"}));
    EXPECT_FALSE(registry.readValue("Software\\Ports", "COM3"));
    EXPECT_FALSE(registry.readValue("Software\\Ports", "unterminated"));
    // Writing a value that is already there must give the same bytes; otherwise blank lines could
    // pile up with each save.
    registry.writeString("Software\\Ports", "COM5", "/dev/ttyS4");
    EXPECT_EQ(readFileBytes(registryPath()), expected);
}

TEST_F(RegistryFileTest, FailedWriteThrowsAndLeavesTheOldFile)
{
    // Root may write into read-only folders; a path below a regular file fails for everyone.
    const std::string blocker = folder_.file("plain-file");
    std::ofstream(blocker) << "not a folder";
    RegistryFile blocked(blocker + "/registry.ini");
    EXPECT_THROW(blocked.writeString(kConfig, "a", "b"), Exception);
    EXPECT_THROW(blocked.writeDword(kConfig, "a", 1), Exception);
    EXPECT_THROW(blocked.createKey(kConfig), Exception);
    // Reading below a regular file finds no value and does not throw, unlike the three writes
    // above.
    EXPECT_FALSE(blocked.readValue(kConfig, "a"));
    EXPECT_EQ(readFileBytes(blocker), "not a folder");

    // A write that fails half way (the disk is full) must not touch the file in place.
    fresh().writeString(kConfig, "kept", "old value");
    const std::string before = readFileBytes(registryPath());
    // Here the entry is new and far larger than the 100 spare bytes, so the write starts and
    // cannot be completed.
    const int code = runInChild([&] {
        limitFileSize(before.size() + 100);
        try {
            fresh().writeString(kConfig, "big", std::string(100000, 'x'));
        } catch (const Exception&) {
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(code, 0) << "the failed write did not throw Exception";
    EXPECT_EQ(readFileBytes(registryPath()), before);
    // The lock file may stay beside the registry, but a file by any other name, such as a
    // half-written copy, fails the test.
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
        EXPECT_TRUE(entry.path().filename() == "registry.ini" || entry.path().filename() == "registry.ini.lock" ||
                    entry.path().filename() == "plain-file")
            << "left behind: " << entry.path();
}

TEST_F(RegistryFileTest, AFileThatCannotBeReadIsNeverReplaced)
{
    fresh().writeString(kConfig, "kept", "old value");
    fresh().writeDword("Software\\Other", "number", 42);
    const std::string before = readFileBytes(registryPath());
    // The folder lets anyone replace the file, the file lets no one but root read it:
    // a writer that is not root can rename over it but cannot read it first.
    std::filesystem::remove(registryPath() + ".lock");
    // The lock file is removed first because it belongs to the user running the test: the child
    // could otherwise fail on the lock and never come to the unreadable registry.
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(registryPath().c_str(), 0), 0);
    const int code = runInChild([&] {
        // Root would pass the permission check, so the child gives up its rights first. The group
        // has to go before the user, since a process that is no longer root may not change its
        // group. This happens in a child because the rights are not to be had back.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 3;
        RegistryFile registry = fresh();
        // An unreadable file gives no value here and no exception, just as a missing one does. The
        // write below must still tell the two apart, or it would save a file with nothing but the
        // new value.
        if (registry.readValue(kConfig, "kept")) return 2;
        try {
            registry.writeValues(kConfig, {{"new", RegistryValue::string("value")}});
        } catch (const Exception&) {
            return 0;
        }
        return 1;
    });
    // The mode is restored before the checks, which read the file themselves and may run without
    // root rights.
    ASSERT_EQ(::chmod(registryPath().c_str(), 0644), 0);
    EXPECT_EQ(code, 0) << "1: the write reported success, 2: the value read, 3: no unprivileged user";
    EXPECT_EQ(readFileBytes(registryPath()), before);
    EXPECT_EQ(readText(kConfig, "kept"), "old value");
    EXPECT_EQ(readDword("Software\\Other", "number"), 42u);
}

TEST_F(RegistryFileTest, AKeyWithALineBreakIsRefusedAndNoOtherKeyChanges)
{
    fresh().writeString("Software\\Other", "kept", "old value");
    const std::string before = readFileBytes(registryPath());
    // Written as it stands, each of these would lose its values or write them under "Software\Other".
    const std::string keys[] = {"a\nb", "Software\\X\n[Software\\Other", "Software\\X\n\t[Software\\Other",
                                "Software\\X\r\n[Software\\Other"};
    // Put between brackets, the second key would make the lines "[Software\X" and
    // "[Software\Other]", and "kept" would then be overwritten in the other key.
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        RegistryFile registry = fresh();
        EXPECT_THROW(registry.writeString(key, "kept", "injected"), Exception);
        EXPECT_THROW(registry.writeDword(key, "kept", 1), Exception);
        EXPECT_THROW(registry.createKey(key), Exception);
        EXPECT_FALSE(registry.keyExists(key));
        // Checked in each round, so a failure is reported with the key that caused it.
        EXPECT_EQ(readFileBytes(registryPath()), before);
    }
    EXPECT_EQ(readText("Software\\Other", "kept"), "old value");
}

TEST_F(RegistryFileTest, RandomKeysNamesAndTextsRoundTripAndAWriteKeepsWhatAGarbledFileHeld)
{
    // The fixed seed gives the same numbers on each run, so a failure can be repeated.
    std::mt19937 random(20261212);
    // Mostly characters that mean something in the file format. The letters a and b come in both
    // cases, so that keys and names meet under different spellings. The s suffix keeps what
    // follows the zero byte.
    const std::string alphabet = "[]=\"\\;# \t\r\n\x01\x7f\x80\xff\0abAB"s;
    // The length runs from 0 to longest inclusive, so empty keys, names and texts occur too. With
    // anyByte set, characters come from all 256 byte values and not from the alphabet.
    const auto randomText = [&](std::size_t longest, bool anyByte = false) {
        std::string text(random() % (longest + 1), '\0');
        for (char& c : text)
            c = anyByte ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
        return text;
    };

    for (int round = 0; round < 60; ++round) {
        // Each round starts without a file, so an entry of an earlier round cannot stand in for
        // one that was lost.
        std::filesystem::remove(registryPath());
        const std::string key = randomText(6);
        const std::string name = randomText(6);
        const std::string text = randomText(12, true);
        const std::string context = "key '" + key + "' name '" + name + "' text '" + text + "'";
        RegistryFile registry = fresh();
        // Written first, so that a key or text that breaks out of its place has something to
        // damage. The random key has at most 6 characters and cannot be this one, which has 14.
        registry.writeDword("Software\\Other", "number", 5);
        // Only a line feed makes a key invalid; a lone carriage return, a bracket or a zero byte
        // must round trip.
        if (key.find('\n') != std::string::npos) {
            EXPECT_THROW(registry.writeString(key, name, text), Exception) << context;
        } else {
            registry.writeString(key, name, text);
            EXPECT_EQ(readText(key, name), text) << context;
        }
        EXPECT_EQ(readDword("Software\\Other", "number"), 5u) << context;
    }

    for (int round = 0; round < 60; ++round) {
        std::string file;
        std::vector<std::string> keys;
        // Gives 0 to 11 pieces, so an empty file is among the cases.
        for (int line = random() % 12; line > 0; --line) {
            switch (random() % 5) {
                case 0:
                    // The key may itself hold a line break or a bracket, so the header need not
                    // read back as this key. The list only says which keys to ask for later.
                    keys.push_back(randomText(8));
                    file += "[" + keys.back() + "]";
                    break;
                case 1:
                    file += randomText(8) + "=" + randomText(10);
                    break;
                case 2:
                    file += "\"" + randomText(8) + "\"=\"" + randomText(10) + "\"";
                    break;
                case 3:
                    file += randomText(6) + "=dword:" + randomText(9);
                    break;
                default:
                    file += randomText(20, true);
            }
            file += random() % 3 ? "\n" : "\r\n";
        }
        writeRaw(file);
        // Records what is understood of the garbled file before any write; this, and not what the
        // generator meant, is what has to survive.
        std::vector<std::tuple<std::string, std::string, std::optional<RegistryValue>>> before;
        for (const std::string& key : keys)
            for (const std::string& name : fresh().valueNames(key))
                before.emplace_back(key, name, fresh().readValue(key, name));

        // The write goes to an unrelated key but produces the whole file anew, and so puts the
        // garbled part to the test.
        fresh().writeString("Software\\New", "name", "value");
        const std::string written = readFileBytes(registryPath());
        // The first write may tidy the file, but the second has nothing left to change and must
        // give the same bytes.
        fresh().writeString("Software\\New", "name", "value");
        EXPECT_EQ(readFileBytes(registryPath()), written) << "a second write changed the file made from:\n" << file;
        for (const auto& [key, name, value] : before) {
            const auto after = fresh().readValue(key, name);
            // From here on either both hold a value or neither does, so the test of after below
            // also covers reading value.
            ASSERT_EQ(after.has_value(), value.has_value()) << "key '" << key << "' name '" << name << "' in:\n"
                                                            << file;
            if (!after) continue;
            EXPECT_EQ(after->type, value->type) << file;
            EXPECT_EQ(after->text, value->text) << file;
            EXPECT_EQ(after->number, value->number) << file;
        }
    }
}

TEST_F(RegistryFileTest, ReaderNeverSeesAHalfWrittenFile)
{
    // Both texts have the same length and one letter each, so a cut-off text or a mixture of the
    // two equals neither.
    const std::string a(64 * 1024, 'a');
    const std::string b(64 * 1024, 'b');
    fresh().writeString(kConfig, "big", a);
    fresh().writeString(kConfig, "other", "stays");

    std::atomic<bool> writing = true;
    std::atomic<int> reads = 0;
    std::atomic<int> torn = 0;
    // The reader takes no lock, as a crash or another program would not: it copies
    // the bytes on disk as they are and reads the copy.
    std::thread reader([&] {
        const std::string snapshot = folder_.file("snapshot.ini");
        // Made once, outside the loop, and so relies on readValue looking at the file again at
        // each call.
        const RegistryFile registry(snapshot);
        // The second condition makes sure of at least one read, even if the writer is done before
        // this thread starts; with no reads, a count of 0 torn ones would prove nothing.
        while (writing || reads == 0) {
            std::ofstream(snapshot, std::ios::binary) << readFileBytes(registryPath());
            const auto big = registry.readValue(kConfig, "big");
            const auto other = registry.readValue(kConfig, "other");
            // "other" is never rewritten, so its loss or change shows a broken file just as a bad
            // "big" does.
            if (!big || (big->text != a && big->text != b) || !other || other->text != "stays") ++torn;
            ++reads;
        }
    });
    RegistryFile writer = fresh();
    // The file starts with a, so round 0 writes b and round 1 writes a: each write really changes
    // the text.
    for (int i = 0; i < 20; ++i)
        writer.writeString(kConfig, "big", i % 2 ? a : b);
    // Has to come before the join, since the reader loops for as long as this is set.
    writing = false;
    reader.join();
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
}

TEST_F(RegistryFileTest, ConcurrentProcessesLoseNoValue)
{
    constexpr int kProcesses = 4;
    constexpr int kWrites = 50;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        children.push_back(startChild([&, p] {
            RegistryFile registry = fresh();
            for (int i = 0; i < kWrites; ++i) {
                // Unique to the process and the write, such as "p1_7", so a missing name shows a
                // lost write and not one replaced by another process.
                const std::string name = "p" + std::to_string(p) + "_" + std::to_string(i);
                // Odd rounds write numbers to kConfig, even ones texts to the shared key. Of the
                // even ones, 0, 4, 8 and so on use upper case and 2, 6, 10 lower case, so the
                // processes also race over one section under two spellings.
                if (i % 2)
                    registry.writeDword(kConfig, name, static_cast<std::uint32_t>(p * 1000 + i));
                else
                    registry.writeString(i % 4 ? "software\\shared" : "SOFTWARE\\SHARED", name, name);
            }
            return 0;
        }));
    }
    for (const pid_t child : children)
        EXPECT_EQ(waitChild(child), 0);

    for (int p = 0; p < kProcesses; ++p) {
        for (int i = 0; i < kWrites; ++i) {
            const std::string name = "p" + std::to_string(p) + "_" + std::to_string(i);
            if (i % 2)
                EXPECT_EQ(readDword(kConfig, name), static_cast<std::uint32_t>(p * 1000 + i)) << name;
            else
                EXPECT_EQ(readText("Software\\Shared", name), name);
        }
    }
    // 4 processes with 25 even rounds each make 100 names, all in one section. A second section
    // for the other spelling, or a write based on outdated content, would make the count fall
    // short.
    EXPECT_EQ(fresh().valueNames("Software\\Shared").size(), static_cast<std::size_t>(kProcesses * kWrites / 2));
}

TEST(RegistryFileLocationTest, CurrentUserPathFollowsTheEnvironment)
{
    ScopedEnvironment environment;
    environment.set("HOME", "/home/someone");
    environment.set("OSTRELINE_REGISTRY", "/tmp/own.ini");
    environment.set("XDG_CONFIG_HOME", "/cfg");
    // This variable wins over the other two and is taken as the full path of the file, with
    // nothing added.
    EXPECT_EQ(RegistryFile::currentUserPath(), "/tmp/own.ini");
    environment.set("OSTRELINE_REGISTRY", std::nullopt);
    EXPECT_EQ(RegistryFile::currentUserPath(), "/cfg/Ulvetta/registry.ini");
    // An empty XDG_CONFIG_HOME counts as not set. Taken as it stands, it would give a path
    // directly under the root folder in place of the one under HOME.
    environment.set("XDG_CONFIG_HOME", "");
    EXPECT_EQ(RegistryFile::currentUserPath(), "/home/someone/.config/Ulvetta/registry.ini");
    environment.set("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(RegistryFile::currentUserPath(), "/home/someone/.config/Ulvetta/registry.ini");
}

}  // namespace

}  // namespace registry_file_test
