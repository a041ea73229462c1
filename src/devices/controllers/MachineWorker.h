#pragma once
// The treadmill or ergometer of a test on a thread of its own ("ergo-machine"),
// so that a machine that does not answer holds up that thread and never the
// main one. The worker owns its controller, handed over or created on its
// thread by open, and only its thread touches it, deletes it included (some
// kinds end threads of their own and close their port there).
//
// Commands run one at a time in the order given. A targets command that has
// not begun yet is replaced by a newer one: the machine only needs the latest
// stage's targets; start and stop are never dropped nor reordered. Each
// command that ran reports its result to the handler on the main thread,
// queued (mainThread().post), never from inside a call of the owner; a result
// not yet delivered when the worker is destroyed is never delivered. After a
// refused command (or an open that failed) nothing more is sent but stops,
// which still go out (a belt must be told to stop whenever it can be), until
// an open makes a new controller.
//
// finish cannot cut a controller call short: a call ends only when the
// machine answers or the kind's time-outs run out. The longest a stop takes
// at the kinds' own timings (TErgoController::longestStop; the longest of
// them is what the destructor waits at most, by default):
//   one-byte kinds (Challenger, Parker V2, TrackMaster): two exchanges of
//     three attempts, each a 5.1-s read and a 0.5-s pause: 33.6 s;
//   Parker (first set): one exchange of a two-byte answer, 17.1 s;
//   KIP Machines: one exchange of its seven-byte frame, 18.6 s;
//   Markete: the driver's 3-s wait for its worker, then speed, incline and
//     stop with 10-s reads: 33 s;
//   InbraSport: a frame, three stop-byte writes with 0.5-s pauses and the
//     end of the sender, every write at its time-out: 27.4 s;
//   test controller: no port, at once (its message box aside).
// A command already running adds its own time: a one-byte start, the
// slowest, runs three exchanges, up to 50.4 s.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class TErgoController;

class MachineWorker {
public:
    enum class Command { Open, Start, Targets, Stop, Check };
    // A target of a targets command, in the caller's units ("speed" km/h, "incline" %, "workload" W).
    struct Target {
        std::string name;
        double value = 0;
    };
    struct Result {
        Command command = Command::Start;
        bool accepted = false;
        // Why open failed, or the text of the exception a command ended with.
        std::string failure;
        // An open that succeeded: the controller's getType().
        int machineType = -1;
        // A targets command: how many targets were accepted, in order, before the first refused one.
        std::size_t acceptedTargets = 0;
    };
    using ResultHandler = std::function<void(const Result&)>;
    // An attempt of a serial exchange begins (attempt counts from 1): told on the main thread, queued.
    using AttemptHandler = std::function<void(Command command, int attempt, int attempts)>;

    // The longest stop of any kind at the default timings.
    static constexpr std::chrono::milliseconds kLongestStop{33600};

    // stopWait: how long the destructor waits for the running command and a queued stop.
    explicit MachineWorker(std::unique_ptr<TErgoController> controller,
                           std::chrono::milliseconds stopWait = kLongestStop);
    // Without a controller until open makes one.
    explicit MachineWorker(std::chrono::milliseconds stopWait = kLongestStop);
    // finish with the stop wait; past it, the thread ends by itself once the controller's time-outs end its call.
    ~MachineWorker();
    MachineWorker(const MachineWorker&) = delete;
    MachineWorker& operator=(const MachineWorker&) = delete;

    // Main thread: the results of the commands from now on (and those not yet delivered) go here.
    void setResultHandler(ResultHandler handler);
    // Main thread: the attempts of the commands from now on go here.
    void setAttemptHandler(AttemptHandler handler);
    // For a person trying the machine out, who decides after each result: a refusal holds back nothing that
    // follows it. Before the first command.
    void sendAfterRefusals();

    // Creates the controller of that kind on that port (TErgoController::createController) on the worker's thread.
    void open(const std::string& type, const std::string& port);
    void start();
    // setParam for each target in order, up to the first refused one, then apply (its answer is not looked at);
    // accepted when every setParam was.
    void targets(std::vector<Target> targets);
    void stop();
    void check();

    // Sends nothing new, lets the running command and the queued stops end and joins the thread. False when
    // the deadline came first: the thread goes on, and a later finish may still join it.
    bool finish(std::chrono::steady_clock::time_point deadline);
    // Every command given has run or was left out, and every result has reached the handler.
    bool isSettled() const;

private:
    struct Shared;
    void post(Command command, std::vector<Target> targets = {}, std::string type = {}, std::string port = {});
    static void run(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
    std::chrono::milliseconds stopWait_;
    std::thread thread_;
};
