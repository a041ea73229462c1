/*
 * Answers each request with a QFileDialog run modally, giving back the first selected name, or
 * nullopt when the dialog was not accepted.
 */
#pragma once
// The file dialogs on screen, over the active window.

#include "ui/common/FileDialogs.h"

class QtFileDialogs : public FileDialogs {
public:
    std::optional<std::string> saveFileName(const SaveFileRequest& request) override;
    std::optional<std::string> openFileName(const std::string& title, const std::string& filter,
                                            const std::string& startFile = {}) override;
    std::optional<std::string> folderName(const std::string& title, const std::string& startFolder) override;
};
