/*
 * Picks from an RSS text the one update worth offering. newestUpdate walks the channel's items,
 * builds an offer from each that names a version, keeps the highest by compareVersions and returns
 * it only if it beats the running version. compareVersions splits both texts into parts and
 * settles on the first pair that differs. An offer without an https address still stands, with its
 * address left empty.
 */
#include "platform/UpdateFeed.h"

#include <algorithm>
#include <cctype>
#include <tinyxml2.h>
#include <vector>

#include "platform/Exception.h"

namespace {

// The last part is added after the loop, so an empty text gives one empty part and "1..2" gives an
// empty part in the middle.
std::vector<std::string> versionParts(std::string_view version)
{
    std::vector<std::string> parts;
    std::string current;
    for (const char c : version) {
        if (c == '.' || c == '-' || c == '_') {
            parts.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    parts.push_back(current);
    return parts;
}

// An empty part is no number and so compares as text.
bool isNumber(std::string_view s)
{
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

int compareParts(std::string_view a, std::string_view b)
{
    if (isNumber(a) && isNumber(b)) {
        // Any length without overflow (date-stamped builds): past the leading zeros the longer is larger.
        a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
        // For a part that is all zeros the search gives npos, which min turns into the whole
        // length: "0" and "000" both become empty and compare equal.
        b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    }
    // Stripped numbers of equal length order as text just as they do by value; a pair with a
    // non-number in it compares as text from the start.
    const int order = a.compare(b);
    return (order > 0) - (order < 0);
}

std::string trimmed(std::string_view all)
{
    const auto first = all.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return std::string(all.substr(first, all.find_last_not_of(" \t\r\n") - first + 1));
}

// The child's text without the line breaks and indentation of a hand-written feed; empty when absent.
std::string text(const tinyxml2::XMLElement* element, const char* name)
{
    const tinyxml2::XMLElement* child = element->FirstChildElement(name);
    return trimmed(child && child->GetText() ? child->GetText() : "");
}

// The address is handed to the desktop to open: from a feed that came over the network only a
// secure web address may go there, never a local file, a program or a script, nor a download that
// anyone on the way could replace.
bool isSecureWebAddress(std::string_view url)
{
    constexpr std::string_view kScheme = "https://";
    return url.size() > kScheme.size() && std::equal(kScheme.begin(), kScheme.end(), url.begin(), [](char p, char c) {
               return p == std::tolower(static_cast<unsigned char>(c));
           });
}

}  // namespace

int compareVersions(std::string_view a, std::string_view b)
{
    auto left = versionParts(a);
    auto right = versionParts(b);
    const std::size_t count = std::max(left.size(), right.size());
    // The shorter version is filled up with "0", so "1.2" equals "1.2.0".
    left.resize(count, "0");
    right.resize(count, "0");
    for (std::size_t i = 0; i < count; ++i)
        if (const int order = compareParts(left[i], right[i])) return order;
    return 0;
}

std::optional<UpdateOffer> newestUpdate(std::string_view appcastXml, std::string_view currentVersion)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(appcastXml.data(), appcastXml.size()) != tinyxml2::XML_SUCCESS)
        throw Exception("Fuente de actualizaciones inválida");
    const tinyxml2::XMLElement* rss = document.FirstChildElement("rss");
    const tinyxml2::XMLElement* channel = rss ? rss->FirstChildElement("channel") : nullptr;
    if (!channel) throw Exception("Fuente de actualizaciones inválida");

    std::optional<UpdateOffer> newest;
    for (auto* item = channel->FirstChildElement("item"); item; item = item->NextSiblingElement("item")) {
        UpdateOffer offer;
        const tinyxml2::XMLElement* enclosure = item->FirstChildElement("enclosure");
        // tinyxml2 does not resolve namespaces, so the prefix must stand in the feed exactly as
        // written here. The item's own element goes before the enclosure's attributes.
        offer.version = text(item, "sparkle:version");
        if (offer.version.empty() && enclosure) {
            if (const char* v = enclosure->Attribute("sparkle:version")) offer.version = v;
            else if (const char* s = enclosure->Attribute("sparkle:shortVersionString")) offer.version = s;
        }
        if (offer.version.empty()) continue;
        offer.title = text(item, "title");
        if (enclosure && enclosure->Attribute("url")) offer.downloadUrl = trimmed(enclosure->Attribute("url"));
        if (!isSecureWebAddress(offer.downloadUrl)) offer.downloadUrl = text(item, "link");
        if (!isSecureWebAddress(offer.downloadUrl)) offer.downloadUrl.clear();
        // Items may come in any order; of two equal versions the earlier one stays.
        if (!newest || compareVersions(offer.version, newest->version) > 0) newest = offer;
    }
    if (newest && compareVersions(newest->version, currentVersion) > 0) return newest;
    return std::nullopt;
}
