#include "storage/XmlHelpers.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "platform/NumberText.h"

tinyxml2::XMLElement* addXmlTextElement(tinyxml2::XMLNode* node, const char* name, const std::string& text)
{
    tinyxml2::XMLElement* element = node->GetDocument()->NewElement(name);
    element->InsertEndChild(node->GetDocument()->NewText(text.c_str()));
    node->InsertEndChild(element);
    return element;
}

tinyxml2::XMLElement* addXmlIntElement(tinyxml2::XMLNode* node, const char* name, int value)
{
    return addXmlTextElement(node, name, numbertext::formatInt(value));
}

std::string getXmlChildText(const tinyxml2::XMLNode* node, const char* name)
{
    const tinyxml2::XMLElement* child = node->FirstChildElement(name);
    if (child == nullptr || child->FirstChild() == nullptr || child->FirstChild()->ToText() == nullptr) return {};
    return child->FirstChild()->Value();
}

int parseNumberList(const std::string& text, int maxCount, double* out)
{
    std::istringstream tokens(text);
    std::string token;
    int count = 0;
    while (count < maxCount && tokens >> token)
        out[count++] = numbertext::decimalValue(token);
    return count;
}

int parseFlagList(const std::string& text, int maxCount, bool* out)
{
    std::vector<double> values(static_cast<std::size_t>(std::max(maxCount, 0)));
    const int count = parseNumberList(text, maxCount, values.data());
    for (int i = 0; i < count; ++i)
        out[i] = values[static_cast<std::size_t>(i)] != 0.0;
    return count;
}
