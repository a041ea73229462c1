#pragma once
// The update feed: an RSS "appcast" whose items name a version and where to
// get it. Reading it and comparing versions needs no network and no windows;
// the download lives with the Qt updater.

#include <optional>
#include <string>
#include <string_view>

struct UpdateOffer {
    std::string version;      // "1.2.0"
    std::string title;        // the item's title, may be empty
    std::string downloadUrl;  // the enclosure's url, else the item's link; only an https address, else empty
};

// Negative, 0 or positive as a is older than, equal to or newer than b.
// Numeric parts compare as numbers ("1.10" > "1.9"); a missing part counts as 0.
int compareVersions(std::string_view a, std::string_view b);

// The newest item of the feed when it is newer than currentVersion.
// Throws Exception("Fuente de actualizaciones inválida") when the text is not an appcast.
std::optional<UpdateOffer> newestUpdate(std::string_view appcastXml, std::string_view currentVersion);
