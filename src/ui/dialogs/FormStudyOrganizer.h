#pragma once
// The window in which the operator deletes stored studies with all their
// files, saves studies into an archive and loads archived studies back under
// new numbers. Studies shown in a review window are neither deleted nor
// archived. One window lives for the whole run; its sort order stays from
// one show to the next.

#include <QDialog>
#include <QString>
#include <vector>

class QAction;
class QPushButton;
class StudyList;
class StudySearch;
struct StudyRow;

class TFormStudyOrganizer : public QDialog {
    Q_OBJECT

public:
    explicit TFormStudyOrganizer(QWidget* owner);

    void fillStudyList(const QString& filter);

    StudySearch* search;
    StudyList* listStudies;
    QAction* ActionDelete;
    QAction* ActionArchiveSave;
    QAction* ActionArchiveLoad;
    QAction* ActionClose;
    QPushButton* btDelete;
    QPushButton* btArchiveSave;
    QPushButton* btArchiveLoad;
    QPushButton* btClose;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void updateActions();
    void ActionDeleteExecute();
    void ActionArchiveSaveExecute();
    void ActionArchiveLoadExecute();
    // True, after telling the user with message, when one of the studies is shown in a review window.
    bool anyOpen(const std::vector<int>& studies, const char* message) const;
    void exportSelected(const std::vector<int>& studies, const std::string& path);
    void importArchive(const std::string& path);
};

// The archive name offered for the rows: the translation of "Archivo
// Zurozidavo", "_[name surname]" for each of the first three rows (each "/"
// so far made "_"), "_etc" when there are more, and ".zip".
QString proposedArchiveName(const std::vector<StudyRow>& rows);
