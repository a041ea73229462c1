/*
 * Parses the whole file into ordered sections and lines, works on that copy and, for a change,
 * writes all of it back. Readers take a shared lock, then parse and search; writers go through
 * modify, which holds the exclusive lock from the read to the replacement. No document is kept
 * between calls, so each call sees what other processes wrote before it. Values are written back
 * in one uniform spelling, while comments and unreadable lines keep their bytes. A file that
 * cannot be read stops readValues and the writers with an exception, but looks empty to the other
 * readers.
 */
#include "platform/RegistryFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <variant>

#include "platform/AsciiCase.h"
#include "platform/AtomicFile.h"
#include "platform/Exception.h"
#include "platform/FileContents.h"
#include "platform/FileTexts.h"

namespace {

// Both parts are held decoded, without quotes or escapes; serializeEntry puts those back.
struct Entry {
    std::string name;
    RegistryValue value;
};

// A value, or a line that holds none (a comment, a blank line, a line that cannot be read) kept
// byte for byte as it was read: a write must never lose what the user typed into the file.
using Line = std::variant<Entry, std::string>;

// The key is the text between the brackets as it stands, neither trimmed nor unescaped. When the
// file repeats a key, findSection answers the first section.
struct Section {
    std::string key;
    std::vector<Line> lines;
};

struct Document {
    std::vector<Line> linesBeforeAnySection;  // never values: they belong to no key
    std::vector<Section> sections;
};

// ---- text form -------------------------------------------------------------

bool needsQuotes(std::string_view name)
{
    // A bare name must come back unchanged from parseEntry, which trims its ends and gives these
    // first characters another meaning. "Font size" may stay bare; ";size" would return as a
    // comment.
    if (name.empty() || name.front() == ' ' || name.back() == ' ' || name.front() == '[' ||
        name.front() == ';' || name.front() == '#' || name.front() == '"')
        return true;
    // These matter anywhere in the name: '=' would end it early and a line feed would split the
    // line.
    return std::any_of(name.begin(), name.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return c == '=' || c == '\\' || c == '"' || b < 0x20 || b == 0x7F;
    });
}

