#include "platform/UpdateFeed.h"

#include <algorithm>
#include <cctype>
#include <tinyxml2.h>
#include <vector>

#include "platform/Exception.h"

namespace {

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

bool isNumber(const std::string& s)
{
    return !s.empty() && s.size() < 10 &&
           std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

int compareParts(const std::string& a, const std::string& b)
{
    if (isNumber(a) && isNumber(b)) return std::stol(a) < std::stol(b) ? -1 : (std::stol(a) > std::stol(b) ? 1 : 0);
    return a.compare(b) < 0 ? -1 : (a.compare(b) > 0 ? 1 : 0);
}

const char* text(const tinyxml2::XMLElement* element, const char* name)
{
    const tinyxml2::XMLElement* child = element->FirstChildElement(name);
    return child && child->GetText() ? child->GetText() : nullptr;
}

}  // namespace

int compareVersions(std::string_view a, std::string_view b)
{
    auto left = versionParts(a);
    auto right = versionParts(b);
    const std::size_t count = std::max(left.size(), right.size());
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
        if (const char* v = text(item, "sparkle:version")) offer.version = v;
        if (offer.version.empty() && enclosure) {
            if (const char* v = enclosure->Attribute("sparkle:version")) offer.version = v;
            else if (const char* s = enclosure->Attribute("sparkle:shortVersionString")) offer.version = s;
        }
        if (offer.version.empty()) continue;
        if (const char* t = text(item, "title")) offer.title = t;
        if (enclosure && enclosure->Attribute("url")) offer.downloadUrl = enclosure->Attribute("url");
        else if (const char* link = text(item, "link")) offer.downloadUrl = link;
        if (!newest || compareVersions(offer.version, newest->version) > 0) newest = offer;
    }
    if (newest && compareVersions(newest->version, currentVersion) > 0) return newest;
    return std::nullopt;
}
