// treadmill-sim --kind <type name> [--node <character>]: a simulated treadmill or ergometer on a fresh
// pseudo-terminal. Prints the slave's path, which a "COMn" entry under the registry's Ports key can name, and
// answers the program until its input ends; then prints the state the machine was left in.

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/AsciiCase.h"
#include "platform/Exception.h"
#include "platform/PseudoTerminal.h"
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

int usage()
{
    std::cerr << "usage: treadmill-sim --kind <type name> [--node <character>]\n  kinds:";
    for (const KindModel& kind : kKinds)
        std::cerr << ' ' << kind.name;
    std::cerr << '\n';
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const KindModel* chosen = nullptr;
    char node = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        if (option == "--kind") {
            for (const KindModel& kind : kKinds)
                if (equalsIgnoringAsciiCase(argv[i + 1], kind.name)) chosen = &kind;
        } else if (option == "--node" && argv[i + 1][0] != '\0') {
            node = argv[i + 1][0];
        } else {
            return usage();
        }
    }
    if (chosen == nullptr) return usage();
    try {
        PseudoTerminal pty;
        const char identity = chosen->model == SimulatedTreadmill::Model::KipMachines && node ? node : chosen->identity;
        SimulatedTreadmill machine(pty.masterFd(), static_cast<std::uint8_t>(identity), chosen->model);
        std::cout << pty.slavePath() << std::endl;
        for (std::string line; std::getline(std::cin, line);) {
        }
        const SimulatedTreadmill::State state = machine.state();
        std::printf("running %d speed %d incline %d workload %d\n", state.running, state.speed, state.incline,
                    state.workload);
    } catch (const Exception& e) {
        std::cerr << "treadmill-sim: " << e.message() << '\n';
        return 1;
    }
    return 0;
}
