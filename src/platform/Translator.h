#pragma once
// Translation catalogues (GNU gettext .mo files read through Boost.Locale).
// The Spanish texts are the message ids, so a missing catalogue or message
// shows the Spanish text. The application and the report each have a
// Translator of their own and may speak two languages at once.
//
// Catalogues lie in <folder>/<language>/LC_MESSAGES/<domain>.mo; the domain of
// the windows is "default", the beat-type labels use "TypeLabels", the names
// of the languages "IsoToLanguageNames" and the report "ErgoReport".

#include <initializer_list>
#include <locale>
#include <string>
#include <vector>

class Translator {
public:
    explicit Translator(std::string catalogueFolder);

    // Switches every domain to the language ("es", "en", "en_GB.UTF-8", ...); a text that names
    // no language gives the Spanish texts. Never throws: a catalogue that does not load (a damaged
    // file) is left out, its domain showing the Spanish texts; the result names those domains so
    // the caller can say so.
    std::vector<std::string> setLanguage(const std::string& language);
    const std::string& language() const { return language_; }

    std::string translate(const std::string& text) const;
    std::string translate(const std::string& domain, const std::string& text) const;
    // The form of a text that speaks of count things: the catalogue's plural form for count in this language
    // (English and Spanish: one, or any other number); without a translation, singular for one and plural
    // otherwise.
    std::string translate(const std::string& singular, const std::string& plural, long count) const;

    // The codes of the languages whose catalogue of domain loads, sorted; Spanish, the source
    // language, only when it has such a catalogue.
    std::vector<std::string> languagesWithCatalogue(const std::string& domain) const;

    // "locale" beside the running executable.
    static std::string defaultCatalogueFolder();

private:
    std::string folder_;
    std::string language_;
    std::locale locale_;
};

// The application's translator (catalogues beside the executable, Spanish at first).
Translator& applicationTranslator();

// The application's translation of a Spanish text, at the point of use.
inline std::string translated(const std::string& text) { return applicationTranslator().translate(text); }
inline std::string translated(const std::string& singular, const std::string& plural, long count)
{
    return applicationTranslator().translate(singular, plural, count);
}

// The text with each "%s" in turn replaced by the next value: a translated text's blanks filled in, never read as
// a format, so a value holding '%' (a path, a name) is written as it is.
std::string filledIn(std::string text, std::initializer_list<std::string> values);
