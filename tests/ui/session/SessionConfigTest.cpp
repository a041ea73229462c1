// "Configuración de pantalla", opened through the live window's tb3C as the
// operator opens it, and the acquisition templates of tb3C's menu.

#include "ui/session/SessionConfig.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "SessionWindowFixture.h"
#include "session/ErgoManager.h"
#include "storage/EcgHeader.h"
#include "support/ModalRunner.h"
#include "support/ScriptedNotifier.h"
#include "support/TraceLines.h"

namespace session_config_test {

using namespace live;

namespace {

using Flags = TSessionConfig::LeadFlags;
// Object name prefixes of the three check box columns, indexed by panel: 0 is the cleared leads, 1
// and 2 are the leads shown on monitors 1 and 2. The panel numbers in the tests rely on this
// order.
constexpr const char* kPrefixes[] = {"ch_", "v1_", "v2_"};

// Builds a flag set from lead indices: leads({0, 2}) turns on leads 0 and 2 and leaves the others
// off. The indices are used as they come, so they must lie between 0 and 12.
Flags leads(std::initializer_list<int> on)
{
    // The empty braces turn every flag off. The loop only ever sets true, so without them the
    // unlisted leads would hold no defined value.
    Flags flags{};
    for (int lead : on)
        flags[lead] = true;
    return flags;
}

// Lead 12 is CM5, which a window opened without it does not offer. The other twelve leads are on
// in either case.
Flags allLeads(bool withCM5)
{
    Flags flags;
    flags.fill(true);
    flags[12] = withCM5;
    return flags;
}

// The three flag sets follow the order of the dialog's panels 0, 1 and 2. Nothing here keeps a
// second template from being selected as well, which the preselection test uses.
Ergo::AcqTemplateData acqTemplate(std::string name, Flags cleared, Flags first, Flags second, bool useMonitor2,
                                  bool selected = false)
{
    Ergo::AcqTemplateData t;
    t.name = std::move(name);
    t.ClearLead = cleared;
    t.ShowLead_1 = first;
    t.ShowLead_2 = second;
    t.UseMonitor2 = useMonitor2;
    t.selected = selected;
    return t;
}

// Opens the window on known settings, drives the dialog through its child widgets, and then reads
// the outcome from the monitors and the manager instead of the dialog. The helpers find widgets by
// object name, so renaming one in the dialog breaks these tests.
class SessionConfigTest : public SessionWindowFixture {
protected:
    // Starts again from first-run settings each time, so a test can call it once per case without
    // carrying over the leads or templates of the case before.
    void openWith(bool cm5, std::vector<Ergo::AcqTemplateData> templates = {})
    {
        // The old window goes first, before the settings and the template table under it are
        // replaced.
        window = nullptr;
        startFromFirstRun();
        // The flag and the templates have to be stored before open(): the tests read the CM5 boxes
        // and the template menu of the new window without any later refresh.
        database->writeConfigFlag("show/CM5", cm5);
        database->getAcqTemplateTable() = std::move(templates);
        open();
    }

    // Opens the dialog through tb3C and hands it to answer; true when it came.
    bool configure(const std::function<void(TSessionConfig&)>& answer)
    {
        // The runner must exist before the click. The dialog is modal, so the click returns only
        // after it has closed, and the answer has to run in between.
        ModalRunner<TSessionConfig> runner(answer);
        tool("tb3C")->click();
        return runner.answered();
    }

    // Joins the prefix and the lead's name into the object name. A panel outside 0 to 2 or a lead
    // outside 0 to 12 reads past the tables, and callers use the result without a null check.
    static QCheckBox* box(TSessionConfig& dialog, int panel, int lead)
    {
        return dialog.findChild<QCheckBox*>(QString(kPrefixes[panel]) + kStudyLeadNames[lead]);
    }

    // Reads the check marks alone, whether or not a box is enabled. A lead disabled because it is
    // cleared therefore still counts as checked in its monitor column.
    static Flags checked(TSessionConfig& dialog, int panel)
    {
        Flags flags{};
        for (int lead = 0; lead < 13; ++lead)
            flags[lead] = box(dialog, panel, lead)->isChecked();
        return flags;
    }

