#pragma once
// The language of the application ("language/application") and of the report
// ("language/report"): a code, or the empty code for the user's interface
// language. The lists offer Spanish, the source language, and every language
// with a catalogue that loads, found once when the dialog is created.

#include <string>
#include <vector>

#include "ui/settings/SettingsDialog.h"

class QComboBox;
class Translator;

class TFormLanguageConfig : public SettingsDialog {
    Q_OBJECT

public:
    // catalogues: where the languages are looked for and named.
    explicit TFormLanguageConfig(QWidget* owner, const Translator& catalogues);
    explicit TFormLanguageConfig(QWidget* owner = nullptr);

    QComboBox* cbAppLanguage;
    QComboBox* cbReportLanguage;

    // The codes beside each list's entries, "" first.
    const std::vector<std::string>& applicationCodes() const { return applicationCodes_; }
    const std::vector<std::string>& reportCodes() const { return reportCodes_; }

protected:
    void writeSettings() override;
    std::string okTrace() const override { return {}; }
    void FormShow() override;

private:
    void nameLanguages(QComboBox* list, const std::vector<std::string>& codes);

    const Translator& catalogues_;
    std::vector<std::string> applicationCodes_;
    std::vector<std::string> reportCodes_;
};
