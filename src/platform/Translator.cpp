#include "platform/Translator.h"

#include <boost/locale.hpp>
#include <filesystem>

Translator::Translator(std::string catalogueFolder) : folder_(std::move(catalogueFolder)) { setLanguage("es"); }

void Translator::setLanguage(const std::string& language)
{
    boost::locale::generator generator;
    generator.add_messages_path(folder_);
    generator.add_messages_domain("default");
    generator.add_messages_domain("TypeLabels");
    locale_ = generator(language + ".UTF-8");
    language_ = language;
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
