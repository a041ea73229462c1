#pragma once
// "Configuración de pantalla": during a test the operator chooses which leads
// each of the live window's two monitors shows, whether the second monitor is
// used, and which leads are cleared (zeroed before they reach the signal),
// with preset shortcuts and the database's acquisition templates as starting
// points. The dialog applies only ("Aplicar"); templates are neither made,
// changed nor deleted here. The monitors and the manager are not owned.
// Main thread only; shown modally by the window.

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class QToolButton;
class TErgoManager;
class TSignalMonitorDisplay;

class TSessionConfig : public QDialog {
    Q_OBJECT

public:
    static constexpr int kLeadCount = 13;
    using LeadFlags = std::array<bool, kLeadCount>;
    // The three panels of boxes, in the order of their shortcut menus.
    enum Panel { Cleared = 0, Column1 = 1, Column2 = 2 };

    TSessionConfig(QWidget* owner, TSignalMonitorDisplay* secondMonitor, TSignalMonitorDisplay* firstMonitor,
                   TErgoManager* manager);
    // The dialog has nothing to configure without the monitors and the manager.
    explicit TSessionConfig(QWidget* owner) = delete;

    // The three CM5 boxes, offered only where the CM5 lead is shown.
    void setCM5Visible(bool visible);

    // The leads a shortcut item checks, by its index in the menus ("Todos" to "Ninguno").
    static LeadFlags presetLeads(int item, bool withCM5);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildPanel(Panel panel, const char* group, const char* name, const char* prefix);
    void FormShow();
    void updateEnabled(int lead);
    void sbTwoPanelsClick();
    void V4V5V61Click(int item);
    void cbTemplatesChange();
    // False when the choice is refused (no lead left on a monitor) or the operator keeps the leads recorded.
    bool Button1Click();
    void setChecked(Panel panel, const LeadFlags& flags);

    TSignalMonitorDisplay* secondMonitor_;
    TSignalMonitorDisplay* firstMonitor_;
    TErgoManager* manager_;

    std::array<std::array<QCheckBox*, kLeadCount>, 3> boxes_{};  // ch_, v1_, v2_ by lead
    std::array<QMenu*, 3> menus_{};                              // PopupMenu1 to PopupMenu3
    QMenu* openedMenu_ = nullptr;                                // the shortcut menu last opened
    QToolButton* sbTwoPanels = nullptr;
    QComboBox* cbTemplates = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* btCancel = nullptr;
};
