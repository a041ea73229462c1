/*
 * Builds text children in a tinyxml2 tree and reads text, attributes and number rows back as plain
 * strings and values. Missing or unfitting nodes read as empty text, so callers need no null
 * checks. The array forms of the number readers all go through the vector form of parseNumberList,
 * which alone splits the text.
 */
#include "storage/XmlHelpers.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "platform/NumberText.h"

tinyxml2::XMLElement* addXmlTextElement(tinyxml2::XMLNode* node, const char* name, const std::string& text)
{
    tinyxml2::XMLElement* element = node->GetDocument()->NewElement(name);
    // The text node is made even for an empty text, so the element has a first child. Both nodes
    // come from node's own document, because tinyxml2 does not insert nodes of another one.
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
    // Just the first child counts: in <a><b/>text</a> the text comes second, so the result is
    // empty.
    if (child == nullptr || child->FirstChild() == nullptr || child->FirstChild()->ToText() == nullptr) return {};
    return child->FirstChild()->Value();
}

std::string getXmlText(const tinyxml2::XMLElement* element)
{
    const char* text = element->GetText();
    return text != nullptr ? text : "";
}

std::string getXmlAttribute(const tinyxml2::XMLElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    return value != nullptr ? value : "";
}

int parseNumberList(const std::string& text, int maxCount, double* out)
{
    const std::vector<double> numbers = parseNumberList(text, maxCount);
    // out needs room for maxCount values; places past the returned count keep what they held.
    std::copy(numbers.begin(), numbers.end(), out);
    return static_cast<int>(numbers.size());
}

std::vector<double> parseNumberList(const std::string& text, int maxCount)
{
    std::istringstream tokens(text);
    std::string token;
    std::vector<double> numbers;
    // The count is tested before a token is taken, so a maxCount of 0 or less gives an empty list.
    // "1 2 3" with maxCount 2 gives 1 and 2.
    while (static_cast<int>(numbers.size()) < maxCount && tokens >> token)
        numbers.push_back(numbertext::decimalValue(token));
    return numbers;
}

int parseFlagList(const std::string& text, int maxCount, bool* out)
{
    const std::vector<double> values = parseNumberList(text, maxCount);
    // "0 1 2" gives false, true, true; a token that is no number counts as 0, so false.
    std::transform(values.begin(), values.end(), out, [](double value) { return value != 0.0; });
    return static_cast<int>(values.size());
}
