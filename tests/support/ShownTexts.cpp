/*
 * Collects the texts of a widget tree and looks up their words in the .po catalogues. shownTexts
 * visits the window and its descendants and files each text with its place through add;
 * uncataloguedTexts hands each one to wordsOutsideCatalogue, which reports the words found neither
 * in CatalogueWords nor among the data words. Both sides of the comparison pass through wordsOf,
 * so they agree on case and on where a word ends. The word sets are built on first use and kept
 * for the life of the process.
 */
#include "support/ShownTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocumentFragment>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "platform/Translator.h"

namespace {

// The place is the owner's object name and the kind of text: a label named "status" gives "status
// label".
void add(std::vector<ShownText>& texts, const QObject& owner, const char* what, const QString& text)
{
    // Rich text shows its words, not its markup.
    const QString shown = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    // Blank texts end here, so callers pass unset titles and tips on without checking them.
    if (shown.trimmed().isEmpty()) return;
    texts.push_back({owner.objectName().toStdString() + " " + what, shown.toStdString()});
}

// Goes down into submenus, so an entry at any depth is read without its menu ever being opened.
void addActions(std::vector<ShownText>& texts, const QWidget& widget)
{
    for (const QAction* action : widget.actions()) {
        add(texts, *action, "action", action->text());
        // QAction falls back to its text when no tip was set; an empty string in its place makes
        // add drop the repeat.
        add(texts, *action, "action tip", action->toolTip() == action->text() ? QString() : action->toolTip());
        if (const QMenu* menu = action->menu()) {
            add(texts, *menu, "menu", menu->title());
            addActions(texts, *menu);
        }
    }
}

// A header is a child widget of its table or tree, so shownTexts brings it to addWidget like the
// others. Its titles come from the model, one for each column or, in a vertical header, each row.
void addHeader(std::vector<ShownText>& texts, const QHeaderView& header)
{
    const QAbstractItemModel* model = header.model();
    if (!model || header.isHidden()) return;
    const int count = header.orientation() == Qt::Horizontal ? model->columnCount() : model->rowCount();
    for (int section = 0; section < count; ++section)
        add(texts, header, "header", model->headerData(section, header.orientation()).toString());
}

// Reads the item before its children, whether or not the branch is expanded.
void addTreeItem(std::vector<ShownText>& texts, const QTreeWidget& tree, const QTreeWidgetItem& item)
{
    for (int column = 0; column < item.columnCount(); ++column) {
        add(texts, tree, "item", item.text(column));
        add(texts, tree, "item tip", item.toolTip(column));
    }
    for (int child = 0; child < item.childCount(); ++child)
        addTreeItem(texts, tree, *item.child(child));
}

// The checks are independent rather than a chain of else: each widget gives its tips, and then
// whatever its class adds. Child widgets are not followed here, since shownTexts lists them all.
void addWidget(std::vector<ShownText>& texts, const QWidget& widget)
{
    if (widget.isWindow()) add(texts, widget, "title", widget.windowTitle());
    add(texts, widget, "tip", widget.toolTip());
    add(texts, widget, "status tip", widget.statusTip());
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) add(texts, widget, "label", label->text());
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        add(texts, widget, "button", button->text());
    if (const auto* group = qobject_cast<const QGroupBox*>(&widget)) add(texts, widget, "group", group->title());
    if (const auto* edit = qobject_cast<const QLineEdit*>(&widget))
        add(texts, widget, "placeholder", edit->placeholderText());
    if (const auto* tabs = qobject_cast<const QTabWidget*>(&widget))
        for (int tab = 0; tab < tabs->count(); ++tab)
            add(texts, widget, "tab", tabs->tabText(tab));
    // A font box lists the computer's fonts by their own names: data, in no language of the program.
    static const QStringList fonts = QFontDatabase::families();
    // Items are compared with the font families one by one, so a box that mixes fonts with other
    // entries still gives the others. Editable boxes give no items.
    if (const auto* combo = qobject_cast<const QComboBox*>(&widget); combo && !combo->isEditable())
        for (int item = 0; item < combo->count(); ++item)
            if (!fonts.contains(combo->itemText(item))) add(texts, widget, "combo item", combo->itemText(item));
    if (const auto* list = qobject_cast<const QListWidget*>(&widget))
        for (int item = 0; item < list->count(); ++item)
            add(texts, widget, "list item", list->item(item)->text());
    if (const auto* tree = qobject_cast<const QTreeWidget*>(&widget)) {
        // The column titles are held in a tree item too, so their tool tips are read with them.
        if (!tree->isHeaderHidden()) addTreeItem(texts, *tree, *tree->headerItem());
        for (int item = 0; item < tree->topLevelItemCount(); ++item)
            addTreeItem(texts, *tree, *tree->topLevelItem(item));
    }
    if (const auto* header = qobject_cast<const QHeaderView*>(&widget)) addHeader(texts, *header);
    addActions(texts, widget);
}