// The inverse of unquote. Escaping the control bytes keeps any text on one line; bytes from 0x80
// up pass unchanged, so UTF-8 stays readable.
std::string quotedText(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, a byte such as 0xC3 is negative and would pass the test for
        // control characters below.
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (b < 0x20 || b == 0x7F) {
                    char hex[8];
                    // Two digits at all times, as unquote takes exactly two: byte 27 becomes \x1B,
                    // four characters and the terminator.
                    std::snprintf(hex, sizeof hex, "\\x%02X", b);
                    out += hex;
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
    return out;
}

// Reads a quoted text starting at line[pos] == '"'; pos ends after the closing quote.
std::optional<std::string> unquote(std::string_view line, std::size_t& pos)
{
    std::string out;
    for (++pos; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        // A backslash that ends the line has nothing to escape. It is taken literally, and the
        // loop then ends without a closing quote.
        if (c != '\\' || pos + 1 >= line.size()) {
            out.push_back(c);
            continue;
        }
        const char e = line[++pos];
        switch (e) {
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'x':
                // Here pos is on the x, and both digits must lie within the line: \x1B reads pos +
                // 1 and pos + 2 and gives byte 27.
                if (pos + 2 < line.size()) {
                    out.push_back(static_cast<char>(std::strtol(std::string(line.substr(pos + 1, 2)).c_str(), nullptr, 16)));
                    pos += 2;
                }
                break;
            // Covers the escaped backslash and quote, which stand for themselves.
            default: out.push_back(e);
        }
    }
    return std::nullopt;  // no closing quote: the line is not understood
}

// Answers a view into the caller's text, valid only as long as that text is. For "  ab " the first
// kept position is 2 and the last 3, so two characters remain.
std::string_view trim(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The first characters decide the type: a quote starts an escaped text, "dword:" a number, and
// anything else is a plain text. A nullopt makes parse keep the whole line as it was read.
std::optional<RegistryValue> parseValue(std::string_view text)
{
    text = trim(text);
    RegistryValue value;
    if (!text.empty() && text.front() == '"') {
        std::size_t pos = 0;
        auto unquoted = unquote(text, pos);
        if (!unquoted) return std::nullopt;
        value.text = std::move(*unquoted);
        return value;
    }
    if (text.size() > 6 && equalsIgnoringAsciiCase(text.substr(0, 6), "dword:")) {
        char* end = nullptr;
        const std::string digits(text.substr(6));
        const unsigned long number = std::strtoul(digits.c_str(), &end, 16);
        // Eight hexadecimal digits fill 32 bits, so a ninth is refused, as is anything left after
        // the number. "dword:000000ff" gives 255; "dword:12 kg" is not a value.
        if (*end != '\0' || digits.size() > 8) return std::nullopt;
        value.type = RegistryValue::Type::Dword;
        value.number = static_cast<std::uint32_t>(number);
        return value;
    }
    // Escapes are not decoded here: a bare C:\temp keeps its backslash, and the next write of the
    // file turns it into "C:\\temp" in quotes.
    value.text = std::string(text);  // a plain text typed by hand
    return value;
}

// The value a trimmed line holds; nullopt for a comment, a blank line or a line that cannot be read.
std::optional<Entry> parseEntry(std::string_view view)
{
    if (view.empty() || view.front() == ';' || view.front() == '#') return std::nullopt;
    std::string name;
    std::size_t pos = 0;
    if (view.front() == '"') {
        auto unquoted = unquote(view, pos);
        if (!unquoted) return std::nullopt;
        name = std::move(*unquoted);
        // The search resumes after the closing quote, so the line "a=b"="1" splits at its second
        // '=' and the name is a=b.
        pos = view.find('=', pos);
    } else {
        pos = view.find('=');
        if (pos != std::string_view::npos) name = std::string(trim(view.substr(0, pos)));
    }
    if (pos == std::string_view::npos) return std::nullopt;
    auto value = parseValue(view.substr(pos + 1));
    if (!value) return std::nullopt;
    return Entry{std::move(name), std::move(*value)};
}

// The carriage return counts as blank because kept lines still carry theirs.
bool isBlank(const Line& line)
{
    const auto* kept = std::get_if<std::string>(&line);
    return kept && kept->find_first_not_of(" \t\r") == std::string::npos;
}

// The writer ends every section with one blank line; without this each write would add one more.
void dropTrailingBlankLines(std::vector<Line>& lines)
{
    while (!lines.empty() && isBlank(lines.back()))
        lines.pop_back();
}

// Goes line by line, with each header opening a new section. Order is preserved throughout, so
// that serialize gives the file back in the user's arrangement.
Document parse(std::istream& in)
{
    Document document;
    // The list that receives the next line. Adding a section may move the others in memory, so
    // this is pointed at the new one straight after each push_back.
    std::vector<Line>* lines = &document.linesBeforeAnySection;
    std::string line;
    while (std::getline(in, line)) {
        std::string_view view = line;
        if (view.ends_with('\r')) view.remove_suffix(1);
        view = trim(view);
        if (!view.empty() && view.front() == '[' && view.back() == ']') {
            dropTrailingBlankLines(*lines);
            document.sections.push_back({std::string(view.substr(1, view.size() - 2)), {}});
            lines = &document.sections.back().lines;
            continue;
        }
        std::optional<Entry> entry = parseEntry(view);
        // A value above the first header belongs to no key, so its line is kept as text and no
        // lookup finds it.
        if (entry && !document.sections.empty())
            lines->push_back(std::move(*entry));
        else
            lines->push_back(std::move(line));  // with its carriage return, if it had one
    }
    dropTrailingBlankLines(*lines);
    return document;
}

// Texts are quoted even when they look plain: a text "dword:10" written bare would read back as
// the number 16.
void serializeEntry(std::ostringstream& out, const Entry& entry)
{
    out << (needsQuotes(entry.name) ? quotedText(entry.name) : entry.name) << '=';
    if (entry.value.type == RegistryValue::Type::Dword) {
        // The eight padded digits make 14 characters, which fit with the terminator; 255 is
        // written dword:000000ff.
        char hex[16];
        std::snprintf(hex, sizeof hex, "dword:%08x", entry.value.number);
        out << hex;
    } else {
        out << quotedText(entry.value.text);
    }
}

void serializeLines(std::ostringstream& out, const std::vector<Line>& lines)
{
    for (const Line& line : lines) {
        if (const auto* entry = std::get_if<Entry>(&line))
            serializeEntry(out, *entry);
        else
            out << std::get<std::string>(line);
        out << '\n';
    }
}

// The blank line after each block is the one that parse drops again, so repeated writes do not
// make the file grow.
std::string serialize(const Document& document)
{
    std::ostringstream out;
    serializeLines(out, document.linesBeforeAnySection);
    if (!document.linesBeforeAnySection.empty()) out << '\n';
    for (const Section& section : document.sections) {
        out << '[' << section.key << "]\n";
        serializeLines(out, section.lines);
        out << '\n';
    }
    return out.str();
}

// ---- locking ---------------------------------------------------------------

class FileLock {
public:
    // Waits until the lock is granted: readers share it, a writer has it alone. The lock is on a
    // file of its own because a write replaces the registry file by a rename, and a lock on the
    // replaced file would not hold back a process that opens the new one.
    FileLock(const std::string& registryPath, bool exclusive)
    {
        const std::string lockPath = registryPath + ".lock";
        fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            if (!exclusive) return;  // a read-only folder: read without the lock
            throw Exception("No se pudo abrir '" + lockPath + "': " + systemErrorReason(errno));
        }
        // A signal can interrupt the wait before the lock is granted, so the call is repeated.
        while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
        }
    }
    ~FileLock()
    {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

// The file's document; nullopt when it exists but cannot be read whole. A missing file is an empty document.
std::optional<Document> load(const std::string& path)
{
    std::optional<std::string> bytes = readFileContents(path);
    // Tells a first run from a failure by the errno that readFileContents leaves, so no other call
    // may come between the two.
    if (!bytes) return errno == ENOENT ? std::optional<Document>(Document()) : std::nullopt;
    std::istringstream in(std::move(*bytes));
    return parse(in);
}

// The file's document; throws Exception when it exists but cannot be read whole.
Document loadReadable(const std::string& path)
{
    std::optional<Document> document = load(path);
    if (!document) {
        // Copied before the message is built, as the work on the strings may change errno.
        const int error = errno;
        throw Exception("No se pudo leer '" + path + "': " + systemErrorReason(error));
    }
    return std::move(*document);
}

// A file that cannot be read reads as empty: every value is then missing and its reader takes its default.
Document loadShared(const std::string& path)
{
    FileLock lock(path, false);
    return load(path).value_or(Document());
}

// The one path for every change. If the change or the read throws, nothing has been written yet,
// and the lock is released as the exception leaves. The change must not call another RegistryFile
// method on the same path: that would open the lock file again and wait for the lock held here.
void modify(const std::string& path, const std::function<void(Document&)>& change)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code error;
        // The folder must exist before the lock file can be created in it. An error is not
        // reported here, since opening the lock file then fails with the system's reason.
        std::filesystem::create_directories(parent, error);
    }
    FileLock lock(path, true);
    // Writing back what could not be read would replace every value in the file with the one change.
    Document document = loadReadable(path);
    change(document);
    writeFileAtomically(path, serialize(document));
}

