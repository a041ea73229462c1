/*
 * Reads RTF into paragraphs and runs by taking the tokenizer's tokens one at a time. A stack of
 * group states holds the character format and the destination, which says whether text belongs to
 * the document, a table or nothing. Code-page bytes wait in a buffer until something else arrives,
 * and must be decoded before the font, format or group changes, as they belong to the old one.
 * Decoded text joins the current paragraph, which "\par" closes with the alignment and bullet then
 * in force. Fonts and colours are looked up as the text is added, so their tables must come before
 * it.
 */
#include "reports/codec/RtfParser.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/Encoding.h"
#include "reports/codec/RtfTokenizer.h"

namespace {

enum class Destination {
    Text,
    Skip,
    FontTable,
    ColorTable,
    Numbering,  // "\pn": paragraph numbering, whose "\pnlvlblt" makes a bullet
};

// What a "{" copies and its "}" restores. Alignment and bullet are kept in the parser instead,
// because a bullet is set inside the "\pn" group and must outlive it.
struct GroupState {
    Destination destination = Destination::Text;
    int font = -1;  // index into the font table; -1: the default font
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int color = 0;  // index into the colour table; 0: the default colour
    int unicodeSkip = 1;
};

struct Font {
    int number = 0;
    std::string name;
    bool symbol = false;
};

// Destinations skipped whole even without "\*", as their text is not the document's.
constexpr std::string_view kSkippedDestinations[] = {
    "stylesheet",        "info",      "pict",       "object",    "header",   "headerl",    "headerr",
    "headerf",           "footer",    "footerl",    "footerr",   "footerf",  "footnote",   "listtable",
    "listoverridetable", "rsidtbl",   "pntext",     "listtext",  "xmlnstbl", "themedata",  "colorschememapping",
    "latentstyles",      "datastore", "generator",  "fldinst",   "template", "filetbl",    "revtbl",
    "pgdsctbl",          "shppict",   "nonshppict", "bkmkstart", "bkmkend",  "annotation", "atnid",
    "atnauthor",         "comment",   "author",     "operator",  "title",    "subject",    "keywords",
    "doccomm",           "company",   "category"};

// Among these is "pntext", the literal bullet some writers put before the text; the bullet itself
// is taken from the "\pn" group.
bool skippedDestination(std::string_view word)
{
    return std::find(std::begin(kSkippedDestinations), std::end(kSkippedDestinations), word) !=
           std::end(kSkippedDestinations);
}

// Expects a value up to 0x10FFFF and does not check for surrogates; the callers replace those
// first.
void appendCodePoint(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The length of the UTF-8 sequence that starts the text, 0 when it does not start with one of two bytes or more.
std::size_t utf8SequenceLength(std::string_view text)
{
    // The text must not be empty.
    const auto lead = static_cast<std::uint8_t>(text[0]);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0)
        length = 2, minimum = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, minimum = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, minimum = 0x10000;
    if (length == 0 || text.size() < length) return 0;
    // The mask keeps the value bits of the lead byte: 0x1F, 0x0F or 0x07 for two, three or four
    // bytes.
    std::uint32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if ((byte & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte & 0x3F);
    }
    // Refuses overlong forms, surrogates and values past Unicode's end. C0 80 gives 0, below the
    // minimum of 0x80, so its bytes are treated as code-page bytes instead.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return length;
}

// Bytes of a code page other than Windows-1252, through iconv; a code page
// iconv lacks reads as Windows-1252.
class CodePageDecoder {
public:
    ~CodePageDecoder()
    {
        if (converter != reinterpret_cast<iconv_t>(-1)) iconv_close(converter);
    }

    // The value -1 stands both for "no converter" and for a failed iconv_open, so either way
    // decode falls back to Windows-1252.
    void setCodePage(int codePage)
    {
        if (converter != reinterpret_cast<iconv_t>(-1)) iconv_close(converter);
        converter = reinterpret_cast<iconv_t>(-1);
        if (codePage != 1252 && codePage > 0)
            converter = iconv_open("UTF-8", ("CP" + std::to_string(codePage)).c_str());
    }

    std::string decode(const std::string& bytes) const
    {
        if (converter == reinterpret_cast<iconv_t>(-1)) return encoding::cp1252ToUtf8(bytes);
        // Puts the converter back in its initial state, so a sequence cut short in an earlier call
        // does not affect this one.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        std::string input = bytes;
        char* in = input.data();
        std::size_t inLeft = input.size();
        std::array<char, 256> buffer{};
        while (inLeft > 0) {
            char* outPointer = buffer.data();
            std::size_t outLeft = buffer.size();
            const std::size_t result = iconv(converter, &in, &inLeft, &outPointer, &outLeft);
            out.append(buffer.data(), buffer.size() - outLeft);
            // E2BIG only means that the 256-byte buffer is full; its content has been taken over,
            // so the loop goes on with the rest of the input.
            if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
                // A byte the code page does not define, or a sequence cut short: one replacement, then go on.
                appendCodePoint(out, 0xFFFD);
                ++in;
                --inLeft;
            }
        }
        return out;
    }

