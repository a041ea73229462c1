#pragma once
// Where the parts of a live test send a failure to show to the operator (the
// stress-test manager passes it on to its observers). Main thread only.

class IErrorReport {
public:
    virtual void errorMessage(const char* text) = 0;

protected:
    ~IErrorReport() = default;
};
