#pragma once
// A pseudo-terminal pair for a simulated machine: the simulator reads and
// writes the master, the program opens the slave's path as its serial port.
// The pair keeps the slave open too, so the master never sees a hang-up
// between two opens of the port; closing the master makes the port vanish,
// as an unplugged USB adapter does.

#include <string>

class PseudoTerminal {
public:
    // Throws Exception with the system's text when no pair can be made.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int masterFd() const { return master_; }
    const std::string& slavePath() const { return slavePath_; }
    void closeMaster();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};