    CodePageDecoder() = default;
    // The object owns the iconv handle; a copy would close it a second time.
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

private:
    iconv_t converter = reinterpret_cast<iconv_t>(-1);
};

class Parser {
public:
    // For one document per parser, as the result is moved out. The first state pushed is the root,
    // which stands for text outside any group.
    RichText run(std::string_view rtf)
    {
        RtfTokenizer tokenizer(rtf);
        groups.push_back({});
        for (RtfToken token = tokenizer.next(); token.kind != RtfToken::Kind::End; token = tokenizer.next())
            take(token);
        flushBytes();
        // Keeps text that has no closing "\par", while a document that ends in "\par" gets no
        // extra empty paragraph.
        if (!paragraph.runs.empty()) endParagraph();
        return std::move(document);
    }

private:
    GroupState& state() { return groups.back(); }

    void take(const RtfToken& token)
    {
        if (token.kind == RtfToken::Kind::GroupStart) {
            flushBytes();
            skipCount = 0;
            // The inner group starts with its parent's format and destination, so groups nested in
            // a skipped one are skipped too unless they open with a destination of their own.
            GroupState inner = state();
            groups.push_back(inner);
            groupJustOpened = true;
            return;
        }
        // Any token uses up the "first in group" mark, since a word names a destination only right
        // after the brace.
        const bool firstInGroup = std::exchange(groupJustOpened, false);
        if (token.kind == RtfToken::Kind::GroupEnd) {
            // Has to come before the pop: the waiting bytes need this group's font and format.
            flushBytes();
            skipCount = 0;
            if (state().destination == Destination::FontTable) finishFont();
            // The root state stays even when there are more "}" than "{", so state() has an
            // element to return.
            if (groups.size() > 1) groups.pop_back();
            return;
        }
        if (skipCount > 0 && token.kind != RtfToken::Kind::Binary) {
            if (token.kind != RtfToken::Kind::Text) {
                --skipCount;
                return;
            }
            const std::size_t skipped = std::min<std::size_t>(skipCount, token.text.size());
            skipCount -= static_cast<int>(skipped);
            text(token.text.substr(skipped));
            return;
        }
        switch (token.kind) {
            case RtfToken::Kind::ControlWord:
                controlWord(token, firstInGroup);
                break;
            case RtfToken::Kind::ControlSymbol:
                controlSymbol(token.symbol, firstInGroup);
                break;
            case RtfToken::Kind::HexByte:
                if (state().destination == Destination::Text || state().destination == Destination::FontTable)
                    pendingBytes += static_cast<char>(token.byte);
                break;
            case RtfToken::Kind::Text:
                text(token.text);
                break;
            default:
                break;
        }
    }

    // A control ends a run of code-page bytes: what they hold comes before what the control adds.
    void controlSymbol(char symbol, bool firstInGroup)
    {
        flushBytes();
        switch (symbol) {
            case '*':
                if (firstInGroup) starredGroup = true;
                break;
            case '\\':
            case '{':
            case '}':
                text(std::string_view(&symbol, 1));
                break;
            case '~':
                characters("\u00A0");
                break;
            case '_':
                characters("\u2011");
                break;
            default:
                break;
        }
        if (symbol != '*')
            starredGroup = false;
        else
            groupJustOpened = firstInGroup;  // the word after "\*" still opens the group
    }

