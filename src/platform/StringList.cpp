/*
 * Keeps the entries as whole strings and splits them at the first "=" on each request. Access by
 * index is range-checked in entry(); access by name goes through indexOfName, whose result equals
 * count() when nothing matches.
 */
#include "platform/StringList.h"

#include <algorithm>

#include "platform/AsciiCase.h"
#include "platform/Exception.h"

namespace {

constexpr std::string_view::size_type noName = std::string_view::npos;

std::string_view::size_type separator(std::string_view entry)
{
    return entry.find('=');
}

}  // namespace

const std::string& StringList::entry(std::size_t index) const
{
    if (index >= entries_.size()) throw Exception("Índice de lista fuera de rango (" + std::to_string(index) + ")");
    return entries_[index];
}

void StringList::setEntry(std::size_t index, std::string text)
{
    // Called only for its range check, which throws before the unchecked access below.
    entry(index);
    entries_[index] = std::move(text);
}

void StringList::remove(std::size_t index)
{
    entry(index);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::string StringList::name(std::size_t index) const
{
    const std::string& text = entry(index);
    const auto equals = separator(text);
    return equals == noName ? std::string() : text.substr(0, equals);
}

std::string StringList::valueFromIndex(std::size_t index) const
{
    const std::string& text = entry(index);
    const auto equals = separator(text);
    // "a=b=c" gives "b=c", and "a=" gives an empty text, as substr accepts a start equal to the
    // size.
    return equals == noName ? std::string() : text.substr(equals + 1);
}

std::size_t StringList::indexOfName(std::string_view name) const
{
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const std::string& entry) {
        const auto equals = separator(entry);
        // An entry without "=" is skipped even when its whole text equals the name.
        return equals != noName && equalsIgnoringAsciiCase(std::string_view(entry).substr(0, equals), name);
    });
    return static_cast<std::size_t>(found - entries_.begin());
}

std::string StringList::value(std::string_view name) const
{
    const std::size_t index = indexOfName(name);
    return index == count() ? std::string() : valueFromIndex(index);
}

void StringList::setValue(std::string_view name, std::string_view value)
{
    if (separator(name) != noName) throw Exception("Nombre de entrada inválido: contiene '='");
    const std::size_t index = indexOfName(name);
    if (value.empty()) {
        // Only the first match goes: with "a=1" and "A=2", removing "a" makes value("a") return
        // "2".
        if (index != count()) remove(index);
        return;
    }
    // The caller's spelling replaces the stored one: setting "KEY" to "2" turns "key=1" into
    // "KEY=2" at the same position.
    std::string text = std::string(name) + "=" + std::string(value);
    if (index == count())
        add(std::move(text));
    else
        entries_[index] = std::move(text);
}
