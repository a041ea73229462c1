/*
 * Turns a RichText into RTF in two walks: the first gathers the fonts and colours, the second
 * writes. Positions in the gathered tables become the numbers behind "\f" and "\cf", so the tables
 * must be complete before any text goes out. Each paragraph is written as its settings, its runs
 * and its mark. Character formats go out as differences from the last one written, which carries
 * over from paragraph to paragraph. A flag remembers whether a control word still needs a
 * delimiter before plain text.
 */
#include "reports/codec/RtfComposer.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/Encoding.h"

namespace {

// The font the Windows control starts with, named when a text names none.
constexpr std::string_view kDefaultFont = "Tahoma";
constexpr std::string_view kSymbolFont = "Symbol";

// Reads the character at "at" and moves "at" on by at least one byte, so a loop over the text
// ends. There must be a byte at that place. A lone continuation byte such as 0x80 gives U+FFFD, as
// does a lead byte that is the last byte of the text.
std::uint32_t decodeUtf8(std::string_view text, std::size_t& at)
{
    const auto lead = static_cast<std::uint8_t>(text[at]);
    std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
    if (lead >= 0x80 && (lead & 0xC0) == 0x80) length = 1;
    if (at + length > text.size()) length = text.size() - at;
    // The mask removes the length bits of the lead byte. For E2 80 A2 it is 0x0F, which leaves 2;
    // the two continuation bytes then make it 0x80 and 0x2022.
    std::uint32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        value = (value << 6) | (static_cast<std::uint8_t>(text[at + i]) & 0x3F);
    at += length;
    return length == 1 && lead >= 0x80 ? 0xFFFD : value;
}

class Composer {
public:
    explicit Composer(const RichText& text) : text(text) {}

    // Good for one call: the output is moved out, and the tables and the current format stay
    // filled.
    std::string run()
    {
        collectTables();
        out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
        for (std::size_t i = 0; i < fonts.size(); ++i) {
            out += "{\\f" + std::to_string(i) + "\\fnil";
            if (fonts[i] == kSymbolFont) out += "\\fcharset2";
            out += ' ';
            escaped(fonts[i]);
            out += ";}";
        }
        out += "}\r\n{\\colortbl ;";
        // The lone ";" before these is entry 0, the default colour. 0x3366CC becomes
        // "\red51\green102\blue204;".
        for (const std::uint32_t c : colors)
            out += "\\red" + std::to_string(c >> 16) + "\\green" + std::to_string((c >> 8) & 0xFF) + "\\blue" +
                   std::to_string(c & 0xFF) + ";";
        out += "}\r\n\\viewkind4\\uc1";
        delimit = true;
        for (const RichParagraph& paragraph : text.paragraphs)
            writeParagraph(paragraph);
        out += "}\r\n";
        return std::move(out);
    }

private:
    // Numbers follow first use, so the first font met is "\f0", which "\deff0" names. An empty
    // name and the default font's own name share one entry. The Symbol font is added when a
    // paragraph has a bullet, even if no run uses it.
    void collectTables()
    {
        const auto addFont = [&](const std::string& name) {
            const std::string_view family = name.empty() ? kDefaultFont : std::string_view(name);
            if (std::find(fonts.begin(), fonts.end(), family) == fonts.end()) fonts.emplace_back(family);
        };
        const auto addColor = [&](const RichCharFormat& format) {
            if (format.color && std::find(colors.begin(), colors.end(), *format.color) == colors.end())
                colors.push_back(*format.color);
        };
        bool bullets = false;
        for (const RichParagraph& paragraph : text.paragraphs) {
            for (const RichRun& run : paragraph.runs)
                addFont(run.format.font), addColor(run.format);
            addFont(paragraph.endFormat.font);
            addColor(paragraph.endFormat);
            bullets = bullets || paragraph.bullet;
        }
        if (fonts.empty()) fonts.emplace_back(kDefaultFont);
        if (bullets && std::find(fonts.begin(), fonts.end(), kSymbolFont) == fonts.end())
            fonts.emplace_back(kSymbolFont);
    }

    // Expects a name that collectTables has entered; any other would give fonts.size(), which
    // setFormat would use as an index past the end.
    int fontIndex(const std::string& name) const
    {
        const std::string_view family = name.empty() ? kDefaultFont : std::string_view(name);
        return static_cast<int>(std::find(fonts.begin(), fonts.end(), family) - fonts.begin());
    }

    int colorIndex(const RichCharFormat& format) const
    {
        if (!format.color) return 0;
        // One more than the position, because entry 0 of the written table is the default colour.
        return static_cast<int>(std::find(colors.begin(), colors.end(), *format.color) - colors.begin()) + 1;
    }

    void control(std::string_view word, int parameter)
    {
        out += '\\';
        out += word;
        out += std::to_string(parameter);
        delimit = true;
    }

    void control(std::string_view word)
    {
        out += '\\';
        out += word;
        delimit = true;
    }

