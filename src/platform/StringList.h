#pragma once
// An ordered list of texts, copied by value. An entry of the form
// "name=value" has a name (its text before the first "=") and a value (the
// rest); an entry without "=" has neither. Names match without regard to
// case (the letters A to Z only), and a name always means the first entry
// that has it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class StringList {
public:
    std::size_t count() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    // An index at or past count() throws Exception("Índice de lista fuera de rango (<index>)").
    const std::string& entry(std::size_t index) const;
    void setEntry(std::size_t index, std::string text);
    void remove(std::size_t index);

    void add(std::string text) { entries_.push_back(std::move(text)); }
    void clear() { entries_.clear(); }

    // "" for an entry without "=".
    std::string name(std::size_t index) const;
    std::string valueFromIndex(std::size_t index) const;

    // "" when no entry has the name.
    std::string value(std::string_view name) const;
    // Changes the first entry with the name, or appends "name=value"; an empty value removes
    // that entry instead. A name holding "=" could never be found again: it throws
    // Exception("Nombre de entrada inválido: contiene '='").
    void setValue(std::string_view name, std::string_view value);

    bool operator==(const StringList&) const = default;

private:
    // count() when no entry has the name.
    std::size_t indexOfName(std::string_view name) const;

    std::vector<std::string> entries_;
};