Section* findSection(Document& document, std::string_view key)
{
    const auto it = std::find_if(document.sections.begin(), document.sections.end(),
                                 [&](const Section& s) { return equalsIgnoringAsciiCase(s.key, key); });
    return it == document.sections.end() ? nullptr : &*it;
}

const Section* findSection(const Document& document, std::string_view key)
{
    // The other overload only searches, so the cast lets both share one loop without changing the
    // document.
    return findSection(const_cast<Document&>(document), key);
}

// Finds the key or appends it at the end of the file. The reference holds only until another
// section is added, which may move them all.
Section& sectionFor(Document& document, std::string_view key)
{
    if (Section* section = findSection(document, key)) return *section;
    // A section header is one line: a line feed in the key would lose its values and could
    // put them under another key. The registry allows printable characters only in key names.
    if (key.find('\n') != std::string_view::npos)
        throw Exception("Nombre de clave de registro inválido: contiene un salto de línea");
    document.sections.push_back({std::string(key), {}});
    return document.sections.back();
}

// The first match wins when a name is repeated. The pointer is into the section's lines and is
// lost when a line is added or removed.
Entry* findEntry(Section& section, std::string_view name)
{
    for (Line& line : section.lines)
        if (auto* entry = std::get_if<Entry>(&line); entry && equalsIgnoringAsciiCase(entry->name, name)) return entry;
    return nullptr;
}

