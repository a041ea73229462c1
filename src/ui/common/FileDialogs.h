#pragma once
// The file and folder dialogs of every window, behind one seam so tests answer
// them without a dialog on screen. Each gives no name when the user cancels.

#include <optional>
#include <string>

struct SaveFileRequest {
    std::string title;
    std::string filter;         // "Documentos PDF (*.pdf)"
    std::string defaultSuffix;  // added when the typed name has none: "pdf"
    std::string proposedName;
    bool confirmOverwrite = true;  // asks before an existing file is replaced
    std::string startFolder;       // where the dialog opens; the working folder when empty
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual std::optional<std::string> saveFileName(const SaveFileRequest& request) = 0;
    // startFile: the file the dialog starts on (its folder shown, its name selected); none when empty.
    virtual std::optional<std::string> openFileName(const std::string& title, const std::string& filter,
                                                    const std::string& startFile = {}) = 0;
    virtual std::optional<std::string> folderName(const std::string& title, const std::string& startFolder) = 0;
};

// The process's dialogs: the Qt ones until another is set, which must outlive its users.
FileDialogs& fileDialogs();
void setFileDialogs(FileDialogs* dialogs);
