#pragma once
// One stage of an exercise protocol: its phase, planned length, three flags,
// its targets and a comment. A plain value, copied whole.
//
// Targets ("speed", "incline", "workload", "mets") are kept in their stored
// units (km/h, %, watts; METs have none) and converted on the way in and out
// to the unit the user works in. Parameter and unit names are compared
// ignoring case by the conversions; the stored keys are exact texts.
//
// Misuse (an unknown parameter or unit) throws Exception with the texts given
// at each operation.

#include <map>
#include <string>

class TErgoProtocolStage {
public:
    // Phases.
    static constexpr int REST = 0;
    static constexpr int EXERCISE = 1;
    static constexpr int RECOVERY = 2;

    // The phase's name as the program's source text ("Reposo", "Esfuerzo", "Recuperación"), to be
    // translated where shown; "" for any other phase.
    static const char* phaseName(int phase);

    int getPhase() const { return phase_; }
    void setPhase(int phase) { phase_ = phase; }
    // Seconds: planned, or in a study's own protocol the length really run.
    double getDuration() const { return duration_; }
    void setDuration(double seconds) { duration_ = seconds; }
    bool getPrintStage() const { return printStage_; }
    void setPrintStage(bool print) { printStage_ = print; }
    bool getStageVisible() const { return stageVisible_; }
    void setStageVisible(bool visible) { stageVisible_ = visible; }
    bool getTakeBP() const { return takeBP_; }
    void setTakeBP(bool take) { takeBP_ = take; }
    const char* getComment() const { return comment_.c_str(); }
    // A null comment is the empty one.
    void setComment(const char* comment);

    // The stored value in units (convertFromDefaultUnits); 0 for a parameter
    // never set, whatever the units.
    double getParameter(const char* name, const char* units) const;
    // Stores the value converted to the stored unit (convertToDefaultUnits).
    void setParameter(const char* name, double value, const char* units);
    // The stored targets by exact name, for writers that walk them.
    const std::map<std::string, double>& getParameters() const { return parameters_; }

    // "km/h", "%" or "watts"; any other name throws
    // "TErgoProtocolStage::getDefaultUnits : parámetro no reconocido".
    static const char* getDefaultUnits(const char* name);
    // Speed "km/h" or "mph", incline "%", workload "watts" or "kgm/min", METs
    // in any unit. Throws "TErgoProtocolStage::convertFromDefaultUnits :
    // unidad no reconocida para el parámetro '<speed|incline|watts>'" for
    // another unit and "... : parámetro no reconocido" for another name;
    // likewise convertToDefaultUnits. The two are exact inverses.
    static double convertFromDefaultUnits(const char* name, double value, const char* units);
    static double convertToDefaultUnits(const char* name, double value, const char* units);

private:
    int phase_ = REST;
    double duration_ = 180.0;
    bool printStage_ = false;
    bool stageVisible_ = false;
    bool takeBP_ = false;
    std::map<std::string, double> parameters_;
    std::string comment_;
};
