#pragma once
// File dialogs for window tests: each answers with the next scripted name (none
// = the user cancelled) and records what it was asked.

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ui/common/FileDialogs.h"

class ScriptedFileDialogs : public FileDialogs {
public:
    // Installed as the process's dialogs while it lives.
    explicit ScriptedFileDialogs(std::deque<std::optional<std::string>> answers = {}) : answers_(std::move(answers))
    {
        setFileDialogs(this);
    }
    ~ScriptedFileDialogs() override { setFileDialogs(nullptr); }

    std::optional<std::string> saveFileName(const SaveFileRequest& request) override
    {
        saveRequests.push_back(request);
        return next("save " + request.title);
    }
    std::optional<std::string> openFileName(const std::string& title, const std::string&,
                                            const std::string& startFile) override
    {
        openStartFiles.push_back(startFile);
        return next("open " + title);
    }
    std::optional<std::string> folderName(const std::string& title, const std::string&) override
    {
        return next("folder " + title);
    }

    std::vector<SaveFileRequest> saveRequests;
    // The file each open dialog was asked to start on, "" for none.
    std::vector<std::string> openStartFiles;

private:
    std::optional<std::string> next(const std::string& dialog)
    {
        if (answers_.empty()) {
            ADD_FAILURE() << "unexpected file dialog: " << dialog;
            return std::nullopt;
        }
        std::optional<std::string> answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    std::deque<std::optional<std::string>> answers_;
};
