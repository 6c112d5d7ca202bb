// Message boxes as windows on a screen (CTest runs these under xvfb-run, and once more under a
// window manager): however busy the desktop, every box's window on the screen has the size the
// box was laid out at, its buttons lie inside it, and a click of the system's pointer on a
// button answers the box as that button. A box shown over a window the moment that window is
// made (as a program shows a box at its start) stands over that window once both show.
//
// LMT_BOX_ROUNDS (3 by default) shows every box that many times, to look for a rare fault on a
// loaded machine.

#include "support/BusyDesktop.h"
#include "support/EditorRig.h"
#include "support/LateWindowManager.h"
#include "support/SimulatedHidSession.h"
#include "support/TemporaryHome.h"
#include "support/TolerateXErrors.h"
#include "widgets/NativeWindowState.h"
#include "tools/host/X11TestScreen.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

using namespace lmt::test;

namespace
{
    struct BoxCase
    {
        const char* what;
        std::vector<const char*> buttons;
        const char* message;
        bool overEditor;
    };

    const BoxCase boxCases[] = {
        { "One button over the editor", { "OK" }, "The settings file is left as it was.", true },
        { "One button over no editor", { "OK" }, "The settings file is left as it was.", false },
        { "Two buttons", { "YES", "NO" }, "Overwrite the file that is there?", true },
        { "Three buttons", { "SAVE", "DISCARD", "CANCEL" }, "The preset has changed.", true },
        { "A long message",
          { "OK" },
          "What changed since the settings were last saved, the plug-in's state included, is lost when the "
          "program ends unless the file can be written by then. The file is tried again at every change, "
          "and the box comes again once a write has succeeded in between.",
          true },
    };

    int rounds()
    {
        const auto wanted = juce::SystemStats::getEnvironmentVariable ("LMT_BOX_ROUNDS", "3").getIntValue();
        return wanted > 0 ? wanted : 3;
    }

    // What the box answers for each of its buttons: a lone one 0; of several, the last 0 and
    // each other one its place counted from 1.
    int answerOf (size_t index, size_t numButtons)
    {
        return index + 1 == numButtons ? 0 : (int) index + 1;
    }