// A catalogue's text as written between quotes, its escapes read.
std::string unquoted(const std::string& line)
{
    // The line must hold an opening and a closing quote. Searching from both ends leaves escaped
    // quotes inside the text: msgid "a \"b\"" gives a "b".
    const std::size_t open = line.find('"');
    const std::size_t close = line.rfind('"');
    std::string text;
    for (std::size_t i = open + 1; i < close; ++i) {
        // Apart from n and t, an escaped character stands for itself.
        if (line[i] == '\\' && i + 1 < close) {
            ++i;
            text += line[i] == 'n' ? '\n' : line[i] == 't' ? '\t' : line[i];
        } else {
            text += line[i];
        }
    }
    return text;
}

// Each message of a .po file: its id and its translation. A text with plural forms is kept as its forms one
// after another, the ids' and the translations' alike.
std::map<std::string, std::string> messages(const std::filesystem::path& file)
{
    // Works line by line: a keyword line chooses the string that current points to, and the quoted
    // lines after it are appended there. So msgid "" followed by "Sa" and "ve" gives the id Save.
    std::map<std::string, std::string> found;
    std::ifstream in(file);
    std::string line, id, translation, *current = nullptr;
    const auto keep = [&] {
        // The catalogue's header entry has an empty id and is dropped here. An id met twice keeps
        // its later translation.
        if (!id.empty()) found[id] = translation;
        id.clear();
        translation.clear();
    };
    while (std::getline(in, line)) {
        if (line.starts_with("msgid ")) {
            // A new msgid is what ends the entry before it.
            keep();
            current = &id;
        } else if (line.starts_with("msgid_plural ")) {
            id += '\n';
            current = &id;
        } else if (line.starts_with("msgstr ") || line.starts_with("msgstr[")) {
            // Separates msgstr[1] from msgstr[0], so that the last word of one form does not run
            // into the first of the next.
            if (!translation.empty()) translation += '\n';
            current = &translation;
        } else if (!line.starts_with("\"")) {
            // Comments, blank lines and other keywords end the text, so quoted lines after them
            // are not added to it.
            current = nullptr;
            continue;
        }
        if (current) *current += unquoted(line);
    }
    // No msgid follows the last entry, so it is stored here.
    keep();
    return found;
}

// Words are unbroken runs of letters, in lower case; single letters are dropped. "Stop at 85 %,
// V5" gives "stop" and "at".
std::vector<std::string> wordsOf(const std::string& text)
{
    std::vector<std::string> words;
    QString word;
    const auto flush = [&] {
        if (word.size() >= 2) words.push_back(word.toLower().toStdString());
        word.clear();
    };
    for (const QChar c : QString::fromStdString(text)) {
        if (c.isLetter())
            word += c;
        else
            flush();
    }
    // A word that reaches the end of the text has no separator after it to store it.
    flush();
    return words;
}

// Data in any language: units, lead names and the calendar's words of both languages (dates are the locale's).
const std::set<std::string>& dataWords()
{
    static const std::set<std::string> words = [] {
        std::set<std::string> data = {"mm",   "mv", "bpm", "km",  "kg",  "cm",  "hz", "ms",  "mets",
                                      "mmhg", "ii", "iii", "avr", "avl", "avf", "cm", "qrs", "st"};
        for (const QLocale& locale : {QLocale(QLocale::English), QLocale(QLocale::Spanish)})
            for (int i = 1; i <= 12; ++i)
                for (const QLocale::FormatType format : {QLocale::LongFormat, QLocale::ShortFormat}) {
                    // Passing the names through wordsOf gives them the form they are looked up in,
                    // without the full stop of an abbreviation.
                    for (const std::string& word : wordsOf(locale.monthName(i, format).toStdString()))
                        data.insert(word);
                    // The month loop serves the days too, which are numbered only 1 to 7.
                    if (i <= 7)
                        for (const std::string& word : wordsOf(locale.dayName(i, format).toStdString()))
                            data.insert(word);
                }
        return data;
    }();
    return words;
}

