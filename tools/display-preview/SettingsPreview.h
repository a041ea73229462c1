#pragma once
// The settings dialogs over the main window's fresh data folder, as a new
// user finds them: filters, source, stcalc, units, language, auxtable (empty,
// with entries, or while an entry is typed), controller (manual or automatic)
// controllertest (unconnected, or connected to a simulated treadmill or
// cycle ergometer with a log of a dozen lines), headings (as many as entries,
// with logos and signatures and the second one the default, or editing),
// colours (on a set and a tab, or while a new set's name is typed), protocols
// (the protocol library on a protocol, or after "Nuevo") and stage-editor (a
// stage of a protocol of the given type).

#include <QDialog>
#include <memory>
#include <string>

namespace settingspreview {

struct Options {
    std::string window;
    int entries = 0;                  // auxtable
    bool editing = false;             // auxtable
    bool automatic = false;           // controller
    std::string machine;              // controllertest: "", "treadmill" or "ergometer"
    std::string colourSet;            // colours: the set shown
    int tab = 0;                      // colours: the tab shown
    std::string protocol = "Bruce";   // protocols
    std::string newProtocol;          // protocols: "", "stage" or "ramp" ("Nuevo" in that mode)
    std::string speedUnits = "km/h";  // protocols, stage-editor
    int protocolType = 0;             // stage-editor
};

bool isSettingsWindow(const std::string& window);

// The dialog, shown over owner; what it needs lives as long as the returned object.
std::shared_ptr<QDialog> show(QWidget& owner, const Options& options);

}  // namespace settingspreview
