#pragma once
// What every reader and writer of the database's documents shares: text
// children written and read by name, and the blank-separated number and flag
// rows of the acquisition templates.

#include <string>
#include <vector>

#include <tinyxml2.h>

// Appends to node a child element called name holding text (an empty text
// too) and returns it.
tinyxml2::XMLElement* addXmlTextElement(tinyxml2::XMLNode* node, const char* name, const std::string& text);
// The same with the value's decimal text.
tinyxml2::XMLElement* addXmlIntElement(tinyxml2::XMLNode* node, const char* name, int value);
// The text of node's first child element called name; empty when there is no
// such child or its first child is not a text.
std::string getXmlChildText(const tinyxml2::XMLNode* node, const char* name);
// The element's own text; empty when its first child is not a text.
std::string getXmlText(const tinyxml2::XMLElement* element);
// The attribute's value; empty when the element has no such attribute.
std::string getXmlAttribute(const tinyxml2::XMLElement* element, const char* name);
// Each blank-separated token's decimal value (its numeric prefix; 0 for a
// token that is no number), at most maxCount of them, in order; returns how
// many were stored.
int parseNumberList(const std::string& text, int maxCount, double* out);
// The same as a list as long as the numbers found, for counts read from a
// file: a huge maxCount takes no more room than the text.
std::vector<double> parseNumberList(const std::string& text, int maxCount);
// The same, storing whether each value is other than 0.
int parseFlagList(const std::string& text, int maxCount, bool* out);
