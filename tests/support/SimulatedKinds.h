#pragma once
// The kinds driven over a serial port, each with the simulated machine that answers like it, and the short
// waits the tests give the controllers the factory makes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "devices/controllers/ControllerTiming.h"
#include "devices/controllers/ErgoController.h"
#include "platform/PseudoTerminal.h"
#include "support/AnsweringLines.h"
#include "treadmill-sim/SimulatedTreadmill.h"

struct SimulatedKind {
    const char* typeName;  // as the factory knows it
    SimulatedTreadmill::Model model;
    std::uint8_t identity;  // the machine's check digit or node
};

inline constexpr SimulatedKind kChallenger{"challengerStressTrak", SimulatedTreadmill::Model::SharedSet, '1'};
inline constexpr SimulatedKind kParkerV2{"parkerTreadmillV2", SimulatedTreadmill::Model::SharedSet, '2'};
inline constexpr SimulatedKind kTrackmaster{"trackmasterTreadmill", SimulatedTreadmill::Model::SharedSet, '3'};
inline constexpr SimulatedKind kFirstParker{"parkerTreadmill", SimulatedTreadmill::Model::FirstParker, '3'};
inline constexpr SimulatedKind kKipTreadmill{"kipMachinesTreadmill", SimulatedTreadmill::Model::KipMachines, '2'};
inline constexpr SimulatedKind kKipErgometer{"kipMachinesErgometer", SimulatedTreadmill::Model::KipMachines, '2'};

// The factory's controllers wait this long while an object of this class lives.
class FactoryTiming {
public:
    explicit FactoryTiming(const ControllerTiming& timing) : saved_(defaultControllerTiming())
    {
        setDefaultControllerTiming(timing);
    }
    ~FactoryTiming() { setDefaultControllerTiming(saved_); }
    FactoryTiming(const FactoryTiming&) = delete;
    FactoryTiming& operator=(const FactoryTiming&) = delete;

private:
    ControllerTiming saved_;
};

// A simulated machine of any model on a fresh pseudo-terminal: the machine works the master, the program opens the
// slave's path as its port.
template <class Machine>
class SimulatorOnPort {
public:
    // The machine's settings after the master it works on.
    template <class... Settings>
    explicit SimulatorOnPort(Settings&&... settings) : machine_(pty_.masterFd(), std::forward<Settings>(settings)...)
    {
        if constexpr (std::is_same_v<Machine, SimulatedTreadmill>) held_.emplace(port(), machine_);
    }
    SimulatorOnPort(const SimulatorOnPort&) = delete;
    SimulatorOnPort& operator=(const SimulatorOnPort&) = delete;

    const std::string& port() const { return pty_.slavePath(); }
    Machine& machine() { return machine_; }
    // The USB adapter is unplugged: the machine stops and its end of the line closes.
    void vanish()
    {
        machine_.switchOff();
        pty_.closeMaster();
    }

private:
    PseudoTerminal pty_;
    Machine machine_;
    std::optional<HeldLine> held_;  // let go before the machine
};

// A simulated machine of the kind on a fresh pseudo-terminal; the controller is made when asked for.
class MachineOnPort : public SimulatorOnPort<SimulatedTreadmill> {
public:
    explicit MachineOnPort(const SimulatedKind& kind) : SimulatorOnPort(kind.identity, kind.model), kind_(kind) {}

    std::unique_ptr<TErgoController> connect() const
    {
        return std::unique_ptr<TErgoController>(TErgoController::createController(kind_.typeName, port().c_str()));
    }

private:
    const SimulatedKind& kind_;
};
