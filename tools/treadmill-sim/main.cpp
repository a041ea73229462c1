// treadmill-sim --kind <type name> [--node <character>]: a simulated treadmill or ergometer on a fresh
// pseudo-terminal. Prints the slave's path, which a "COMn" entry under the registry's Ports key can name, and
// answers the program until its input ends; then prints the commands it took, each with its time since the
// machine was switched on, its bytes and what the machine made of it, and the state the machine was left in.
// The Markete treadmill prints its state and the mean time between the keep-alives it received, the
// controller's cycle.

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AsciiCase.h"
#include "platform/Exception.h"
#include "platform/PseudoTerminal.h"
#include "treadmill-sim/SimulatedMarkete.h"
#include "treadmill-sim/SimulatedTreadmill.h"

namespace {

struct KindModel {
    const char* name;
    SimulatedTreadmill::Model model;
    char identity;
};

constexpr KindModel kKinds[] = {
    {"trackmasterTreadmill", SimulatedTreadmill::Model::SharedSet, '1'},
    {"parkerTreadmillV2", SimulatedTreadmill::Model::SharedSet, '1'},
    {"challengerStressTrak", SimulatedTreadmill::Model::SharedSet, '1'},
    {"parkerTreadmill", SimulatedTreadmill::Model::FirstParker, '3'},
    {"kipMachinesTreadmill", SimulatedTreadmill::Model::KipMachines, '2'},
    {"kipMachinesErgometer", SimulatedTreadmill::Model::KipMachines, '2'},
};

void printLog(const SimulatedTreadmill& machine, SimulatedTreadmill::Clock::time_point switchedOn)
{
    for (const SimulatedTreadmill::LogEntry& entry : machine.log()) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(entry.time - switchedOn).count();
        std::printf("%lld.%03lld", static_cast<long long>(ms / 1000), static_cast<long long>(ms % 1000));
        for (const std::uint8_t byte : entry.bytes)
            std::printf(" %02X", byte);
        std::printf("  %s\n", entry.action.empty() ? "(not taken)" : entry.action.c_str());
    }
}

constexpr const char* kMarkete = "marketeTreadmill";

int usage()
{
    std::cerr << "usage: treadmill-sim --kind <type name> [--node <character>]\n  kinds:";
    for (const KindModel& kind : kKinds)
        std::cerr << ' ' << kind.name;
    std::cerr << ' ' << kMarkete << '\n';
    return 2;
}

void waitForEndOfInput()
{
    for (std::string line; std::getline(std::cin, line);) {
    }
}

void runMarkete(const PseudoTerminal& pty)
{
    SimulatedMarkete machine(pty.masterFd());
    std::cout << pty.slavePath() << std::endl;
    waitForEndOfInput();
    const SimulatedMarkete::State state = machine.state();
    std::printf("running %d speed %d incline %d\n", state.running, state.speed, state.incline);
    std::vector<SimulatedMarkete::Clock::time_point> keepAlives;
    for (const SimulatedMarkete::Received& entry : machine.received())
        if (entry.command == "W") keepAlives.push_back(entry.at);
    if (keepAlives.size() < 2) return;
    const std::chrono::duration<double, std::milli> span = keepAlives.back() - keepAlives.front();
    std::printf("keep-alives %zu, mean cycle %.1f ms\n", keepAlives.size(), span.count() / (keepAlives.size() - 1));
}

}  // namespace

int main(int argc, char** argv)
{
    const KindModel* chosen = nullptr;
    bool markete = false;
    char node = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        if (option == "--kind") {
            for (const KindModel& kind : kKinds)
                if (equalsIgnoringAsciiCase(argv[i + 1], kind.name)) chosen = &kind;
            markete = equalsIgnoringAsciiCase(argv[i + 1], kMarkete);
        } else if (option == "--node" && argv[i + 1][0] != '\0') {
            node = argv[i + 1][0];
        } else {
            return usage();
        }
    }
    if (chosen == nullptr && !markete) return usage();
    try {
        PseudoTerminal pty;
        if (markete) {
            runMarkete(pty);
            return 0;
        }
        const char identity = chosen->model == SimulatedTreadmill::Model::KipMachines && node ? node : chosen->identity;
        const auto switchedOn = SimulatedTreadmill::Clock::now();
        SimulatedTreadmill machine(pty.masterFd(), static_cast<std::uint8_t>(identity), chosen->model);
        std::cout << pty.slavePath() << std::endl;
        waitForEndOfInput();
        printLog(machine, switchedOn);
        const SimulatedTreadmill::State state = machine.state();
        std::printf("running %d speed %d incline %d workload %d\n", state.running, state.speed, state.incline,
                    state.workload);
    } catch (const Exception& e) {
        std::cerr << "treadmill-sim: " << e.message() << '\n';
        return 1;
    }
    return 0;
}
