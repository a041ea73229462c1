#pragma once
// The texts a window shows its user, read from its widget tree, and the words
// among them that the interface's catalogue of a language does not hold: a
// text that never reached the catalogue shows in the source language (or in
// a language no catalogue has) whatever the user chose.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QWidget;

struct ShownText {
    std::string where;  // the widget's object name and what of it shows the text
    std::string text;
};

// Every text the window and the widgets below it show: window titles, labels, buttons, group and tab titles,
// actions and menus, tool tips, placeholders, list, combo, tree and table items and headers. Hidden widgets are
// read too: a pane or a page shows its texts when the user opens it. Qt's own colour and file dialogs are left out:
// Qt's installed catalogues speak for them.
std::vector<ShownText> shownTexts(const QWidget& window);

// The words of a language's texts in the interface's catalogues under locale/ of the source tree: the English
// translations (msgstr of locale/en), or the Spanish source texts (msgid), which the program shows untranslated,
// with the Spanish catalogue's translations of the ids that are keys.
class CatalogueWords {
public:
    static const CatalogueWords& of(const std::string& language);
    bool holds(const std::string& word) const { return words_.contains(word); }

private:
    std::set<std::string> words_;
};

// The words of a text that the language's catalogue does not hold and that are not data: numbers, times and
// dates, units and the names of leads are data; so is each word of `data` (names the test's study stores).
std::vector<std::string> wordsOutsideCatalogue(const std::string& text, const std::string& language,
                                               const std::set<std::string>& data = {});

// Each text of the window with words outside the language's catalogue, as a line that says where it shows, the text
// and those words; none when the window speaks the language throughout.
std::vector<std::string> uncataloguedTexts(const QWidget& window, const std::string& language,
                                           const std::set<std::string>& data = {});

// The same of a window made and shown while the interface speaks the language, as a window the user opens after
// choosing it; the interface speaks Spanish again afterwards.
std::vector<std::string> uncataloguedTextsWhenMadeIn(const std::string& language,
                                                     const std::function<std::unique_ptr<QWidget>()>& make,
                                                     const std::set<std::string>& data = {});
