#include "trace/DamagedOriginal.h"

#include <cstdio>

#include "platform/AtomicFile.h"
#include "trace/Traza.h"

DamagedOriginal::DamagedOriginal(std::string kind, std::shared_ptr<const TrazaClock> clock)
    : kind_(std::move(kind)), clock_(std::move(clock))
{
}

void DamagedOriginal::keepAside(const std::string& path)
{
    if (!bytes_) return;
    const LocalTime now = clock_->localNow();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day, now.hour, now.minute,
                  now.second);
    const std::string copy = keepDamagedCopy(path, *bytes_, stamp);
    Traza::instancia()->imprimir(0, kind_ + " " + path + " loaded with damage: its original is kept as " + copy);
    bytes_.reset();
}
