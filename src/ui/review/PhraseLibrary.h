#pragma once
// The predefined phrases from which conclusions are composed: groups at the
// top level, each with its phrases (a title and rich text). One library per
// process, shown by every conclusion pane's tree, so an edit made in one
// window shows in the others and no window's save drops another's phrases.
// It lives in the data folder as "SENTENCES.<language>", with a backup
// "SENTENCESBACKUP.<language>" refreshed at every good load.

#include <QStandardItemModel>
#include <memory>
#include <string>

class TrazaClock;

namespace tinyxml2 {
class XMLElement;
}

class PhraseLibrary : public QStandardItemModel {
    Q_OBJECT

public:
    // Roles of a node beside its label (the display and edit role).
    static constexpr int ImageIndexRole = Qt::UserRole + 1;
    static constexpr int PhraseRole = Qt::UserRole + 2;  // QByteArray of UTF-8 RTF; none on a group

    explicit PhraseLibrary(std::shared_ptr<const TrazaClock> clock = nullptr);

    // Fills the tree from the library of the database's data folder, recovering from the backup, and keeps
    // aside every damaged file before anything is written over it.
    void loadPhrases();
    bool isLoaded() const { return loaded; }

    // Writes the tree to the library, unless it holds no node; a failed write is traced and shown.
    void savePhrases();

    // Clears the tree and reads the file into it; false when the file holds no document.
    bool readPhraseFile(const std::string& path);
    void createEmptyPhraseFile();

    // A new node with an empty label, image 0, at the end of parent's children (a group when parent is none).
    QStandardItem* addNode(QStandardItem* parent);
    static bool carriesPhrase(const QStandardItem* node);

    const std::string& libraryPath() const { return library; }
    const std::string& backupPath() const { return backup; }

    std::string languageCode;
    int writtenNodeCount = 0;

private:
    void readPhraseNodes(const tinyxml2::XMLElement* element, QStandardItem* parent, int depth);
    void writePhraseNode(const QStandardItem* node, tinyxml2::XMLElement* parent);
    // Keeps the file's bytes beside it before it is written over; false when they could not be kept, and then
    // nothing may be written over the file.
    bool keepAside(const std::string& path) const;
    void copyOver(const std::string& from, const std::string& to) const;
    void recover();

    std::shared_ptr<const TrazaClock> clock;
    std::string library;
    std::string backup;
    bool loaded = false;
};

// The process's one library, loaded by the first conclusion pane.
PhraseLibrary& phraseLibrary();
