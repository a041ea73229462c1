#pragma once
// The named colours a display control draws with, as the owners' colour
// groups name them. Names compare ignoring the case of A to Z only.

#include <QColor>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A colour as the database's colour groups and the settings store it:
// 0x00BBGGRR, red in the low byte.
using TColor = int;

namespace displays {

inline constexpr TColor maxColor = 0xFFFFFF;

QColor toQColor(TColor colour);
// The colour reference of a colour, its alpha dropped; toQColor's inverse.
TColor fromQColor(const QColor& colour);

class ColorTable {
public:
    struct Entry {
        std::string name;
        TColor colour;
        // A fixed entry is one the drawing itself needs: it can be changed but never removed.
        bool fixed;
    };

    explicit ColorTable(std::initializer_list<Entry> defaults);

    // A colour 0..0xFFFFFF is stored (a new name adds an ordinary entry); -1
    // removes an ordinary entry and gives a fixed one back its default; any
    // other value leaves the table as it is (asserted in debug builds).
    void set(std::string_view name, TColor colour);
    std::optional<TColor> find(std::string_view name) const;
    // The entry that colours the beats of a basic type 0..4, named as the
    // colour sets name it whatever the language the types are labelled in:
    // "Normal", "Ventricular", "Fusion", "Supra ventricular", "Indeterminado".
    // Empty for another type.
    static std::string_view typeEntryName(int basicType);
    // The colour of that entry, if the table has one.
    std::optional<TColor> findTypeColour(int basicType) const;
    // The colour of an entry the table was built with as fixed.
    TColor fixedColor(std::string_view name) const;

private:
    std::vector<Entry>::iterator entryNamed(std::string_view name);
    const Entry* defaultNamed(std::string_view name) const;

    std::vector<Entry> defaults_;
    std::vector<Entry> entries_;
};

}  // namespace displays
