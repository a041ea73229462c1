#pragma once
// Why the last save of a study's files failed, in words the user can be shown
// ("No se pudo guardar el archivo '...': File too large"); empty after a save
// that worked. The database keeps one and every file object it makes for a
// study reports into it, so a window that saved anything can tell the user
// why it failed. Main thread only.

#include <string>

class SaveFailure {
public:
    const std::string& reason() const { return reason_; }
    void succeeded() { reason_.clear(); }
    void failed(std::string reason) { reason_ = std::move(reason); }

private:
    std::string reason_;
};
