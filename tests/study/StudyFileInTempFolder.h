#pragma once
// One study file in a fresh folder, with the clock that names the copy of a
// damaged one ("<path>.damaged-20240305-090503").

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "support/FakeTrazaClock.h"
#include "support/TempFolder.h"

class StudyFileInTempFolder {
protected:
    explicit StudyFileInTempFolder(const std::string& fileName) : path_(folder_.file(fileName)) {}

    void write(const std::string& bytes) const { std::ofstream(path_, std::ios::binary) << bytes; }

    std::set<std::string> folderContents() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
            names.insert(entry.path().filename().string());
        return names;
    }

    TempFolder folder_;
    const std::string path_;
    const std::string damagedCopy_ = path_ + ".damaged-20240305-090503";
    std::shared_ptr<FakeTrazaClock> clock_ = std::make_shared<FakeTrazaClock>();
};
