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

}  // namespace

Translator::Translator(std::string catalogueFolder) : folder_(std::move(catalogueFolder)) { setLanguage("es"); }

void Translator::setLanguage(const std::string& language)
{
    boost::locale::generator generator;
    generator.add_messages_path(folder_);
    generator.add_messages_domain("default");
    generator.add_messages_domain("TypeLabels");
    language_ = languageName(language);
    const auto variant = std::min(language_.find('@'), language_.size());
    locale_ = generator(language_.substr(0, variant) + ".UTF-8" + language_.substr(variant));
}

std::string Translator::translate(const std::string& text) const
{
    return boost::locale::translate(text).str(locale_);
}

std::string Translator::translate(const std::string& domain, const std::string& text) const
{
    return boost::locale::translate(text).str(locale_, domain);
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
