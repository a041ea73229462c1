#pragma once
// The kinds driven over a serial port, each with the simulated machine that answers like it, and the short
// waits the tests give the controllers the factory makes.

#include <cstdint>
#include <memory>
#include <string>

#include "devices/controllers/ControllerTiming.h"
#include "devices/controllers/ErgoController.h"
#include "platform/PseudoTerminal.h"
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

// A simulated machine of the kind on a fresh pseudo-terminal; the controller is made when asked for.
class MachineOnPort {
public:
    explicit MachineOnPort(const SimulatedKind& kind)
        : kind_(kind), machine_(pty_.masterFd(), kind.identity, kind.model)
    {
    }

    std::unique_ptr<TErgoController> connect() const
    {
        return std::unique_ptr<TErgoController>(TErgoController::createController(kind_.typeName, port().c_str()));
    }
    const std::string& port() const { return pty_.slavePath(); }
    SimulatedTreadmill& machine() { return machine_; }
    // The USB adapter is unplugged: the machine stops and its end of the line closes.
    void vanish()
    {
        machine_.switchOff();
        pty_.closeMaster();
    }

private:
    const SimulatedKind& kind_;
    PseudoTerminal pty_;
    SimulatedTreadmill machine_;
};
