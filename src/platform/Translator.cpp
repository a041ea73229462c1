#include "platform/Translator.h"

#include <algorithm>
#include <boost/locale.hpp>
#include <cctype>
#include <filesystem>

namespace {

// "en", "en_GB", "sr@latin", or the same with a character set ("en_GB.ISO-8859-1", as the
// environment gives it), whose character set is dropped: it is always UTF-8 here. Any other text is
// no language and gives Spanish: Boost.Locale would throw for a second character set and drop every
// accent for a malformed name.
std::string languageName(const std::string& language)
{
    const auto variantStart = std::min(language.find('@'), language.size());
    const std::string name = language.substr(0, std::min(language.find('.'), variantStart));
    const std::string variant = language.substr(variantStart);
    const auto isNameCharacter = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    };
    const bool valid = !name.empty() && std::isalpha(static_cast<unsigned char>(name.front())) &&
                       std::all_of(name.begin(), name.end(), isNameCharacter) &&
                       std::all_of(variant.begin() + (variant.empty() ? 0 : 1), variant.end(), isNameCharacter);
    return valid ? name + variant : "es";
}

// The name Boost.Locale is given: the character set always UTF-8, any variant after it.
std::string localeName(const std::string& language)
{
    const auto variant = std::min(language.find('@'), language.size());
    return language.substr(0, variant) + ".UTF-8" + language.substr(variant);
}

const char* const kDomains[] = {"default", "TypeLabels", "IsoToLanguageNames", "ErgoReport"};

// Throws what Boost.Locale throws for a catalogue it cannot read.
std::locale generate(const std::string& folder, const std::string& locale, const std::vector<std::string>& domains)
{
    boost::locale::generator generator;
    generator.add_messages_path(folder);
    for (const std::string& domain : domains)
        generator.add_messages_domain(domain);
    return generator(locale);
}

bool loads(const std::string& folder, const std::string& locale, const std::string& domain)
{
    try {
        generate(folder, locale, {domain});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

Translator::Translator(std::string catalogueFolder) : folder_(std::move(catalogueFolder)) { setLanguage("es"); }

std::vector<std::string> Translator::setLanguage(const std::string& language)
{
    language_ = languageName(language);
    const std::string locale = localeName(language_);
    const std::vector<std::string> domains(std::begin(kDomains), std::end(kDomains));
    try {
        locale_ = generate(folder_, locale, domains);
        return {};
    } catch (const std::exception&) {
        // Some catalogue is damaged: each domain is tried alone to find which.
    }
    std::vector<std::string> loaded;
    std::vector<std::string> leftOut;
    for (const std::string& domain : domains)
        (loads(folder_, locale, domain) ? loaded : leftOut).push_back(domain);
    locale_ = generate(folder_, locale, loaded);
    return leftOut;
}

std::vector<std::string> Translator::languagesWithCatalogue(const std::string& domain) const
{
    namespace fs = std::filesystem;
    std::vector<std::string> codes;
    std::error_code error;
    for (fs::directory_iterator entry(folder_, error), end; !error && entry != end; entry.increment(error)) {
        const std::string code = entry->path().filename().string();
        if (languageName(code) != code) continue;
        std::error_code fileError;
        if (!fs::is_regular_file(entry->path() / "LC_MESSAGES" / (domain + ".mo"), fileError)) continue;
        if (loads(folder_, localeName(code), domain)) codes.push_back(code);
    }
    std::sort(codes.begin(), codes.end());
    return codes;
}

std::string Translator::translate(const std::string& text) const
{
    // Named, so that a left-out "default" catalogue never lets another domain answer for it.
    return boost::locale::translate(text).str(locale_, "default");
}

std::string Translator::translate(const std::string& domain, const std::string& text) const
{
    return boost::locale::translate(text).str(locale_, domain);
}

std::string Translator::translate(const std::string& singular, const std::string& plural, long count) const
{
    return boost::locale::translate(singular, plural, count).str(locale_, "default");
}

std::string Translator::defaultCatalogueFolder()
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "locale";
    return (exe.parent_path() / "locale").string();
}

Translator& applicationTranslator()
{
    static Translator translator(Translator::defaultCatalogueFolder());
    return translator;
}

std::string filledIn(std::string text, std::initializer_list<std::string> values)
{
    std::size_t at = 0;
    for (const std::string& value : values) {
        at = text.find("%s", at);
        if (at == std::string::npos) break;
        text.replace(at, 2, value);
        at += value.size();
    }
    return text;
}