    juce::TextButton* findButton (juce::Component& box, const juce::String& text)
    {
        for (auto* child : box.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
                return button;

        return nullptr;
    }

    int numModal()      { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }

    // The window of that name where the screen shows it (x, y, width, height), once it has kept
    // still a moment, has the size asked for it (when one is given; a window manager's frame
    // aside) and nothing that would still change it is outstanding; nothing when that does not
    // come within a minute. A window just made stands small in the screen's corner until it is
    // placed, and on a busy desktop it may stand there still for more than that moment.
    std::optional<std::vector<int>> windowOnceStill (X11TestScreen& screen, const std::string& name,
                                                     const LateWindowManager* manager,
                                                     std::optional<juce::Point<int>> askedSize = std::nullopt)
    {
        const auto hasAskedSize = [&] (const std::vector<int>& place)
        {
            return ! askedSize.has_value()
                || (std::abs (place[2] - askedSize->x) <= 40 && std::abs (place[3] - askedSize->y) <= 40);
        };

        std::vector<int> last;
        auto stillSince = juce::Time::getMillisecondCounter();

        const bool still = pumpUntil ([&]
        {
            const auto found = screen.findWindowsNamed (name);
            const auto now = found.size() == 1 ? found.front() : std::vector<int>();

            if (now != last)
            {
                last = now;
                stillSince = juce::Time::getMillisecondCounter();
            }

            return ! last.empty() && hasAskedSize (last) && (manager == nullptr || manager->isDone())
                && juce::Time::getMillisecondCounter() - stillSince >= 700;
        });

        if (! still)
        {
            auto seen = juce::String ("none");

            if (! last.empty())
                seen = juce::String (last[0]) + " " + juce::String (last[1]) + " " + juce::String (last[2]) + " " + juce::String (last[3]);

            ADD_FAILURE() << "the window \"" << name << "\" last stood at " << seen
                          << (askedSize.has_value() ? ", asked " + juce::String (askedSize->x) + "x" + juce::String (askedSize->y) : juce::String());
        }

        return still ? std::optional<std::vector<int>> (last) : std::nullopt;
    }

    struct MessageBoxUnderDisplay : ::testing::Test
    {
        void SetUp() override
        {
            if (! haveDisplay())
                GTEST_SKIP() << "no display";

            screen = X11TestScreen::open();

            if (screen == nullptr)
                GTEST_SKIP() << "no XTest";

            // The pointer away from every window these tests show.
            const auto area = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
            screen->moveTo (area.getRight() - 1, area.getBottom() - 1);

            rig = std::make_unique<EditorRig>();
            rig->editor->addToDesktop (0);
            rig->editor->setVisible (true);
            pumpMessages (100);
        }

        void TearDown() override
        {
            // A box left open by a check that failed.
            while (numModal() > 0)
                juce::ModalComponentManager::getInstance()->getModalComponent (0)->exitModalState (-1);

            pumpMessages (50);
            rig.reset();
            pumpMessages (50);
        }

        // Every box of the table, each as many times as asked: shown as the program shows its
        // boxes, while the desktop is as busy as the busy function makes it; its window checked
        // on the screen, then answered with a click of the system's pointer on one of its
        // buttons, a different one each round.
        void showEveryBox (int numRounds, const std::function<std::unique_ptr<BusyDesktop>()>& busy, const LateWindowManager* manager)
        {
            for (const auto& c : boxCases)
            {
                for (int round = 0; round < numRounds; ++round)
                {
                    const auto title = juce::String (c.what) + " (" + juce::String (round + 1) + ")";
                    SCOPED_TRACE (title);
                    const auto chosen = (size_t) round % c.buttons.size();

                    auto options = juce::MessageBoxOptions().withIconType (juce::MessageBoxIconType::WarningIcon)
                                                            .withTitle (title)
                                                            .withMessage (c.message);

                    for (auto* text : c.buttons)
                        options = options.withButton (text);

                    if (c.overEditor)
                        options = options.withAssociatedComponent (rig->editor.get());

                    auto answer = std::make_shared<std::optional<int>>();
                    std::optional<std::vector<int>> window;
                    juce::Component::SafePointer<juce::Component> box;

                    {
                        const auto desktopBusy = busy();
                        juce::AlertWindow::showAsync (options, [answer] (int result) { *answer = result; });
                        box = numModal() > 0 ? juce::ModalComponentManager::getInstance()->getModalComponent (0) : nullptr;
                        ASSERT_NE (box, nullptr);
                        window = windowOnceStill (*screen, title.toStdString(), manager);
                    }

                    // Once the other windows are gone: the box's as it stands then.
                    if (window)
                        window = windowOnceStill (*screen, title.toStdString(), manager);

                    ASSERT_TRUE (window.has_value()) << "the box's window shows and keeps still";
                    ASSERT_NE (box, nullptr);
                    const int x = (*window)[0], y = (*window)[1], width = (*window)[2], height = (*window)[3];

                    EXPECT_EQ (juce::Point<int> (width, height), juce::Point<int> (box->getWidth(), box->getHeight()))
                        << "the system's window has the box's size";

                    for (auto* text : c.buttons)
                    {
                        auto* button = findButton (*box, text);
                        ASSERT_NE (button, nullptr);
                        EXPECT_TRUE (juce::Rectangle<int> (width, height).reduced (10).contains (button->getBoundsInParent()))
                            << text << " lies inside the window, clear of its edges: " << button->getBoundsInParent().toString()
                            << " in " << width << " x " << height;
                    }

                    // Clicked again while the box stays, as a user does: a manager busy with other
                    // windows now and then takes a press before a window just shown is ready for it.
                    auto* button = findButton (*box, c.buttons[chosen]);
                    const auto at = juce::Point<int> (x, y) + button->getBoundsInParent().getCentre();

                    for (int attempt = 0; attempt < 3 && ! answer->has_value(); ++attempt)
                    {
                        screen->moveTo (at.x, at.y);
                        pumpMessages (50);
                        screen->pressLeft();
                        pumpMessages (30);
                        screen->releaseLeft();
                        pumpUntil ([&] { return answer->has_value(); }, 3000);
                    }

                    EXPECT_TRUE (answer->has_value()) << "a click on " << c.buttons[chosen] << " answers the box";
                    EXPECT_EQ (answer->value_or (-1), answerOf (chosen, c.buttons.size()));

                    const auto corner = juce::Desktop::getInstance().getDisplays().getTotalBounds (true).getBottomRight() - juce::Point<int> (1, 1);
                    screen->moveTo (corner.x, corner.y);

                    if (box != nullptr && box->isCurrentlyModal())
                        box->exitModalState (-1);

                    ASSERT_TRUE (pumpUntil ([] { return numModal() == 0; }, 60000));
                    pumpMessages (20);
                }
            }
        }

        TemporaryHome home;
        SimulatedHidSession session;
        std::unique_ptr<X11TestScreen> screen;
        std::unique_ptr<EditorRig> rig;
    };
}

// On the display as it is; where a window manager runs, other programs' windows come and go
// while each box shows, and the manager answers the box's requests late.
TEST_F (MessageBoxUnderDisplay, EveryBoxShowsItsButtonsInsideItsWindowAndAClickOnOneAnswersIt)
{
    const bool managed = displayHasWindowManager();

    showEveryBox (rounds(), [managed] { return managed ? std::make_unique<BusyDesktop>() : nullptr; }, nullptr);
}

// Where no window manager runs, one that answers late, as a busy one does: it carries out the
// box's first request only after the box has kept still a few seconds (the framework lets go of
// a window's image then, and sends the window's size again with its next paint), and each one
// after that a moment after the one before, so that the program hears of each earlier size
// after it has asked for its later ones. One round each (LMT_BOX_ROUNDS asks for more).
TEST_F (MessageBoxUnderDisplay, UnderAWindowManagerThatAnswersLateEveryBoxStillShowsItsButtons)
{
    if (displayHasWindowManager())
        GTEST_SKIP() << "a window manager runs";

    LateWindowManager manager (3500, 150);
    ASSERT_TRUE (manager.isRunning());

    const auto asked = juce::SystemStats::getEnvironmentVariable ("LMT_BOX_ROUNDS", {}).getIntValue();
    showEveryBox (asked > 0 ? asked : 1, [] { return nullptr; }, &manager);
}

// A program's first window, and a box over it shown the moment the window is made, before a
// busy window manager has placed or shown either: once both show, the box stands over the
// window. Where a window manager runs, other programs' windows come and go meanwhile; where
// none does, one that answers late takes its part (one round: it is late every time; more where
// LMT_BOX_ROUNDS asks).
TEST_F (MessageBoxUnderDisplay, ABoxShownAsItsWindowIsMadeStandsOverThatWindow)
{
    const bool managed = displayHasWindowManager();
    std::unique_ptr<LateWindowManager> late;

    if (! managed)
    {
        late = std::make_unique<LateWindowManager> (1500, 100);
        ASSERT_TRUE (late->isRunning());
    }

    const auto area = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);

