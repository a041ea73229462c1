/*
 * Lets the user choose one language for the application and one for the report, each stored as a
 * language code. Each combo box is paired with a vector of codes in the same order, so a list
 * position stands for a code both when FormShow() looks up the stored value and when
 * writeSettings() saves the choice. The visible names are translations and can be rebuilt at any
 * time without touching the codes.
 */
#include "ui/settings/FormLanguageConfig.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/Translator.h"
#include "study/ErgoDatabase.h"
#include "ui/common/WidgetTranslation.h"

namespace {

// The empty code (the user's interface language), Spanish, then every other language with a catalogue.
std::vector<std::string> languageCodes(const Translator& catalogues, const std::string& domain)
{
    // Spanish is offered even without a catalogue, so it is skipped in the loop to avoid a second
    // entry. Catalogues for en, es and pt give "", "es", "en", "pt".
    std::vector<std::string> codes{"", "es"};
    for (const std::string& code : catalogues.languagesWithCatalogue(domain))
        if (code != "es") codes.push_back(code);
    return codes;
}

QLabel* note(const char* text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

TFormLanguageConfig::TFormLanguageConfig(QWidget* owner) : TFormLanguageConfig(owner, applicationTranslator()) {}

TFormLanguageConfig::TFormLanguageConfig(QWidget* owner, const Translator& catalogues)
    : SettingsDialog(owner, "FormLanguageConfig", "Lenguaje", "fLanguageConfig", ""), catalogues_(catalogues)
{
    cbAppLanguage = new QComboBox(this);
    cbAppLanguage->setObjectName("cbAppLanguage");
    cbReportLanguage = new QComboBox(this);
    cbReportLanguage->setObjectName("cbReportLanguage");
    applicationCodes_ = languageCodes(catalogues_, "default");
    reportCodes_ = languageCodes(catalogues_, "ErgoReport");
    nameLanguages(cbAppLanguage, applicationCodes_);
    nameLanguages(cbReportLanguage, reportCodes_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(boldLabel("Lenguaje de la aplicación", this));
    layout->addWidget(cbAppLanguage);
    layout->addWidget(note("NOTA: Debe reiniciar la aplicación para que cambie el lenguaje.", this));
    layout->addSpacing(8);
    layout->addWidget(boldLabel("Lenguaje del informe", this));
    layout->addWidget(cbReportLanguage);
    layout->addWidget(note("NOTA: Debe regenerar el informe para que cambie el lenguaje.", this));
    // Word-wrapped labels need a known width to break their lines, so headings and notes all get
    // the same one.
    for (QLabel* label : findChildren<QLabel*>())
        label->setFixedWidth(340);
    finishLayout(layout);
}

void TFormLanguageConfig::nameLanguages(QComboBox* list, const std::vector<std::string>& codes)
{
    // clear() drops the selection, so its position is kept and set again. This works because the
    // codes, and with them the positions, do not change.
    const int selected = list->currentIndex();
    list->clear();
    for (const std::string& code : codes)
        list->addItem(QString::fromStdString(code.empty() ? catalogues_.translate("(Predeterminado del sistema)")
                                                          : catalogues_.translate("IsoToLanguageNames", code)));
    list->setCurrentIndex(selected);
}

void TFormLanguageConfig::FormShow()
{
    retranslateWidgets(this);
    const auto select = [this](QComboBox* list, const std::vector<std::string>& codes, const char* key) {
        // Named in the language the application speaks now.
        nameLanguages(list, codes);
        // The system default is chosen first and stays if the stored code matches none in the
        // list. With "", "es", "pt", a stored "PT" selects position 2 and an unlisted "xx" leaves
        // 0.
        list->setCurrentIndex(0);
        const QString stored = QString::fromStdString(ergoDatabase->readConfig(key));
        for (std::size_t i = 0; i < codes.size(); ++i)
            if (stored.compare(QString::fromStdString(codes[i]), Qt::CaseInsensitive) == 0)
                list->setCurrentIndex(static_cast<int>(i));
    };
    select(cbAppLanguage, applicationCodes_, "language/application");
    select(cbReportLanguage, reportCodes_, "language/report");
}

void TFormLanguageConfig::writeSettings()
{
    // at() throws if no entry is selected, so FormShow() must have chosen one before this runs.
    ergoDatabase->writeConfig("language/application", applicationCodes_.at(cbAppLanguage->currentIndex()).c_str());
    ergoDatabase->writeConfig("language/report", reportCodes_.at(cbReportLanguage->currentIndex()).c_str());
}
