#pragma once
// The dialog that brings recordings made elsewhere into the data folder: it
// lists the signal files (".ecg") of a chosen folder with the patient and
// recording time of their headers, and imports the selected ones, each with
// its companion files, under new study numbers. The folder last chosen is
// remembered per user. One dialog lives for the whole run.

#include <QDialog>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QTreeWidget;

class TFormImport : public QDialog {
    Q_OBJECT

public:
    explicit TFormImport(QWidget* owner);

    // Lists the folder's signal files whose header is a study's; a folder
    // that cannot be listed gives an empty list.
    void scanImportFolder(const QString& folder);

    QPushButton* btSearch;
    QLabel* labelImportDir;
    QTreeWidget* fileList;
    QPushButton* btImport;
    QPushButton* btClose;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void btSearchClick();
    void btImportClick();
    // True when the recording of the pattern was imported; a failure is told.
    // False when the data folder holds the recording already and the user does not want it again.
    bool wantedAgain(const std::string& signal) const;
    // The new study's number; none when the import failed (told).
    std::optional<int> importRecording(const std::string& pattern);
};
