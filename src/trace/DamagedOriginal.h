#pragma once
// A file that loaded with damage stays as it is until something is written
// over it: what loading had to leave out is only on disk. Just before that
// first write, the bytes the file held are kept beside it (keepDamagedCopy in
// platform/AtomicFile.h, named by the clock's local time as
// "<path>.damaged-yyyymmdd-hhmmss") and the copy's name is traced, so they can
// still be recovered by hand.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "trace/TrazaClock.h"

class DamagedOriginal {
public:
    // kind names the file in the trace ("class file").
    DamagedOriginal(std::string kind, std::shared_ptr<const TrazaClock> clock);

    // Loading found damage in these bytes, which the file holds until it is
    // first written over.
    void remember(std::string_view bytes) { bytes_ = std::string(bytes); }
    bool isRemembered() const { return bytes_.has_value(); }

    // Called before the file at path is written over: keeps the remembered
    // bytes beside it, traces the copy's name, forgets them and answers the
    // copy's path; nothing, an empty path, when none are remembered. Throws the Exception of keepDamagedCopy when the
    // copy cannot be written whole; the bytes stay remembered then, so the
    // file must not be written over.
    std::string keepAside(const std::string& path);

    // Keeps bytes beside the file at path as keepAside does, named by the
    // clock's local time; answers the copy's path. Throws as keepAside.
    static std::string keepCopy(const std::string& path, std::string_view bytes, const TrazaClock& clock);

private:
    std::string kind_;
    std::shared_ptr<const TrazaClock> clock_;
    std::optional<std::string> bytes_;
};