    void controlWord(const RtfToken& token, bool firstInGroup)
    {
        flushBytes();
        const std::string_view word = token.word;
        const bool starred = std::exchange(starredGroup, false);
        const int value = token.parameter;
        GroupState& s = state();
        // Only the opening word of a group can change its destination. With "\*", a word not
        // handled above marks a group that may be ignored, so it is skipped whole.
        if (firstInGroup) {
            if (word == "fonttbl") return setDestination(Destination::FontTable);
            if (word == "colortbl") return setDestination(Destination::ColorTable);
            if (word == "pn") return setDestination(Destination::Numbering);
            if (starred || skippedDestination(word)) return setDestination(Destination::Skip);
        }
        if (s.destination == Destination::Skip) return;
        if (s.destination == Destination::Numbering) {
            if (word == "pnlvlblt")
                paragraphBullet = true;
            else if (word == "pnlvlbody" || word == "pnlvlcont" || (word.starts_with("pnlvl") && token.hasParameter))
                paragraphBullet = false;
            return;
        }
        if (s.destination == Destination::ColorTable) {
            if (word == "red")
                colorComponents[0] = std::clamp(value, 0, 255), colorGiven = true;
            else if (word == "green")
                colorComponents[1] = std::clamp(value, 0, 255), colorGiven = true;
            else if (word == "blue")
                colorComponents[2] = std::clamp(value, 0, 255), colorGiven = true;
            return;
        }
        if (s.destination == Destination::FontTable) {
            if (word == "f") {
                // Closes an entry that had no ";" before the next "\f" begins.
                finishFont();
                font = Font{value, {}, false};
                fontOpen = true;
            } else if (word == "fcharset" && value == 2) {
                font.symbol = true;
            }
            return;
        }
        if (word == "ansicpg" && token.hasParameter) {
            flushBytes();
            decoder.setCodePage(value);
        } else if (word == "deff") {
            // Only the number is stored; the font is looked up when text needs it, so "\deff" may
            // come before the font table.
            defaultFont = value;
        } else if (word == "uc") {
            s.unicodeSkip = std::clamp(value, 0, 16);
        } else if (word == "u" && token.hasParameter) {
            unicode(value);
        } else if (word == "par") {
            flushBytes();
            endParagraph();
        } else if (word == "line") {
            characters("\u2028");
        } else if (word == "tab") {
            characters("\t");
        } else if (word == "pard") {
            // Resets the paragraph settings only; character format stays. Since "\par" resets
            // nothing, a paragraph without "\pard" keeps the alignment and bullet of the one
            // before.
            alignment = RichAlignment::Left;
            paragraphBullet = false;
        } else if (word == "ql") {
            alignment = RichAlignment::Left;
        } else if (word == "qc") {
            alignment = RichAlignment::Center;
        } else if (word == "qr") {
            alignment = RichAlignment::Right;
        } else if (word == "qj") {
            alignment = RichAlignment::Justify;
        } else if (word == "plain") {
            flushBytes();
            const GroupState reset;
            s.font = -1, s.halfPoints = reset.halfPoints, s.bold = s.italic = s.underline = false, s.color = 0;
        } else if (word == "b") {
            // "\b" and "\b1" switch on, "\b0" switches off.
            flushBytes(), s.bold = !token.hasParameter || value != 0;
        } else if (word == "i") {
            flushBytes(), s.italic = !token.hasParameter || value != 0;
        } else if (word == "ul") {
            flushBytes(), s.underline = !token.hasParameter || value != 0;
        } else if (word == "ulnone") {
            flushBytes(), s.underline = false;
        } else if (word == "f" && token.hasParameter) {
            flushBytes(), s.font = value;
        } else if (word == "fs" && token.hasParameter && value > 0) {
            // Sizes of 0 or less leave the old size; "\fs1" is raised to 2.
            flushBytes(), s.halfPoints = std::clamp(value, kMinHalfPoints, kMaxHalfPoints);
        } else if (word == "cf" && token.hasParameter) {
            flushBytes(), s.color = value;
        }
    }

    void setDestination(Destination destination)
    {
        flushBytes();
        state().destination = destination;
    }

    void unicode(int value)
    {
        flushBytes();
        // The format's values are signed 16-bit; some writers give the character's own number instead.
        std::uint32_t c = value < 0 ? static_cast<std::uint16_t>(value) : static_cast<std::uint32_t>(value);
        if (c > 0x10FFFF) c = 0xFFFD;
        if (c >= 0xD800 && c <= 0xDBFF) {
            highSurrogate = c;
        } else {
            std::string out;
            if (c >= 0xDC00 && c <= 0xDFFF)
                c = highSurrogate != 0 ? 0x10000 + ((highSurrogate - 0xD800) << 10) + (c - 0xDC00) : 0xFFFD;
            else if (highSurrogate != 0)
                appendCodePoint(out, 0xFFFD);
            highSurrogate = 0;
            appendCodePoint(out, c);
            characters(out);
        }
        skipCount = state().unicodeSkip;
    }

    void text(std::string_view bytes)
    {
        if (state().destination == Destination::ColorTable) {
            // Colour values come from control words; in the text only the ";" that ends an entry
            // matters.
            for (const char c : bytes)
                if (c == ';') finishColor();
            return;
        }
        if (state().destination != Destination::Text && state().destination != Destination::FontTable) return;
        while (!bytes.empty()) {
            const auto byte = static_cast<std::uint8_t>(bytes.front());
            if (byte < 0x80) {
                // Waiting bytes come earlier in the document, so they go in before this character.
                flushBytes();
                if (state().destination == Destination::FontTable)
                    fontText(bytes.front());
                else if (byte >= 0x20 || byte == '\t')
                    characters(bytes.substr(0, 1));
                bytes.remove_prefix(1);
            } else if (const std::size_t length = utf8SequenceLength(bytes); length > 0) {
                flushBytes();
                characters(bytes.substr(0, length));
                bytes.remove_prefix(length);
            } else {
                pendingBytes += bytes.front();
                bytes.remove_prefix(1);
            }
        }
    }