    void writeParagraph(const RichParagraph& paragraph)
    {
        out += "\r\n";
        control("pard");
        if (paragraph.bullet) {
            const int symbol = fontIndex(std::string(kSymbolFont));
            // Written straight to the output, yet the delimiter is still due from "\pard", so text
            // right after "\li360" gets its space even when setFormat writes nothing. The braces
            // keep the bullet's font from reaching the text.
            out += "{\\pntext\\f" + std::to_string(symbol) + "\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf" +
                   std::to_string(symbol) + "\\pnindent0{\\pntxtb\\'B7}}\\fi-360\\li360";
        }
        switch (paragraph.alignment) {
            case RichAlignment::Left:
                break;
            case RichAlignment::Center:
                control("qc");
                break;
            case RichAlignment::Right:
                control("qr");
                break;
            case RichAlignment::Justify:
                control("qj");
                break;
        }
        for (const RichRun& run : paragraph.runs) {
            setFormat(run.format);
            escaped(run.text);
        }
        // Must precede "\par", since the paragraph mark takes the format in force there; for an
        // empty paragraph this is the only place its format is written.
        setFormat(paragraph.endFormat);
        control("par");
    }

    // Writes only what differs from the format already in force, as the control does.
    void setFormat(const RichCharFormat& format)
    {
        // Formats are compared by table number, so an empty font name and the default font's name
        // count as equal and cause no "\f".
        const int font = fontIndex(format.font);
        const int color = colorIndex(format);
        if (!current || fontIndex(current->font) != font) control("f", font);
        if (!current || current->halfPoints != format.halfPoints) control("fs", format.halfPoints);
        if (!current || colorIndex(*current) != color) control("cf", color);
        if (!current || current->bold != format.bold) format.bold ? control("b") : control("b", 0);
        if (!current || current->italic != format.italic) format.italic ? control("i") : control("i", 0);
        if (!current || current->underline != format.underline) format.underline ? control("ul") : control("ulnone");
        current = format;
        inSymbolFont = fonts[font] == kSymbolFont;
    }

    void escaped(std::string_view utf8)
    {
        for (std::size_t at = 0; at < utf8.size();) {
            const std::uint32_t c = decodeUtf8(utf8, at);
            if (c == '\t') {
                control("tab");
            } else if (c == 0x2028) {
                control("line");
            } else if (c == '\\' || c == '{' || c == '}') {
                literal(std::string{'\\', static_cast<char>(c)});
            } else if (c >= 0x20 && c < 0x7F) {
                literal(std::string(1, static_cast<char>(c)));
            } else {
                writeNonAscii(c);
            }
        }
    }

    void writeNonAscii(std::uint32_t c)
    {
        std::string utf8;
        if (c >= 0x80) {
            std::string one;
            const auto push = [&](std::uint32_t v) { one += static_cast<char>(v); };
            if (c < 0x800)
                push(0xC0 | (c >> 6)), push(0x80 | (c & 0x3F));
            else if (c < 0x10000)
                push(0xE0 | (c >> 12)), push(0x80 | ((c >> 6) & 0x3F)), push(0x80 | (c & 0x3F));
            else
                push(0xF0 | (c >> 18)), push(0x80 | ((c >> 12) & 0x3F)), push(0x80 | ((c >> 6) & 0x3F)),
                    push(0x80 | (c & 0x3F));
            // The Symbol font's bytes are its own (0xB7 is its bullet): text in it goes by number.
            const std::string cp1252 = encoding::utf8ToCp1252(one);
            // c is at least 0x80 here, so a "?" cannot be the character itself and is taken as no
            // match. U+20AC goes out as "\'80", but by number when the Symbol font is in force.
            if (!inSymbolFont && cp1252.size() == 1 && cp1252 != "?") {
                static constexpr char kHex[] = "0123456789abcdef";
                const auto byte = static_cast<std::uint8_t>(cp1252[0]);
                literal(std::string{'\\', '\'', kHex[byte >> 4], kHex[byte & 0xF]});
                return;
            }
        }
        // Beyond Windows-1252 (and control characters): the character's number, signed 16-bit, with "?" for
        // readers that take no Unicode; characters beyond 16 bits as their two surrogates.
        const auto unicode = [&](std::uint32_t unit) {
            control("u", static_cast<std::int16_t>(static_cast<std::uint16_t>(unit)));
            out += '?';
            // The "?" already ends the control word; a space here would show up as text.
            delimit = false;
        };
        if (c >= 0x10000) {
            unicode(0xD800 + ((c - 0x10000) >> 10));
            unicode(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unicode(c);
        }
    }

    void literal(const std::string& bytes)
    {
        // "\b" followed by "x" needs the space, or it would read as the word "bx". Bytes that
        // start with a backslash end the word by themselves.
        if (delimit && bytes[0] != '\\') out += ' ';
        delimit = false;
        out += bytes;
    }

    const RichText& text;
    std::vector<std::string> fonts;
    std::vector<std::uint32_t> colors;
    // Empty until the first setFormat, which therefore writes every property.
    std::optional<RichCharFormat> current;
    std::string out;
    bool delimit = false;
    bool inSymbolFont = false;
};

}  // namespace

std::string rtf::compose(const RichText& text)
{
    return Composer(text).run();
}