const Entry* findEntry(const Section& section, std::string_view name)
{
    return findEntry(const_cast<Section&>(section), name);
}

// Replacing changes the value only: the entry keeps its place and its spelling, so storing "WIDTH"
// over "Width" leaves "Width" in the file.
void store(Section& section, std::string_view name, RegistryValue value)
{
    if (Entry* entry = findEntry(section, name))
        entry->value = std::move(value);
    else
        section.lines.push_back(Entry{std::string(name), std::move(value)});
}

// A variable that is unset and one that is empty look the same, so currentUserPath passes over
// both.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

RegistryFile::RegistryFile(std::string path) : path_(std::move(path)) {}

std::string RegistryFile::currentUserPath()
{
    std::string path = environment("OSTRELINE_REGISTRY");
    if (!path.empty()) return path;
    std::string config = environment("XDG_CONFIG_HOME");
    if (config.empty()) config = environment("HOME") + "/.config";
    return config + "/Ulvetta/registry.ini";
}

RegistryFile& RegistryFile::currentUser()
{
    // The path is worked out at the first call and kept; later changes to the environment do not
    // move this object, though currentUserPath does follow them.
    static RegistryFile file(currentUserPath());
    return file;
}

bool RegistryFile::keyExists(std::string_view key) const
{
    const Document document = loadShared(path_);
    return findSection(document, key) != nullptr;
}

std::optional<RegistryValue> RegistryFile::readValue(std::string_view key, std::string_view name) const
{
    const Document document = loadShared(path_);
    const Section* section = findSection(document, key);
    if (!section) return std::nullopt;
    if (const Entry* entry = findEntry(*section, name)) return entry->value;
    return std::nullopt;
}

std::vector<std::string> RegistryFile::valueNames(std::string_view key) const
{
    const Document document = loadShared(path_);
    std::vector<std::string> names;
    if (const Section* section = findSection(document, key))
        for (const Line& line : section->lines)
            if (const auto* entry = std::get_if<Entry>(&line)) names.push_back(entry->name);
    return names;
}

std::vector<NamedRegistryValue> RegistryFile::readValues(std::string_view key) const
{
    Document document;
    {
        // The lock covers the read alone; the list is built from the private copy after its
        // release.
        FileLock lock(path_, false);
        document = loadReadable(path_);
    }
    std::vector<NamedRegistryValue> values;
    if (const Section* section = findSection(document, key))
        for (const Line& line : section->lines)
            if (const auto* entry = std::get_if<Entry>(&line)) values.push_back({entry->name, entry->value});
    return values;
}

void RegistryFile::createKey(std::string_view key)
{
    // Avoids rewriting the file for a key that is there. Another process may add the key between
    // this check and the exclusive lock, which is why sectionFor looks again.
    if (keyExists(key)) return;
    modify(path_, [&](Document& document) { sectionFor(document, key); });
}

void RegistryFile::writeString(std::string_view key, std::string_view name, std::string_view text)
{
    writeValues(key, {{std::string(name), RegistryValue::string(text)}});
}

void RegistryFile::writeDword(std::string_view key, std::string_view name, std::uint32_t number)
{
    writeValues(key, {{std::string(name), RegistryValue::dword(number)}});
}

void RegistryFile::writeValues(std::string_view key, const std::vector<NamedRegistryValue>& values)
{
    // The values are stored in order into one document that is written once, which gives the
    // all-or-nothing result and lets a repeated name end with its last value.
    modify(path_, [&](Document& document) {
        Section& section = sectionFor(document, key);
        for (const NamedRegistryValue& value : values)
            store(section, value.name, value.value);
    });
}

void RegistryFile::deleteValue(std::string_view key, std::string_view name)
{
    // Removes every entry of that name in the section, whereas reading finds the first. The
    // section stays, even when left empty, so keyExists still answers true.
    modify(path_, [&](Document& document) {
        if (Section* section = findSection(document, key))
            std::erase_if(section->lines, [&](const Line& line) {
                const auto* entry = std::get_if<Entry>(&line);
                return entry && equalsIgnoringAsciiCase(entry->name, name);
            });
    });
}
