#pragma once
// A treadmill or cycle ergometer driven during a test, or the test controller
// that only shows what it would send. Targets come in the caller's units
// ("speed" km/h, "incline" percent, "workload" watts); each kind converts them
// for its machine. Names compare without regard to case.

#include <chrono>
#include <string>
#include <vector>

struct ControllerTiming;

class TErgoController {
public:
    static constexpr int kTreadmill = 0;
    static constexpr int kCycleErgometer = 1;

    virtual ~TErgoController() = default;
    TErgoController(const TErgoController&) = delete;
    TErgoController& operator=(const TErgoController&) = delete;

    // The kind named by type (as in controllerTypeList, any capitals) on the port, owned by the caller. Throws
    // Exception when the name is no kind, or with the kind's text when its port or machine fails.
    static TErgoController* createController(const char* type, const char* port);
    // Accepts null.
    static void destroyController(TErgoController* controller);
    // The longest a stop of the kind takes at those timings on a machine that never answers: every read
    // waited out, every attempt made, with its pauses (the test controller's none). Throws Exception as
    // createController for a name that is no kind.
    static std::chrono::milliseconds longestStop(const char* type, const ControllerTiming& timing);
    // "<type name>/<display name>" for each kind the operator may choose, then an empty entry.
    static const std::vector<std::string>& controllerTypeList();
    // The ports the operator may choose, then an empty entry.
    static const std::vector<std::string>& controllerPortList();

    int getType() const { return type_; }
    int model() const { return model_; }

    virtual bool check() = 0;
    virtual bool start() = 0;
    virtual bool stop() = 0;
    // Called after a group of setParam calls.
    virtual bool apply() = 0;
    virtual bool setParam(const char* name, double value) = 0;

protected:
    TErgoController() = default;

private:
    int type_ = kTreadmill;
    int model_ = 0;
};