// Qt's own colour and file dialogs speak the language of Qt's installed catalogues, not of the program's.
bool insideQtDialog(const QWidget& widget)
{
    // Starts at the widget itself, so the dialog is left out along with its contents.
    for (const QWidget* w = &widget; w; w = w->parentWidget())
        if (qobject_cast<const QColorDialog*>(w) || qobject_cast<const QFileDialog*>(w)) return true;
    return false;
}

}  // namespace

std::vector<ShownText> shownTexts(const QWidget& window)
{
    std::vector<ShownText> texts;
    // findChildren does not return the window itself, so it is read first.
    addWidget(texts, window);
    for (const QWidget* widget : window.findChildren<QWidget*>())
        if (!insideQtDialog(*widget)) addWidget(texts, *widget);
    return texts;
}

// Any language but "en" is read as Spanish. The reference stays valid as other languages are
// loaded, since a std::map does not move its elements.
const CatalogueWords& CatalogueWords::of(const std::string& language)
{
    static std::map<std::string, CatalogueWords> loaded;
    if (const auto found = loaded.find(language); found != loaded.end()) return found->second;
    const char* source = std::getenv("OSTRELINE_SOURCE_DIR");
    // Nothing has been stored at this point, so a later call tries again.
    if (!source) throw std::runtime_error("OSTRELINE_SOURCE_DIR is not set");
    // Spanish shows the English catalogues' ids, and the translations of the few ids that are keys rather than
    // texts (the colour names), which a Spanish catalogue of its own gives.
    CatalogueWords catalogue;
    // Takes the words of either the ids or the translations from every .po file directly in the
    // folder.
    const auto addWords = [&](const char* folder, bool ids) {
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(source) / folder))
            if (entry.path().extension() == ".po")
                for (const auto& [id, translation] : messages(entry.path()))
                    for (const std::string& word : wordsOf(ids ? id : translation))
                        catalogue.words_.insert(word);
    };
    if (language == "en") {
        addWords("locale/en/LC_MESSAGES", false);
    } else {
        addWords("locale/en/LC_MESSAGES", true);
        addWords("locale/es/LC_MESSAGES", false);
    }
    return loaded.emplace(language, std::move(catalogue)).first->second;
}

std::vector<std::string> wordsOutsideCatalogue(const std::string& text, const std::string& language,
                                               const std::set<std::string>& data)
{
    // Names are split like the texts: "Ana Ruiz" in data allows "ana" and "ruiz" separately.
    std::set<std::string> dataLowered;
    for (const std::string& word : data)
        for (const std::string& part : wordsOf(word))
            dataLowered.insert(part);
    std::vector<std::string> outside;
    const CatalogueWords& catalogue = CatalogueWords::of(language);
    // Keeps the order of the text, and a word as often as it occurs.
    for (const std::string& word : wordsOf(text))
        if (!catalogue.holds(word) && !dataWords().contains(word) && !dataLowered.contains(word))
            outside.push_back(word);
    return outside;
}

std::vector<std::string> uncataloguedTextsWhenMadeIn(const std::string& language,
                                                     const std::function<std::unique_ptr<QWidget>()>& make,
                                                     const std::set<std::string>& data)
{
    // Set before make runs, so the window is built in this language.
    applicationTranslator().setLanguage(language);
    std::unique_ptr<QWidget> window = make();
    window->show();
    // Lets the events already waiting after show be handled before the texts are read.
    QCoreApplication::processEvents();
    applicationTranslator().setLanguage("es");
    return uncataloguedTexts(*window, language, data);
}

std::vector<std::string> uncataloguedTexts(const QWidget& window, const std::string& language,
                                           const std::set<std::string>& data)
{
    std::vector<std::string> lines;
    for (const ShownText& shown : shownTexts(window)) {
        const std::vector<std::string> outside = wordsOutsideCatalogue(shown.text, language, data);
        if (outside.empty()) continue;
        // For a window "report" whose label "status" shows "Listo ya", with neither word known,
        // the line is: report status label: "Listo ya" holds listo ya.
        std::string line = window.objectName().toStdString() + " " + shown.where + ": \"" + shown.text + "\" holds";
        for (const std::string& word : outside)
            line += " " + word;
        lines.push_back(line);
    }
    return lines;
}
