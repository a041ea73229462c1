#pragma once
// A temporary file for one benchmark, in $TMPDIR or /tmp, removed at exit.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

class TempFile {
public:
    TempFile()
    {
        const char* folder = std::getenv("TMPDIR");
        path_ = std::string(folder != nullptr ? folder : "/tmp") + "/ostreline-bench-XXXXXX";
        const int descriptor = ::mkstemp(path_.data());
        if (descriptor >= 0) ::close(descriptor);
    }
    ~TempFile() { std::remove(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
};
