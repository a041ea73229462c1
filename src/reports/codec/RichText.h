#pragma once
// A formatted text as the rich-text files hold it: paragraphs with an
// alignment and an optional bullet, made of runs of UTF-8 text that share one
// character format.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct RichCharFormat {
    std::string font;     // family name; empty: the document's default
    int halfPoints = 24;  // size in half points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::optional<std::uint32_t> color;  // 0xRRGGBB; none: the default text colour
    bool operator==(const RichCharFormat&) const = default;
};

struct RichRun {
    RichCharFormat format;
    std::string text;  // UTF-8; "\t" a tab, U+2028 a line break inside the paragraph
    bool operator==(const RichRun&) const = default;
};

enum class RichAlignment { Left, Center, Right, Justify };

struct RichParagraph {
    RichAlignment alignment = RichAlignment::Left;
    bool bullet = false;
    std::vector<RichRun> runs;
    RichCharFormat endFormat;  // the format at the paragraph mark, which an empty paragraph shows
    bool operator==(const RichParagraph&) const = default;
};

struct RichText {
    std::vector<RichParagraph> paragraphs;
    bool operator==(const RichText&) const = default;
};

// The smallest and largest sizes, in half points, that the editors offer.
constexpr int kMinHalfPoints = 2;
constexpr int kMaxHalfPoints = 3276;
