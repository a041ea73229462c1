#pragma once
// The busy cursor while an object of this class lives: the normal cursor comes
// back on every way out of the scope, an exception included.

class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
