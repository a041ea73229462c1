#pragma once
// The names the program gives the events that end the stages, written in the
// language of the recording's program, and shown in the language of whoever
// reads them: "Fin de etapa 2º Esfuerzo" recorded in Spanish shows as "End of
// stage 2 Exercise" to an English reader, and the other way round. In ramp mode
// the name is the phase's alone ("Esfuerzo"). A description the user typed
// shows as stored.

#include <array>
#include <optional>
#include <string>
#include <vector>

class Translator;

class StageEndNames {
public:
    // Reads the names as the windows' catalogues (domain "default") of translator's folder write them, in Spanish
    // and in each language with such a catalogue.
    explicit StageEndNames(const Translator& translator);

    // The name of the ordinal-th stage of the phase (ordinal 0 in ramp mode), in the translator's language of
    // the domain.
    static std::string name(const Translator& translator, const std::string& domain, int ordinal, int phase);

    // The stored description in the translator's language of the domain when it is a stage end's name; else
    // as stored.
    std::string shown(const std::string& stored, const Translator& translator, const std::string& domain) const;

private:
    struct Written {
        std::string prefix;  // the text before the ordinal
        std::string suffix;  // the text between the ordinal and the phase's name
        std::array<std::string, 3> phases;
    };
    struct Read {
        int ordinal;
        int phase;
    };
    std::optional<Read> read(const std::string& stored) const;

    std::vector<Written> languages_;
};