    // Finds push buttons only; sbTwoPanels is a tool button and is looked up separately. Button1
    // applies the choices and btCancel drops them.
    static void press(TSessionConfig& dialog, const char* name)
    {
        QTest::mouseClick(dialog.findChild<QPushButton*>(name), Qt::LeftButton);
    }

    // Asks the monitor itself, numbered 1 or 2, so it tells what was applied and not what the
    // dialog had checked. It also answers for a hidden monitor.
    Flags shown(int which) const
    {
        Flags flags{};
        for (int lead = 0; lead < 13; ++lead)
            flags[lead] = monitor(which)->getVisibleChannel(lead);
        return flags;
    }

    Flags cleared() const { return window->getManager()->getClearLeads(); }
};

TEST_F(SessionConfigTest, TheDialogShowsTheWindowsStateAndTheTemplateChosenLast)
{
    // Templates 0 and 1 are both marked selected, to see which one wins. The accented,
    // 200-character and empty names must all come through as list entries.
    openWith(false, {acqTemplate("Completo", {}, allLeads(false), allLeads(false), true, true),
                     acqTemplate("Esfuerzo con ñandú y acentuación", {}, {}, {}, false, true),
                     acqTemplate(std::string(200, 'x'), {}, {}, {}, false), acqTemplate("", {}, {}, {}, false)});
    // These changes are made after opening and match no template. The preselected one has no leads
    // at all, so the boxes can only agree with them if the dialog reads the live window.
    window->getManager()->setClearLead(4, true);
    monitor(1)->setVisibleChannel(0, false);
    monitor(2)->setVisibleChannel(9, false);
    TraceLines trace;
    const bool came = configure([&](TSessionConfig& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Configuración de pantalla");
        EXPECT_EQ(checked(dialog, 0), leads({4}));
        Flags first = allLeads(false), second = allLeads(false);
        first[0] = false;
        second[9] = false;
        EXPECT_EQ(checked(dialog, 1), first);
        EXPECT_EQ(checked(dialog, 2), second);
        // The cleared lead's monitor boxes are off limits.
        EXPECT_FALSE(box(dialog, 1, 4)->isEnabled());
        EXPECT_FALSE(box(dialog, 2, 4)->isEnabled());
        EXPECT_TRUE(box(dialog, 1, 5)->isEnabled());
        for (int panel = 0; panel < 3; ++panel)
            EXPECT_TRUE(box(dialog, panel, 12)->isHidden()) << "CM5 is not offered";
        // The preselected template has the second monitor off, so a checked button shows that
        // preselection does not load the template into the dialog.
        EXPECT_TRUE(dialog.findChild<QToolButton*>("sbTwoPanels")->isChecked());
        auto* templates = dialog.findChild<QComboBox*>("cbTemplates");
        ASSERT_EQ(templates->count(), 4);
        EXPECT_EQ(templates->itemText(1), "Esfuerzo con ñandú y acentuación");
        EXPECT_EQ(templates->itemText(2).size(), 200);
        EXPECT_EQ(templates->currentIndex(), 1) << "the last selected template wins";
        for (const char* hidden : {"btOk", "btNew", "Button2"})
            EXPECT_TRUE(dialog.findChild<QPushButton*>(hidden)->isHidden()) << hidden;
        EXPECT_FALSE(dialog.findChild<QPushButton*>("btOk")->isEnabled());
        EXPECT_FALSE(dialog.findChild<QPushButton*>("Button2")->isEnabled());
    });
    EXPECT_TRUE(came);
    EXPECT_TRUE(trace.has("Click fSession.tb3CClick"));
    EXPECT_EQ(window->findChild<TSessionConfig*>(), nullptr) << "the dialog is deleted after it closes";
}

TEST_F(SessionConfigTest, AppliedChoicesReachTheMonitorsAndTheManager)
{
    // One edit made in the open dialog, and the state expected once Button1 has applied it: the
    // manager's cleared leads, each monitor's leads, and whether monitor 2 is in view.
    struct Case {
        const char* what;
        std::function<void(TSessionConfig&)> edit;
        Flags cleared, first, second;
        bool twoMonitors;
    };
    const Flags all = allLeads(true);
    // Index 7 is V2. It is taken out of the expected leads of both monitors, since clearing a lead
    // masks it on each of them.
    Flags withoutV2 = all;
    withoutV2[7] = false;
    const Case cases[] = {
        {"a cleared V2 is hidden on both monitors though its column boxes stay checked",
         [](TSessionConfig& d) {
             box(d, 0, 7)->click();
             EXPECT_FALSE(box(d, 1, 7)->isEnabled());
             EXPECT_FALSE(box(d, 2, 7)->isEnabled());
             EXPECT_TRUE(box(d, 1, 7)->isChecked());
             EXPECT_TRUE(box(d, 2, 7)->isChecked());
         },
         leads({7}), withoutV2, withoutV2, true},
        {"without the second monitor",
         [](TSessionConfig& d) {
             // Switching off the second monitor disables its column but keeps its check marks.
             // They are still applied, so monitor 2 is expected to hold every lead while hidden.
             d.findChild<QToolButton*>("sbTwoPanels")->click();
             EXPECT_FALSE(box(d, 2, 0)->isEnabled());
             EXPECT_TRUE(box(d, 1, 0)->isEnabled());
         },
         {},
         all,
         all,
         false},
        {"a lead taken off each column",
         [](TSessionConfig& d) {
             // Lead 0 leaves column 1 with 1 to 12, and lead 12 leaves column 2 with 0 to 11.
             // Different leads show that the columns are not mixed up.
             box(d, 1, 0)->click();
             box(d, 2, 12)->click();
         },
         {},
         leads({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
         leads({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openWith(true);
        EXPECT_TRUE(configure([&](TSessionConfig& dialog) {
            c.edit(dialog);
            press(dialog, "Button1");
        }));
        EXPECT_EQ(cleared(), c.cleared);
        EXPECT_EQ(shown(1), c.first);
        EXPECT_EQ(shown(2), c.second);
        EXPECT_EQ(monitor(2)->isHidden(), !c.twoMonitors);
        const int width = child<QWidget>("panelMonitor")->width();
        // Two monitors share the panel less 8 pixels, and one alone gets it less 4. A panel 600
        // wide gives 296 each, or 596 for the single one.
        EXPECT_EQ(monitor(1)->width(), c.twoMonitors ? (width - 8) / 2 : width - 4);
    }
}

// Monitors left without a lead would hide the patient's ECG: the choice is refused, the dialog stays open.
TEST_F(SessionConfigTest, AChoiceThatLeavesNoLeadOnAnyMonitorIsRefusedWithItsReason)
{
    struct Case {
        const char* what;
        std::function<void(TSessionConfig&)> edit;
        bool refused;
    };
    // Uses setChecked instead of click, because a click would toggle and so check any box that was
    // already empty, such as CM5 here.
    const auto none = [](TSessionConfig& d, int panel) {
        for (int lead = 0; lead < 13; ++lead)
            box(d, panel, lead)->setChecked(false);
    };
    const Case cases[] = {
        {"no lead in either column",
         [&](TSessionConfig& d) {
             none(d, 1);
             none(d, 2);
         },
         true},
        {"the second column's leads without the second monitor",
         [&](TSessionConfig& d) {
             none(d, 1);
             // The second column still has its leads checked at this point, but its monitor is
             // off, so they do not count and nothing would be visible.
             d.findChild<QToolButton*>("sbTwoPanels")->click();
         },
         true},
        {"the only shown lead cleared",
         [&](TSessionConfig& d) {
             none(d, 1);
             none(d, 2);
             box(d, 1, 4)->setChecked(true);
             // Lead 4 is the only one checked in a monitor column. Clearing it masks it there, so
             // no lead is left although its box stays checked.
             box(d, 0, 4)->click();
         },
         true},
        {"one lead on the second monitor",
         [&](TSessionConfig& d) {
             none(d, 1);
             none(d, 2);
             // A single lead on either monitor is enough. Monitor 1 may stay empty as long as
             // monitor 2 is in use.
             box(d, 2, 9)->setChecked(true);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openWith(false);
        const Flags first = shown(1), second = shown(2);
        ScriptedNotifier boxes;
        if (c.refused)
            boxes.expect(ExpectedBox("Elija al menos una derivación que mostrar en un visor.", MessageButtons::Ok,
                                     MessageAnswer::Ok, "Atención"));
        bool stayedOpen = false;
        EXPECT_TRUE(configure([&](TSessionConfig& dialog) {
            c.edit(dialog);
            press(dialog, "Button1");
            // Visibility is read right after Button1, while the answer still runs. A refused
            // dialog has to be cancelled here, otherwise its modal loop would go on and
            // configure() would not return.
            stayedOpen = dialog.isVisible();
            if (stayedOpen) press(dialog, "btCancel");
        }));
        EXPECT_EQ(stayedOpen, c.refused);
        if (c.refused) {
            // Compared with the state saved before the dialog opened, so a choice that was partly
            // applied before the refusal would show up.
            EXPECT_EQ(shown(1), first);
            EXPECT_EQ(shown(2), second);
            EXPECT_EQ(cleared(), Flags{});
        } else {
            EXPECT_EQ(shown(2), leads({9}));
        }
    }
}

TEST_F(SessionConfigTest, CancelAppliesNothing)
{
    openWith(false);
    const Flags first = shown(1), second = shown(2);
    EXPECT_TRUE(configure([](TSessionConfig& dialog) {
        // One change of each kind is made before cancelling: a cleared lead, a lead taken off a
        // column and the second monitor switched off.
        box(dialog, 0, 3)->click();
        box(dialog, 1, 0)->click();
        dialog.findChild<QToolButton*>("sbTwoPanels")->click();
        press(dialog, "btCancel");
    }));
    EXPECT_EQ(cleared(), Flags{});
    EXPECT_EQ(shown(1), first);
    EXPECT_EQ(shown(2), second);
    EXPECT_FALSE(monitor(2)->isHidden());
}

TEST_F(SessionConfigTest, EachShortcutChecksItsLeadsOnItsOwnPanelOnly)
{
    // A menu position and the leads it checks, with CM5 left out. The expected value of lead 12 is
    // worked out in the loop, as it depends on how the window was opened.
    struct Case {
        int item;
        Flags withoutCM5;
    };
    const Case cases[] = {
        {0, allLeads(false)},
        {1, leads({0, 1, 2, 3, 4, 5})},
        {2, leads({0, 1, 2})},
        {3, leads({3, 4, 5})},
        {4, leads({6, 7, 8, 9, 10, 11})},
        {5, leads({6, 7, 8})},
        {6, leads({9, 10, 11})},
        {7, {}},
    };
    for (const bool cm5 : {false, true}) {
        openWith(cm5);
        EXPECT_TRUE(configure([&](TSessionConfig& dialog) {
            for (int panel = 0; panel < 3; ++panel) {
                auto* menu = dialog.findChild<QMenu*>(QString("PopupMenu%1").arg(panel + 1));
                ASSERT_NE(menu, nullptr);
                ASSERT_EQ(menu->actions().size(), 8);
                for (const Case& c : cases) {
                    SCOPED_TRACE(testing::Message() << (cm5 ? "with CM5" : "without CM5") << ", panel " << panel << ", "
                                                    << menu->actions()[c.item]->text().toStdString());
                    // Every other panel keeps what it held: fill them differently first.
                    for (int other = 0; other < 3; ++other)
                        for (int lead = 0; lead < 13; ++lead)
                            box(dialog, other, lead)->setChecked(other != panel && lead % 2 == 0);
                    // Taken after the fill and before the trigger, so any difference later comes
                    // from the shortcut alone.
                    const Flags before[] = {checked(dialog, 0), checked(dialog, 1), checked(dialog, 2)};
                    // trigger() runs the action without opening the menu, so the signal that a
                    // real opening sends is emitted by hand first.
                    emit menu->aboutToShow();
                    menu->actions()[c.item]->trigger();
                    Flags expected = c.withoutCM5;
                    // Only item 0 takes in CM5, and only when the window offers it. The partial
                    // groups and the empty item leave it off in both passes.
                    expected[12] = c.item == 0 && cm5;
                    EXPECT_EQ(checked(dialog, panel), expected);
                    for (int other = 0; other < 3; ++other) {
                        if (other == panel) continue;
                        EXPECT_EQ(checked(dialog, other), before[other]) << "panel " << other;
                    }
                }
            }
            press(dialog, "btCancel");
        }));
        window = nullptr;
    }
}

TEST_F(SessionConfigTest, ATemplateChosenInTheDialogFillsTheBoxesToApply)
{
    openWith(true, {acqTemplate("Completo", {}, allLeads(true), allLeads(true), true),
                    acqTemplate("Tres", leads({0}), leads({0, 1, 2}), leads({6, 7}), false)});
    EXPECT_TRUE(configure([](TSessionConfig& dialog) {
        auto* templates = dialog.findChild<QComboBox*>("cbTemplates");
        EXPECT_EQ(templates->currentIndex(), -1) << "no template is selected";
        templates->setCurrentIndex(1);
        // In Qt, setCurrentIndex does not emit activated, which stands for a user's choice.
        // Without this line the template would be current in the list but its leads would not be
        // loaded.
        emit templates->activated(1);
        EXPECT_EQ(checked(dialog, 0), leads({0}));
        EXPECT_EQ(checked(dialog, 1), leads({0, 1, 2}));
        EXPECT_EQ(checked(dialog, 2), leads({6, 7}));
        EXPECT_FALSE(dialog.findChild<QToolButton*>("sbTwoPanels")->isChecked());
        EXPECT_FALSE(box(dialog, 1, 0)->isEnabled());
        press(dialog, "Button1");
    }));
    // Column 1 held leads 0, 1 and 2 with lead 0 cleared, so only 1 and 2 reach monitor 1. Column
    // 2 has no cleared lead and arrives whole.
    EXPECT_EQ(cleared(), leads({0}));
    EXPECT_EQ(shown(1), leads({1, 2})) << "the dialog masks the cleared lead";
    EXPECT_EQ(shown(2), leads({6, 7}));
    EXPECT_TRUE(monitor(2)->isHidden());
    EXPECT_FALSE(database->getAcqTemplateTable()[1].selected) << "the dialog only applies";
}

TEST_F(SessionConfigTest, ATemplateFromTheMenuAppliesAsItStandsAndIsPreselectedNextTime)
{
    // "Plano" clears lead 3 and also shows it on both monitors. The dialog would mask that lead,
    // so this template tells the menu's path from the dialog's.
    openWith(false, {acqTemplate("Completo", {}, allLeads(false), allLeads(false), true, true),
                     acqTemplate("Plano", leads({3}), leads({3, 4}), leads({3}), true),
                     acqTemplate("Uno", {}, leads({1}), {}, false)});
    auto* menu = child<QMenu>("ppTemplates");
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[1]->text(), "Plano");
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    EXPECT_FALSE(menu->actions()[1]->isChecked());

    menu->actions()[1]->trigger();
    // The menu's check mark and the stored flag move together. "Completo" was selected at the
    // start and must lose both, leaving exactly one template selected.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(menu->actions()[i]->isChecked(), i == 1) << i;
        EXPECT_EQ(database->getAcqTemplateTable()[i].selected, i == 1) << i;
    }
    // A cleared lead the template shows stays shown, as a flat line.
    EXPECT_EQ(cleared(), leads({3}));
    EXPECT_EQ(shown(1), leads({3, 4}));
    EXPECT_EQ(shown(2), leads({3}));
    EXPECT_FALSE(monitor(2)->isHidden());
    EXPECT_TRUE(configure(
        [](TSessionConfig& dialog) { EXPECT_EQ(dialog.findChild<QComboBox*>("cbTemplates")->currentIndex(), 1); }));

    // "Uno" has no cleared leads and no second monitor, so it must undo what "Plano" set: lead 3
    // is no longer cleared and monitor 1 takes the full width.
    menu->actions()[2]->trigger();
    EXPECT_TRUE(monitor(2)->isHidden());
    EXPECT_EQ(monitor(1)->width(), child<QWidget>("panelMonitor")->width() - 4);
    EXPECT_EQ(cleared(), Flags{});
    EXPECT_EQ(shown(1), leads({1}));
}

TEST_F(SessionConfigTest, AnEmptyTemplateTableLeavesTheListAndTheMenuEmpty)
{
    openWith(false);
    EXPECT_TRUE(child<QMenu>("ppTemplates")->actions().isEmpty());
    EXPECT_TRUE(configure([](TSessionConfig& dialog) {
        EXPECT_EQ(dialog.findChild<QComboBox*>("cbTemplates")->count(), 0);
        // Applying without any edit must leave the first-run leads as they were, even with no
        // template to start from.
        press(dialog, "Button1");
    }));
    EXPECT_EQ(shown(1), allLeads(false));
}

}  // namespace

}  // namespace session_config_test
