/*
 * Keeps a field's bytes in a buffer whose size is fixed at construction, so each set or write
 * moves that many bytes and caller buffers must be at least that long.
 */
#include "devices/controllers/Parameter.h"

#include <algorithm>

#include "platform/Exception.h"

// A negative length gives an empty buffer, though getLength() still returns the negative number.
Parameter::Parameter(const std::string& name, int offset, int length)
    : offset_(offset), length_(length), value_(static_cast<std::size_t>(std::max(length, 0))), name_(name)
{
}

void Parameter::clear()
{
    std::fill(value_.begin(), value_.end(), '\0');
    empty_ = true;
}

void Parameter::setValue(const char* bytes)
{
    std::copy_n(bytes, value_.size(), value_.begin());
    empty_ = false;
}

void Parameter::setValue(const std::string& text)
{
    if (text.size() < value_.size()) throw Exception("Valor de parametro incorrecto");
    setValue(text.data());
}

void Parameter::writeTo(char* destination) const
{
    std::copy(value_.begin(), value_.end(), destination);
}
