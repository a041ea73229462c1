/*
 * Writes the remembered bytes of a damaged file to a copy beside it, named by local time to the
 * second, and traces the copy's name. The static keepCopy does the writing and can be used without
 * any remembered bytes.
 */
#include "trace/DamagedOriginal.h"

#include <cstdio>

#include "platform/AtomicFile.h"
#include "trace/Traza.h"

DamagedOriginal::DamagedOriginal(std::string kind, std::shared_ptr<const TrazaClock> clock)
    : kind_(std::move(kind)), clock_(std::move(clock))
{
}

std::string DamagedOriginal::keepAside(const std::string& path)
{
    if (!bytes_) return {};
    const std::string copy = keepCopy(path, *bytes_, *clock_);
    Traza::instancia()->imprimir(0, kind_ + " " + path + " loaded with damage: its original is kept as " + copy);
    // Not reached when keepCopy throws, which leaves the bytes for another try.
    bytes_.reset();
    return copy;
}

std::string DamagedOriginal::keepCopy(const std::string& path, std::string_view bytes, const TrazaClock& clock)
{
    const LocalTime now = clock.localNow();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day, now.hour, now.minute,
                  now.second);
    return keepDamagedCopy(path, bytes, stamp);
}