    void fontText(char c)
    {
        if (c == ';')
            finishFont();
        else if (fontOpen)
            font.name += c;
    }

    // Bytes in the code page (or the Symbol font), decoded together so that a
    // code page of several bytes a character reads whole.
    void flushBytes()
    {
        // Cheap when nothing waits, so callers flush without checking first.
        if (pendingBytes.empty()) return;
        std::string bytes = std::exchange(pendingBytes, {});
        if (state().destination == Destination::FontTable) {
            if (fontOpen) font.name += decoder.decode(bytes);
            return;
        }
        const Font* current = findFont(state().font);
        // In a symbol font 0xB7 is the bullet, where Windows-1252 would give a middle dot.
        if (current != nullptr && current->symbol) {
            std::string out;
            for (const char c : bytes)
                out += static_cast<std::uint8_t>(c) == 0xB7 ? std::string("\u2022") : encoding::cp1252ToUtf8({&c, 1});
            characters(out);
        } else {
            characters(decoder.decode(bytes));
        }
    }

    void characters(std::string_view utf8)
    {
        if (state().destination != Destination::Text || utf8.empty()) return;
        const RichCharFormat format = currentFormat();
        // Text joins the last run while the format is equal, so a switch on and off with nothing
        // between does not split a run.
        if (paragraph.runs.empty() || !(paragraph.runs.back().format == format)) paragraph.runs.push_back({format, {}});
        paragraph.runs.back().text += utf8;
    }

    RichCharFormat currentFormat() const
    {
        const GroupState& s = groups.back();
        RichCharFormat format;
        // A number that is not in the font table leaves the name empty, which means the default
        // font.
        if (const Font* f = findFont(s.font)) format.font = f->name;
        format.halfPoints = s.halfPoints;
        format.bold = s.bold;
        format.italic = s.italic;
        format.underline = s.underline;
        // An index outside the table, or an entry without components, leaves the colour unset.
        if (s.color >= 0 && static_cast<std::size_t>(s.color) < colors.size()) format.color = colors[s.color];
        return format;
    }

    const Font* findFont(int number) const
    {
        // -1, the state after "\plain", stands for the "\deff" font. If a number occurs twice in
        // the table, the first entry wins.
        if (number < 0) number = defaultFont;
        for (const Font& f : fonts)
            if (f.number == number) return &f;
        return nullptr;
    }

    void finishFont()
    {
        // Called at ";", at the next "\f" and at the group's end; the flag makes sure an entry is
        // stored once.
        if (!fontOpen) return;
        fontOpen = false;
        while (!font.name.empty() && font.name.back() == ' ')
            font.name.pop_back();
        while (!font.name.empty() && font.name.front() == ' ')
            font.name.erase(0, 1);
        // Recognises the font by name when the table gives no "\fcharset2".
        if (font.name == "Symbol") font.symbol = true;
        fonts.push_back(std::move(font));
        font = {};
    }

    void finishColor()
    {
        // An entry with no component is the default colour: ";\red255\green0\blue0;" gives none at
        // 0 and 0xFF0000 at 1, so "\cf1" is red.
        if (colorGiven)
            colors.push_back((std::uint32_t(colorComponents[0]) << 16) | (std::uint32_t(colorComponents[1]) << 8) |
                             std::uint32_t(colorComponents[2]));
        else
            colors.push_back(std::nullopt);
        colorComponents = {0, 0, 0};
        colorGiven = false;
    }

    void endParagraph()
    {
        paragraph.alignment = alignment;
        paragraph.bullet = paragraphBullet;
        // Taken at the mark itself, so an empty paragraph still has a font and size.
        paragraph.endFormat = currentFormat();
        document.paragraphs.push_back(std::move(paragraph));
        paragraph = {};
    }

    RichText document;
    RichParagraph paragraph;
    RichAlignment alignment = RichAlignment::Left;
    bool paragraphBullet = false;
    std::vector<GroupState> groups;
    bool groupJustOpened = false;
    bool starredGroup = false;
    int skipCount = 0;
    std::uint32_t highSurrogate = 0;
    // Bytes not yet decoded; they belong to the group, font and format now in force.
    std::string pendingBytes;
    CodePageDecoder decoder;
    std::vector<Font> fonts;
    Font font;
    bool fontOpen = false;
    int defaultFont = 0;
    std::vector<std::optional<std::uint32_t>> colors;
    std::array<int, 3> colorComponents{};
    bool colorGiven = false;
};

}  // namespace

// Uses a fresh parser for each call, so no table or format carries over between documents.
RichText rtf::parse(std::string_view rtf)
{
    return Parser().run(rtf);
}