    // Away from the screen's corner, where a window stands that was made but not yet placed.
    const struct { const char* what; juce::Rectangle<int> bounds; } windowCases[] = {
        { "A window in the middle", juce::Rectangle<int> (700, 460).withCentre (area.getCentre()) },
        { "A window towards the bottom right", juce::Rectangle<int> (area.getRight() - 760, area.getBottom() - 520, 700, 460) },
    };

    const auto asked = juce::SystemStats::getEnvironmentVariable ("LMT_BOX_ROUNDS", {}).getIntValue();
    const auto numRounds = managed ? rounds() : (asked > 0 ? asked : 1);

    for (int round = 0; round < numRounds; ++round)
    {
        for (const auto& c : windowCases)
        {
            const auto name = juce::String (c.what) + " (" + juce::String (round + 1) + ")";
            const auto title = "A box over it (" + juce::String (round + 1) + ")";
            SCOPED_TRACE (name);

            std::optional<std::vector<int>> windowPlace, boxPlace;
            auto answer = std::make_shared<std::optional<int>>();

            {
                const auto desktopBusy = managed ? std::make_unique<BusyDesktop>() : nullptr;

                // Made on the screen once its place is set, as a host makes its windows: one the
                // framework puts on the screen at no size and then moves and sizes is placed by a
                // busy window manager late, and the framework, reading its place back meanwhile,
                // can leave it in the screen's corner for good.
                juce::DocumentWindow window (name, juce::Colours::darkgrey, juce::DocumentWindow::closeButton, false);
                window.setUsingNativeTitleBar (true);
                window.setBounds (c.bounds);
                window.addToDesktop();
                window.setVisible (true);

                juce::AlertWindow::showAsync (juce::MessageBoxOptions().withIconType (juce::MessageBoxIconType::WarningIcon)
                                                                       .withTitle (title)
                                                                       .withMessage ("The settings file is left as it was.")
                                                                       .withButton ("OK")
                                                                       .withAssociatedComponent (&window),
                                              [answer] (int result) { *answer = result; });
                ASSERT_EQ (numModal(), 1);

                const juce::Point<int> askedSize { c.bounds.getWidth(), c.bounds.getHeight() };
                windowPlace = windowOnceStill (*screen, name.toStdString(), late.get(), askedSize);
                boxPlace = windowOnceStill (*screen, title.toStdString(), late.get());

                // Both again, once they have kept still together.
                if (windowPlace && boxPlace)
                {
                    windowPlace = windowOnceStill (*screen, name.toStdString(), late.get(), askedSize);
                    boxPlace = windowOnceStill (*screen, title.toStdString(), late.get());
                }

                juce::ModalComponentManager::getInstance()->getModalComponent (0)->exitModalState (0);
                ASSERT_TRUE (pumpUntil ([&] { return numModal() == 0 && answer->has_value(); }, 60000));
            }

            ASSERT_TRUE (windowPlace.has_value()) << "the window shows at the size asked and keeps still";
            ASSERT_TRUE (boxPlace.has_value()) << "the box shows and keeps still";
            EXPECT_EQ (answer->value_or (-1), 0);

            const juce::Rectangle<int> windowArea ((*windowPlace)[0], (*windowPlace)[1], (*windowPlace)[2], (*windowPlace)[3]);
            const juce::Rectangle<int> boxArea ((*boxPlace)[0], (*boxPlace)[1], (*boxPlace)[2], (*boxPlace)[3]);

            EXPECT_TRUE (windowArea.contains (boxArea))
                << "the box " << boxArea.toString() << " stands over its window " << windowArea.toString();

            // Centred on it, give or take a window manager's frame.
            const auto off = boxArea.getCentre() - windowArea.getCentre();
            EXPECT_LE (std::abs (off.x), 40) << "box " << boxArea.toString() << ", window " << windowArea.toString();
            EXPECT_LE (std::abs (off.y), 40) << "box " << boxArea.toString() << ", window " << windowArea.toString();

            pumpMessages (50);
        }
    }
}
