#pragma once
// A named field of a byte template: its place in the template and the bytes
// it holds, zeros until a value is set.

#include <string>
#include <vector>

class Parameter {
public:
    Parameter(const std::string& name, int offset, int length);

    // Zero-fills the value; the field is empty again.
    void clear();
    // Copies exactly getLength() bytes from bytes.
    void setValue(const char* bytes);
    // The first getLength() characters of text (longer texts are cut). Throws Exception "Valor de parametro
    // incorrecto" for a shorter text.
    void setValue(const std::string& text);
    // Copies the getLength() value bytes to destination.
    void writeTo(char* destination) const;

    const std::string& getName() const { return name_; }
    int getOffset() const { return offset_; }
    int getLength() const { return length_; }
    bool isEmpty() const { return empty_; }

private:
    int offset_;
    int length_;
    std::vector<char> value_;
    std::string name_;
    bool empty_ = true;
};
