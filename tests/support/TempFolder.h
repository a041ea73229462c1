#pragma once
// A fresh folder for one test, removed with everything in it afterwards.

#include <string>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Reads a whole file as bytes; empty when it cannot be read.
std::string readFileBytes(const std::string& path);
