// The menu bar's popups, the preset warnings and the preset file dialogs as windows on a
// screen (CTest runs these under xvfb-run): they open, JUCE's own file dialog chooses and
// lists presets where no native one exists, and closing the editor with any of them open
// leaves no modal window, no open gesture and PopupMenuOpened false. The device selector is
// no window of its own but shows inside its editor, modal to nothing: with two instances'
// editors open, each one's selector and popups are its own.

#include "support/EditorRig.h"
#include "support/HardwareLinkRig.h"
#include "support/MouseEvents.h"
#include "support/SimulatedHidSession.h"
#include "support/TemporaryHome.h"
#include "support/TolerateXErrors.h"
#include "core/PresetFiles.h"
#include "core/constants/CommandIds.h"
#include "widgets/DeviceComponent.h"
#include "widgets/KorvalinderLookAndFeel.h"
#include "widgets/NativeWindowState.h"
#include "tools/host/X11TestScreen.h"
#include "panels/HeaderPanelView.h"
#include "panels/ChannelMode.h"

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

using namespace lmt::test;

namespace
{
    template <class Type>
    Type* findChild (juce::Component& root)
    {
        if (auto* found = dynamic_cast<Type*> (&root))
            return found;

        for (auto* child : root.getChildren())
            if (auto* found = findChild<Type> (*child))
                return found;

        return nullptr;
    }

    juce::TextButton* findButton (juce::Component& root, const juce::String& text)
    {
        if (auto* b = dynamic_cast<juce::TextButton*> (&root); b != nullptr && b->getButtonText() == text)
            return b;

        for (auto* child : root.getChildren())
            if (auto* found = findButton (*child, text))
                return found;

        return nullptr;
    }

    int numModal()      { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }

    // The pointer at the middle of a component, through its window, as the pointer gives it,
    // with the left button held or not: the framework delivers it to what lies there and to the
    // mouse listeners above it.
    void pointerThroughWindow (juce::Component& target, bool held)
    {
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto at = peer->globalToLocal (target.localPointToGlobal (target.getLocalBounds().toFloat().getCentre()));
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                held ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    // The pointer at a point of the screen, through the window of the component given.
    void pointerAtThroughWindow (juce::Component& window, juce::Point<int> screenPoint, bool held)
    {
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (screenPoint.toFloat()),
                                held ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    // A key typed into a window, where nothing inside it has the keyboard focus.
    void keyThroughWindow (juce::Component& window, int keyCode)
    {
        juce::Component::unfocusAllComponents();
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleKeyPress (juce::KeyPress (keyCode));
    }

    // Every press on a component of the process, as the component it reached.
    struct PressRecorder  : juce::MouseListener
    {
        PressRecorder()             { juce::Desktop::getInstance().addGlobalMouseListener (this); }
        ~PressRecorder() override   { juce::Desktop::getInstance().removeGlobalMouseListener (this); }

        void mouseDown (const juce::MouseEvent& e) override     { pressed = e.eventComponent; }

        /** The component pressed, for a failure's message. */
        juce::String describe() const
        {
            return pressed == nullptr ? juce::String ("nothing") : pressed->getName() + " (" + typeid (*pressed).name() + ")";
        }

        juce::Component* pressed = nullptr;
    };

    // Where a component stands on the screen, for a failure's message.
    juce::String placeOf (const juce::Component* component)
    {
        return component != nullptr ? component->getScreenBounds().toString() : juce::String ("gone");
    }

    // Every window of the process the framework has, front last, as the framework, its window
    // and the system have it, and whether each lies over a point of the screen: for a failure's
    // message.
    juce::String windowsAt (juce::Point<int> at)
    {
        juce::String list;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            auto* w = desktop.getComponent (i);
            auto* peer = w->getPeer();
            const auto windowBounds = peer != nullptr ? peer->getBounds() : juce::Rectangle<int>();
            const auto system = peer != nullptr ? NativeWindowState::windowScreenPosition (*w) : std::nullopt;

            list << "[" << i << "] " << typeid (*w).name() << (w->isVisible() ? "" : " (not visible)")
                 << " at " << w->getScreenBounds().toString() << ", its window " << windowBounds.toString()
                 << ", on the screen " << (system.has_value() ? system->toString() : juce::String ("nowhere"))
                 << (w->getScreenBounds().contains (at) || windowBounds.contains (at) ? " - over the point" : "") << "; ";
        }

        return list;
    }

    // Whether a window lies off every screen, as the framework, its window and the system have it.
    bool isOffTheScreens (juce::Component& window)
    {
        const auto screens = juce::Desktop::getInstance().getDisplays().getTotalBounds (false);
        auto* peer = window.getPeer();
        const auto system = NativeWindowState::windowScreenPosition (window);

        return peer != nullptr && system.has_value()
            && ! screens.intersects (window.getScreenBounds())
            && ! screens.intersects (peer->getBounds())
            && ! screens.intersects (window.getScreenBounds().withPosition (*system));
    }

    // Editors shown inside a window of the host's own: the framework keeps their places relative
    // to that window, never as the screen has them.
    std::vector<juce::Component::SafePointer<juce::Component>>& editorsInHostWindows()
    {
        static std::vector<juce::Component::SafePointer<juce::Component>> editors;
        return editors;
    }

    void showInHostWindow (juce::Component& editor, unsigned long hostWindow)
    {
        editorsInHostWindows().emplace_back (&editor);
        editor.addToDesktop (0, (void*) (juce::pointer_sized_uint) hostWindow);
    }

    // Where every window of the process that can be seen lies, as the framework has it and as
    // the screen has it.
    struct WindowPlace
    {
        const juce::Component* window;
        juce::Point<int> framework;
        std::optional<juce::Point<int>> screen;

        bool matches() const noexcept                           { return screen == framework; }
        bool operator== (const WindowPlace& other) const noexcept
        {
            return window == other.window && framework == other.framework && screen == other.screen;
        }
    };

    std::vector<WindowPlace> windowPlaces()
    {
        std::vector<WindowPlace> places;
        auto& desktop = juce::Desktop::getInstance();
        const auto& embedded = editorsInHostWindows();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            auto* window = desktop.getComponent (i);
            auto* peer = window->getPeer();

            if (peer == nullptr || ! window->isVisible() || ! NativeWindowState::isWindowViewable (*window)
                || std::find (embedded.begin(), embedded.end(), window) != embedded.end())
                continue;

            places.push_back ({ window, peer->localToGlobal (juce::Point<int>()), NativeWindowState::windowScreenPosition (*window) });
        }

        return places;
    }

    // Ticks of a timer of the tests' own, as often as a message box's own timer ticks: a box is
    // brought where it was laid out over a number of its ticks once its window shows, and the
    // framework runs both timers in turn. Made by the fixture, for its test.
    struct BoxTicks  : juce::Timer
    {
        BoxTicks()                      { startTimer (20); }
        ~BoxTicks() override            { stopTimer(); }
        void timerCallback() override   { ++ticks; }

        int ticks = 0;
        std::map<const juce::Component*, int> firstSeen;   // the tick each box was first seen shown at

        static inline BoxTicks* current = nullptr;
    };

    // Whether every box that shows has shown for more of the tests' ticks than a box is placed
    // over (EditorAlertWindow: 50 of its ticks), counted from when it was first seen shown.
    bool boxesPlaced (const std::vector<WindowPlace>& places)
    {
        auto* counter = BoxTicks::current;

        if (counter == nullptr)
            return true;

        bool placed = true;

        // A box that no longer shows is placed afresh when it shows again (and its address may
        // be another box's by then).
        for (auto it = counter->firstSeen.begin(); it != counter->firstSeen.end();)
        {
            const auto shows = std::any_of (places.begin(), places.end(), [&] (const auto& p) { return p.window == it->first; });
            it = shows ? std::next (it) : counter->firstSeen.erase (it);
        }

        for (const auto& p : places)
        {
            if (dynamic_cast<const juce::AlertWindow*> (p.window) == nullptr)
                continue;

            const auto seen = counter->firstSeen.emplace (p.window, counter->ticks).first->second;
            placed = placed && counter->ticks - seen >= 60;
        }

        return placed;
    }

    // A window manager places a window shown or moved, and the framework learns where only from
    // its answer: a press sent meanwhile is hit-tested against places the windows no longer have,
    // as if another window lay over its target; a box still on its way to where it was laid out
    // stands elsewhere, maybe over another editor. Waits until every window stands where the
    // framework has it, or (a window the manager keeps off the place asked for, as it keeps a
    // window partly off the screen in) stays where it stands a good while longer, every box has
    // been placed, and the windows given stand where the framework has them; a minute is a hang
    // bound (a busy window manager answers seconds late).
    bool waitForWindowsInPlace (std::initializer_list<const juce::Component*> mustMatch = {})
    {
        std::vector<WindowPlace> last;
        int heldFor = 0;

        return pumpUntil ([&]
        {
            const auto now = windowPlaces();
            heldFor = now == last ? heldFor + 1 : 0;
            last = now;

            const auto allMatch = std::all_of (now.begin(), now.end(), [] (const auto& p) { return p.matches(); });
            const auto givenMatch = std::all_of (mustMatch.begin(), mustMatch.end(), [&] (const juce::Component* c)
            {
                return std::any_of (now.begin(), now.end(), [c] (const auto& p) { return p.window == c && p.matches(); });
            });

            return boxesPlaced (now) && givenMatch && heldFor >= (allMatch ? 6 : 60);
        }, 60000);
    }

    // A press and release there, one right after the other, with nothing from the system
    // between them. The system's pointer stays elsewhere (off the windows, or off the screen
    // where an editor lies beyond its edge), and a button that looks at it again while held (the
    // framework does when the button's window gets the keyboard, as a window manager gives it
    // after a press on another window) finds the pointer gone from it and lets the press go. A
    // user's pointer is on the button it presses.
    void clickThroughWindow (juce::Component& target)
    {
        EXPECT_TRUE (waitForWindowsInPlace()) << "the windows stand where the framework has them";
        pointerThroughWindow (target, false);
        pointerThroughWindow (target, true);
        pointerThroughWindow (target, false);
        pumpMessages (50);
    }

    juce::Component* topModal()
    {
        return numModal() > 0 ? juce::ModalComponentManager::getInstance()->getModalComponent (0) : nullptr;
    }

    // A window of the host's own (another program's, not the framework's) with an editor inside
    // it, as a host embeds one; the host hides and shows the editor by unmapping and mapping its
    // window.
    struct HostWindow
    {
        explicit HostWindow (juce::Component& e) : screen (X11TestScreen::open()), editor (&e)
        {
            if (screen == nullptr)
                return;

            window = screen->createWindow (e.getWidth() + 40, e.getHeight() + 40);

            e.removeFromDesktop();
            e.setTopLeftPosition (20, 20);
            showInHostWindow (e, window);
            e.setVisible (true);
            pumpMessages (50);
        }

        ~HostWindow()
        {
            if (editor != nullptr)
                editor->removeFromDesktop();
        }

        bool editorViewable() const     { return editor != nullptr && NativeWindowState::isWindowViewable (*editor); }

        void setShown (bool shown)
        {
            if (screen != nullptr)
                screen->setMapped (window, shown);
        }

        void moveTo (int x, int y)
        {
            if (screen != nullptr)
                screen->moveWindow (window, x, y);
        }

        std::unique_ptr<X11TestScreen> screen;
        unsigned long window = 0;
        juce::Component::SafePointer<juce::Component> editor;
    };

    bool isMapped (const juce::Component::SafePointer<juce::Component>& box)
    {
        return box != nullptr && NativeWindowState::isWindowMapped (*box);
    }

    bool isViewable (const juce::Component::SafePointer<juce::Component>& box)
    {
        return box != nullptr && box->getPeer() != nullptr && NativeWindowState::isWindowViewable (*box);
    }

    // Clicks the button of an open box that gives this answer.
    void answer (const juce::Component::SafePointer<juce::Component>& box, const juce::String& text)
    {
        ASSERT_NE (box, nullptr);
        auto* button = findButton (*box, text);
        ASSERT_NE (button, nullptr);
        clickThroughWindow (*button);
    }

    // The same with the system's pointer, where the box's window really is on the screen, as a
    // user answers (a window manager restacking windows meanwhile moves no pointer of a test's
    // own off the button between the press and the release).
    void answerOnScreen (X11TestScreen& screen, const juce::Component::SafePointer<juce::Component>& box, const juce::String& text)
    {
        ASSERT_NE (box, nullptr);
        auto* button = findButton (*box, text);
        ASSERT_NE (button, nullptr);
        EXPECT_TRUE (waitForWindowsInPlace()) << "the windows stand where the framework has them";
        const auto windowAt = NativeWindowState::windowScreenPosition (*box);
        ASSERT_TRUE (windowAt.has_value());
        const auto at = *windowAt + box->getLocalPoint (button, button->getLocalBounds().getCentre());
        screen.moveTo (at.x, at.y);
        pumpMessages (50);
        screen.pressLeft();
        pumpMessages (20);
        screen.releaseLeft();
        pumpMessages (50);

        // Out of the way again, where no window lies: the checks that follow go through the
        // windows themselves.
        const auto corner = juce::Desktop::getInstance().getDisplays().getTotalBounds (false).getBottomRight() - juce::Point<int> (1, 1);
        screen.moveTo (corner.x, corner.y);
        pumpMessages (20);
    }

    // An X error handler of a host's: it hears of every error in the process that no handler set
    // over it kept (Xlib's calling convention: the connection, the error).
    struct HostHandler
    {
        static inline std::vector<void*> heard;   // the connection of each error

        static int handler (void* display, void*)
        {
            heard.push_back (display);
            return 0;
        }
    };

    struct MenuUnderDisplay : ::testing::Test
    {
        void SetUp() override
        {
            if (! haveDisplay())
                GTEST_SKIP() << "no display";

            // The system's pointer away from every window these tests show: a window mapped or
            // unmapped under it has the system send the framework a crossing event with no button
            // held, which would end a press a test holds through a window.
            if (auto screen = X11TestScreen::open())
            {
                const auto area = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
                screen->moveTo (area.getRight() - 1, area.getBottom() - 1);
            }

            ticks = std::make_unique<BoxTicks>();
            BoxTicks::current = ticks.get();
            rig = std::make_unique<EditorRig>();
            showEditor();
        }

        // A popup closes at once while none of the process's windows has the focus (the
        // user went to another application): the editor's window gets it, as a click would
        // give it.
        void showEditor()
        {
            rig->editor->addToDesktop (0);
            rig->editor->setVisible (true);
            pumpMessages (50);

            // Through the window manager where one runs: it gives the focus to the window it
            // activates, and may take it back from one that took it by itself.
            if (auto* peer = rig->editor->getPeer())
            {
                peer->toFront (true);
                peer->grabFocus();
            }

            pumpUntil ([] { return juce::Process::isForegroundProcess(); }, 1000);

            // A manager raises the window it activates by restacking its frame, and the
            // framework closes every popup menu at a change of a frame around one of its
            // windows, as when the user drags it: the restacks, late on a busy machine, must
            // not close the popup a test opens next. Done once the frame has kept still a
            // moment.
            waitForFrameToKeepStill();
        }

        /** Under a window manager: waits until it names the editor's window active and the
            frame around it has kept still a moment. */
        void waitForFrameToKeepStill()
        {
            if (auto* peer = rig->editor->getPeer(); peer != nullptr && NativeWindowState::isFramed (*rig->editor))
            {
                if (auto screen = X11TestScreen::open())
                {
                    const auto window = (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle();
                    screen->watchTopLevelOf (window);
                    pumpUntil ([&] { return screen->activeWindow() == window; }, 3000);
                    pumpUntil ([&] { return screen->millisecondsSinceWatchedChange() >= 500; }, 5000);
                }
            }
        }

        void TearDown() override
        {
            rig.reset();
            pumpMessages (50);
            BoxTicks::current = nullptr;
            ticks.reset();
        }

        /** A preset file that cannot be read, loaded from the menu: its warning shows over the
            editor. Returns the warning. */
        juce::AlertWindow* loadAnUnreadablePreset()
        {
            const auto broken = getPresetFolder().getChildFile ("Broken.kvrp");
            EXPECT_TRUE (broken.replaceWithText ("not a preset"));
            menu().refreshPresetList();

            EXPECT_FALSE (menu().loadPreset (broken.getFullPathName()));
            pumpMessages (50);
            return dynamic_cast<juce::AlertWindow*> (topModal());
        }

        /** Another instance's editor on screen, right of the first. */
        void showBeside (EditorRig& second)
        {
            second.editor->addToDesktop (0);
            second.editor->setTopLeftPosition (rig->editor->getRight() + 10, 0);
            second.editor->setVisible (true);
            pumpMessages (50);

            // A window manager may place a window it maps where it likes, a busy one now and
            // then over the first: moved once more where it is wanted, it goes there.
            const auto beside = [&] { auto* peer = second.editor->getPeer();
                                      return peer != nullptr && peer->getBounds().getX() > rig->editor->getRight(); };

            for (int tries = 0; tries < 3 && ! pumpUntil (beside, 1500); ++tries)
                second.editor->setTopLeftPosition (rig->editor->getRight() + 10, 0);
        }

        MainMenu& menu()    { return rig->editor->getMainMenu(); }

        /** Closes the editor and checks that nothing it opened is left behind. */
        void closeEditorAndExpectNothingLeft()
        {
            rig->editor.reset();
            pumpUntil ([] { return numModal() == 0; });
            pumpMessages (50);

            EXPECT_EQ (numModal(), 0);
            EXPECT_FALSE ((bool) rig->params.getNonAutomatableParam (POPUPMENUOPENED));

            for (int index = 0; index <= SNAPSHOT; ++index)
                EXPECT_FALSE (rig->params.isGestureOpen (index)) << index;

            EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
        }

        TemporaryHome home;
        SimulatedHidSession session;
        std::unique_ptr<BoxTicks> ticks;
        std::unique_ptr<EditorRig> rig;
    };
}

TEST_F (MenuUnderDisplay, EveryPopupOpensAndClosingTheEditorLeavesNoneOpen)
{
    session->addUnit (42);

    const std::function<void()> openers[] {
        [this] { menu().showSettingsMenu(); },
        [this] { menu().showPresetMenu(); },
        [this]
        {
            rig->params.setNonAutomatableParam (nullptr, CAN_PASTE, true);
            auto& paste = *menu().getMenuButton (KvMainMenu::pasteButtonIndex);
            const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
            paste.mouseDown (mouseEvent (paste, { 5.0f, 5.0f }, right));
            paste.mouseUp (mouseEvent (paste, { 5.0f, 5.0f }, right));
        },
        [this]
        {
            pumpUntil ([] { return ! LumentropeHidManager::getInstance()->getConnectionList().empty(); });
            menu().openDeviceSelector();
        },
    };

    // The first three are popup windows, modal as the framework makes them; the selector shows
    // inside the editor.
    const auto deviceSelector = std::size (openers) - 1;

    for (size_t i = 0; i < std::size (openers); ++i)
    {
        SCOPED_TRACE (i);

        if (rig->editor == nullptr)
        {
            rig->openEditor();
            showEditor();
        }

        // A snapshot arrow held down as well.
        auto& up = menu().getSnapshotUpButton();
        up.mouseDown (mouseEvent (up, { 5.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));

        openers[i]();
        pumpMessages (100);

        // The framework closes every popup menu when a frame around one of its windows
        // changes, as when the user drags it; a window manager on a busy machine may still
        // restack the editor's frame now and then. A user opens such a popup again, and so
        // does this, once the frame has kept still.
        const bool managed = NativeWindowState::isFramed (*rig->editor);

        for (int again = 0; managed && i != deviceSelector && numModal() == 0 && again < 3; ++again)
        {
            waitForFrameToKeepStill();
            openers[i]();
            pumpMessages (100);
        }

        if (i == deviceSelector)
            ASSERT_TRUE (menu().getDeviceSelector().isShowing()) << "the selector is on screen";
        else
            ASSERT_GT (numModal(), 0) << "the popup is on screen";

        closeEditorAndExpectNothingLeft();
    }
}

TEST_F (MenuUnderDisplay, TheSelectorOpensUnderTheUsbIconAndForgetsItsRowsWhenClosed)
{
    // Left detached on purpose, so that the instance does not ask for the selector itself
    // every second while two free units wait.
    rig->params.setNonAutomatableParam (nullptr, SHOULD_BE_CONNECTED, false);
    session->addUnit (42);
    session->addUnit (512);
    ASSERT_TRUE (pumpUntil ([] { return LumentropeHidManager::getInstance()->getConnectionList().size() == 2; }));

    for (bool stripShown : { false, true })
    {
        rig->params.setNonAutomatableParam (nullptr, SNAPSHOT_VISIBLE, stripShown);
        menu().openDeviceSelector();
        pumpMessages (100);
        EXPECT_EQ (menu().getDeviceMenuLook().rowCount, 2);

        // Its rows lie in the root view, right below the bar or the strip, at the USB icon.
        auto* row = dynamic_cast<DeviceComponent*> (findChild<DeviceComponent> (rig->editor->getView()));
        ASSERT_NE (row, nullptr);
        const auto rowArea = row->getScreenBounds();
        const auto usb = menu().getUsbButton().getScreenBounds();
        const auto viewTop = rig->editor->getView().getScreenBounds().getY();
        EXPECT_NEAR (rowArea.getY(), juce::jmax (usb.getBottom(), viewTop), 3) << stripShown;
        EXPECT_GT (rowArea.getRight(), usb.getX()) << stripShown;
        EXPECT_LE (rowArea.getRight(), rig->editor->getScreenBounds().getRight());

        // A click elsewhere in the editor closes it.
        clickThroughWindow (menu().getSnapshotNumberButton());
        EXPECT_TRUE (pumpUntil ([this] { return menu().getDeviceMenuLook().rowCount == 0; }, 60000));
        EXPECT_FALSE (menu().getDeviceSelector().isShowing());
        EXPECT_EQ (juce::PopupMenu::MenuItemIterator (*menu().getDeviceMenu()).next(), false);
    }
}

// The instance asks for its selector once a second while it cannot choose a unit: it must take
// nothing from the editor. It is modal to nothing, a press elsewhere in the editor closes it and
// still does what it was meant to, and a click on the USB icon while it shows opens a fresh one
// at once.
TEST_F (MenuUnderDisplay, TheSelectorTakesNoPressFromTheEditorAndTheUsbIconOpensAFreshOne)
{
    rig->params.setNonAutomatableParam (nullptr, SHOULD_BE_CONNECTED, false);
    session->addUnit (42);
    session->addUnit (512);
    ASSERT_TRUE (pumpUntil ([] { return LumentropeHidManager::getInstance()->getConnectionList().size() == 2; }));

    menu().openDeviceSelector();
    pumpMessages (50);
    ASSERT_TRUE (menu().getDeviceSelector().isShowing());
    EXPECT_EQ (numModal(), 0);

    // A press on "B" closes the selector and selects memory B.
    clickThroughWindow (menu().getBButton());
    EXPECT_FALSE (menu().getDeviceSelector().isShowing());
    EXPECT_EQ ((int) rig->params.getNonAutomatableParam (HARDWARE_AB), 1);

    // The USB icon, while the selector shows: closed and opened again in the same click.
    menu().openDeviceSelector();
    pumpMessages (50);
    const auto requests = menu().getNumDeviceSelectorRequests();
    auto* rowBefore = findChild<DeviceComponent> (rig->editor->getView());
    ASSERT_NE (rowBefore, nullptr);
    const juce::Component::SafePointer<juce::Component> firstRow (rowBefore);

    clickThroughWindow (menu().getUsbButton());
    EXPECT_TRUE (menu().getDeviceSelector().isShowing());
    EXPECT_EQ (menu().getNumDeviceSelectorRequests(), requests + 1);
    auto* rowAfter = findChild<DeviceComponent> (rig->editor->getView());
    EXPECT_NE (rowAfter, nullptr);
    EXPECT_TRUE (firstRow == nullptr || rowAfter != firstRow.getComponent()) << "the rows are new";
    EXPECT_EQ (menu().getDeviceMenuLook().rowCount, 2);
}

// The instance asks again while a press is held, on the selector's CONNECT or anywhere: the
// rows are not rebuilt under that press; the fresh selector comes once it is released.
TEST_F (MenuUnderDisplay, ARequestWhileAPressIsHeldWaitsForItsRelease)
{
    rig->params.setNonAutomatableParam (nullptr, SHOULD_BE_CONNECTED, false);
    session->addUnit (42);
    session->addUnit (512);

    // Both free, their serial numbers read: each row has its CONNECT.
    ASSERT_TRUE (pumpUntil ([]
    {
        const auto units = LumentropeHidManager::getInstance()->getConnectionList();
        return units.size() == 2 && std::all_of (units.begin(), units.end(), [] (auto& u)
        {
            return u.serialNumber >= 0 && u.status == LumentropeHidManager::available;
        });
    }));

    menu().openDeviceSelector();
    pumpMessages (50);
    auto* row = findChild<DeviceComponent> (rig->editor->getView());
    ASSERT_NE (row, nullptr);
    const auto requests = menu().getNumDeviceSelectorRequests();

    pointerThroughWindow (row->getButton(), false);
    pointerThroughWindow (row->getButton(), true);
    rig->instance.postCommand (makeCommand (CommandIds::showDeviceSelector));
    pumpMessages (300);
    EXPECT_EQ (menu().getNumDeviceSelectorRequests(), requests) << "no fresh selector under the held press";
    EXPECT_EQ (findChild<DeviceComponent> (rig->editor->getView()), row);

    pointerThroughWindow (row->getButton(), false);
    EXPECT_TRUE (pumpUntil ([&] { return menu().getNumDeviceSelectorRequests() == requests + 1; }, 60000));
    EXPECT_TRUE (menu().getDeviceSelector().isShowing());
}

// Two instances with their editors open in one process: each one's selector and popups are its
// own. Opening, reopening and closing one's leaves the other's as they are, and so does closing
// one editor; only a press, wherever it lands, closes both selectors, as it closes popup menus.
TEST_F (MenuUnderDisplay, TwoEditorsKeepTheirSelectorsAndPopupsToThemselves)
{
    EditorRig second;
    second.params.setNonAutomatableParam (nullptr, SHOULD_BE_CONNECTED, false);
    rig->params.setNonAutomatableParam (nullptr, SHOULD_BE_CONNECTED, false);
    showBeside (second);
    session->addUnit (42);
    session->addUnit (512);
    ASSERT_TRUE (pumpUntil ([] { return LumentropeHidManager::getInstance()->getConnectionList().size() == 2; }));

    auto& other = second.editor->getMainMenu();
    menu().openDeviceSelector();
    other.openDeviceSelector();
    pumpMessages (50);
    EXPECT_TRUE (menu().getDeviceSelector().isShowing());
    EXPECT_TRUE (other.getDeviceSelector().isShowing());

    // Reopened, again and again, as an instance asks every second: the other's stays.
    for (int i = 0; i < 3; ++i)
    {
        menu().openDeviceSelector();
        pumpMessages (20);
        EXPECT_TRUE (other.getDeviceSelector().isShowing()) << i;
    }

    // A press in one editor closes its own selector, and the other's as a popup menu closes at a
    // press elsewhere; each opens again on its own.
    clickThroughWindow (other.getSnapshotNumberButton());
    EXPECT_FALSE (other.getDeviceSelector().isShowing());
    EXPECT_FALSE (menu().getDeviceSelector().isShowing());
    menu().openDeviceSelector();
    other.openDeviceSelector();
    pumpMessages (20);
    EXPECT_TRUE (menu().getDeviceSelector().isShowing());
    EXPECT_TRUE (other.getDeviceSelector().isShowing());

    // The settings popups, one each: closing one menu's popups leaves the other's open.
    menu().showSettingsMenu();
    pumpMessages (50);
    other.showSettingsMenu();
    pumpMessages (50);
    ASSERT_EQ (numModal(), 2);
    menu().closePopups();
    EXPECT_TRUE (pumpUntil ([] { return numModal() == 1; }, 60000));
    EXPECT_FALSE (menu().getDeviceSelector().isShowing());
    EXPECT_TRUE (other.getDeviceSelector().isShowing());

    // Closing an editor closes only its own.
    menu().showSettingsMenu();
    pumpMessages (50);
    ASSERT_EQ (numModal(), 2);
    rig->editor.reset();
    EXPECT_TRUE (pumpUntil ([] { return numModal() == 1; }, 60000));
    EXPECT_TRUE (other.getDeviceSelector().isShowing());

    other.closePopups();
    EXPECT_TRUE (pumpUntil ([] { return numModal() == 0; }, 60000));
    EXPECT_FALSE (other.getDeviceSelector().isShowing());
}

// With no unit known the selector still opens, empty, under the icon; shown inside the editor it
// is modal to nothing, and a click elsewhere in the editor closes it.
TEST_F (MenuUnderDisplay, WithNoUnitKnownAClickOnTheUsbIconOpensAnEmptySelectorUnderIt)
{
    ASSERT_TRUE (LumentropeHidManager::getInstance()->getConnectionList().empty());
    ASSERT_EQ (numModal(), 0);

    auto& usb = menu().getUsbButton();
    usb.mouseDown (mouseEvent (usb, { 5.0f, 5.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    usb.mouseUp (mouseEvent (usb, { 5.0f, 5.0f }));
    pumpMessages (100);

    auto& popup = menu().getDeviceSelector();
    ASSERT_TRUE (popup.isShowing()) << "the selector is on screen";
    EXPECT_EQ (numModal(), 0);
    EXPECT_EQ (menu().getDeviceMenuLook().rowCount, 0);
    EXPECT_EQ (findChild<DeviceComponent> (popup), nullptr);

    // Under the icon, inside the editor.
    const auto area = popup.getScreenBounds();
    const auto icon = usb.getScreenBounds();
    const auto viewTop = rig->editor->getView().getScreenBounds().getY();
    EXPECT_NEAR (area.getY(), juce::jmax (icon.getBottom(), viewTop), 3);
    EXPECT_GT (area.getRight(), icon.getX());
    EXPECT_LE (area.getRight(), rig->editor->getScreenBounds().getRight());
    EXPECT_FALSE (area.isEmpty());

    // A click elsewhere in the editor closes it.
    clickThroughWindow (menu().getSnapshotNumberButton());
    EXPECT_FALSE (popup.isShowing());
    closeEditorAndExpectNothingLeft();
}

// It closes as a popup menu does: at Escape in its editor, at a press in another instance's
// editor or in another window, and when its editor's window is hidden. A press that closes it
// still does what it was meant for, and nothing reaches its own editor.
TEST_F (MenuUnderDisplay, TheSelectorClosesAtEscapeAPressElsewhereAndWhenItsWindowHides)
{
    EditorRig second;
    second.params.setNonAutomatableParam (nullptr, SHOULD_BE_CONNECTED, false);
    rig->params.setNonAutomatableParam (nullptr, SHOULD_BE_CONNECTED, false);
    showBeside (second);
    session->addUnit (42);
    session->addUnit (512);
    ASSERT_TRUE (pumpUntil ([] { return LumentropeHidManager::getInstance()->getConnectionList().size() == 2; }));

    // A window of another kind, as a host's own.
    juce::TextButton hostButton ("Host");
    int hostClicks = 0;
    hostButton.onClick = [&] { ++hostClicks; };
    hostButton.setSize (120, 40);
    hostButton.addToDesktop (0);
    hostButton.setTopLeftPosition (0, rig->editor->getScreenBounds().getBottom() + 20);
    hostButton.setVisible (true);
    pumpMessages (50);

    struct Closer
    {
        const char* name;
        std::function<void()> act;
        std::function<bool()> pressArrived;
    };

    const Closer closers[] {
        { "Escape in its editor", [&] { keyThroughWindow (*rig->editor, juce::KeyPress::escapeKey); }, nullptr },
        { "a press in another instance's editor", [&] { clickThroughWindow (second.editor->getMainMenu().getBButton()); },
          [&] { return (int) second.params.getNonAutomatableParam (HARDWARE_AB) == 1; } },
        { "a press in another window", [&] { clickThroughWindow (hostButton); }, [&] { return hostClicks == 1; } },
        { "its editor's window hidden and shown again", [&]
          {
              // The selector looks at its window as a popup menu does, a few times a second:
              // the window stays hidden until it was seen so, however busy the machine.
              rig->editor->setVisible (false);
              pumpUntil ([&] { return ! menu().getDeviceSelector().isOpen(); }, 60000);
              rig->editor->setVisible (true);
          }, nullptr },
    };

    auto& popup = menu().getDeviceSelector();

    for (const auto& closer : closers)
    {
        SCOPED_TRACE (closer.name);
        menu().openDeviceSelector();
        pumpMessages (50);
        ASSERT_TRUE (popup.isShowing());

        closer.act();
        EXPECT_TRUE (pumpUntil ([&] { return ! popup.isOpen(); }, 60000));
        EXPECT_FALSE (popup.isShowing());
        EXPECT_EQ (menu().getDeviceMenuLook().rowCount, 0);

        if (closer.pressArrived != nullptr)
        {
            EXPECT_TRUE (closer.pressArrived()) << "the press still does what it was meant for";
        }

        EXPECT_EQ ((int) rig->params.getNonAutomatableParam (HARDWARE_AB), 0) << "nothing reached its own editor";
        EXPECT_TRUE (second.editor->getMainMenu().getDeviceSelector().getParentComponent() == nullptr
                     || ! second.editor->getMainMenu().getDeviceSelector().isOpen());
    }

    // Another key leaves it open, and so does a selector of the other editor closing. Opened
    // once a window manager, where one runs, is done with the window shown again (its late
    // restack closes a popup as a drag of the window would).
    waitForFrameToKeepStill();
    menu().openDeviceSelector();
    second.editor->getMainMenu().openDeviceSelector();
    pumpMessages (50);
    keyThroughWindow (*rig->editor, 'a');
    second.editor->getMainMenu().closeDeviceSelector();
    pumpMessages (100);
    EXPECT_TRUE (popup.isShowing());
}

// The instance asks for its selector every second while it cannot choose a unit, and it shows
// over the OUTPUT knob: a press that comes as it appears was aimed at what showed there, and
// reaches it (closing the selector). Left to show, the selector takes presses as its own.
TEST_F (MenuUnderDisplay, ASelectorThatAppearsByItselfLetsAPressAimedBeneathItThrough)
{
    rig->params.setNonAutomatableParam (nullptr, SHOULD_BE_CONNECTED, false);
    session->addUnit (42);
    session->addUnit (512);
    ASSERT_TRUE (pumpUntil ([] { return LumentropeHidManager::getInstance()->getConnectionList().size() == 2; }));

    auto& popup = menu().getDeviceSelector();
    menu().openDeviceSelector();
    pumpMessages (50);
    const auto spot = popup.getScreenBounds().getCentre();
    menu().closeDeviceSelector();
    pumpMessages (50);
    auto* beneath = rig->editor->getComponentAt (rig->editor->getLocalPoint (nullptr, spot));
    ASSERT_NE (beneath, nullptr);

    PressRecorder recorder;
    const auto press = [&]
    {
        pointerAtThroughWindow (*rig->editor, spot, false);
        pointerAtThroughWindow (*rig->editor, spot, true);
        pumpMessages (20);
        pointerAtThroughWindow (*rig->editor, spot, false);
        pumpMessages (50);
    };

    rig->instance.postCommand (makeCommand (CommandIds::showDeviceSelector));
    ASSERT_TRUE (pumpUntil ([&] { return popup.isOpen(); }, 60000));
    press();
    EXPECT_EQ (recorder.pressed, beneath) << "the press reaches what lay there";
    EXPECT_FALSE (popup.isOpen());

    // Asked again, and left to show past the moment.
    rig->instance.postCommand (makeCommand (CommandIds::showDeviceSelector));
    ASSERT_TRUE (pumpUntil ([&] { return popup.isOpen(); }, 60000));
    pumpMessages (MainMenu::selectorPassThroughMs + 100);
    press();
    EXPECT_TRUE (recorder.pressed == &popup || popup.isParentOf (recorder.pressed)) << "the press is the selector's";
    EXPECT_TRUE (popup.isOpen());

    // Opened again by the instance while it shows, its rows stay where they are and keep
    // taking presses.
    rig->instance.postCommand (makeCommand (CommandIds::showDeviceSelector));
    pumpMessages (50);
    recorder.pressed = nullptr;
    press();
    EXPECT_TRUE (recorder.pressed == &popup || popup.isParentOf (recorder.pressed));
    EXPECT_TRUE (popup.isOpen());
}

// A selector that shows never lists units as they were: a unit plugged in, taken by another
// instance or gone rebuilds its rows, without a request of its own.
TEST_F (MenuUnderDisplay, TheSelectorsRowsFollowTheUnitsWhileItShows)
{
    rig->params.setNonAutomatableParam (nullptr, SHOULD_BE_CONNECTED, false);
    auto first = session->addUnit (42);
    ASSERT_TRUE (pumpUntil ([] { return LumentropeHidManager::getInstance()->getConnectionList().size() == 1; }));

    menu().openDeviceSelector();
    pumpMessages (50);
    auto& popup = menu().getDeviceSelector();
    const auto requests = menu().getNumDeviceSelectorRequests();
    EXPECT_EQ (menu().getDeviceMenuLook().rowCount, 1);

    session->addUnit (512);
    EXPECT_TRUE (pumpUntil ([&] { return menu().getDeviceMenuLook().rowCount == 2; }, 60000)) << "a unit plugged in";
    EXPECT_TRUE (popup.isShowing());

    // Taken by another instance: its row loses its CONNECT.
    auto other = makeInstance();
    ASSERT_TRUE (pumpUntil ([] {
        for (auto& unit : LumentropeHidManager::getInstance()->getConnectionList())
            if (unit.serialNumber == 42 && unit.status == LumentropeHidManager::available)
                return true;
        return false; }));
    ASSERT_TRUE (other->connectToDevice (42));
    EXPECT_TRUE (pumpUntil ([&] {
        for (auto* child : popup.getChildren())
            if (auto* row = dynamic_cast<DeviceComponent*> (child); row != nullptr && ! row->getButton().isVisible())
                return true;
        return false; })) << "a unit another instance took";

    session->unplug (first);
    EXPECT_TRUE (pumpUntil ([&] { return menu().getDeviceMenuLook().rowCount == 1; }, 60000)) << "a unit gone";
    EXPECT_TRUE (popup.isShowing());
    EXPECT_EQ (menu().getNumDeviceSelectorRequests(), requests);
    other.reset();
}

TEST_F (MenuUnderDisplay, AnUnreadablePresetWarnsOverTheEditorAndTheWarningGoesWithIt)
{
    auto* box = loadAnUnreadablePreset();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "The preset file could not be opened.");
    EXPECT_EQ (menu().getPresetButton().getText(), "Default");

    closeEditorAndExpectNothingLeft();
}

// A message box over one instance's editor waits for its answer there only: the other
// instance's editor still takes the pointer, the box's own editor does not, and closing the
// other editor leaves the box open.
TEST_F (MenuUnderDisplay, AMessageBoxOverOneEditorLeavesAnotherInstancesEditorFree)
{
    EditorRig second;
    showBeside (second);

    auto* box = loadAnUnreadablePreset();
    ASSERT_NE (box, nullptr);
    const juce::Component::SafePointer<juce::Component> openBox (box);

    clickThroughWindow (second.editor->getMainMenu().getBButton());
    EXPECT_EQ ((int) second.params.getNonAutomatableParam (HARDWARE_AB), 1) << "the other editor takes the click";
    clickThroughWindow (menu().getBButton());
    EXPECT_EQ ((int) rig->params.getNonAutomatableParam (HARDWARE_AB), 0) << "the box's own editor waits for the answer";
    EXPECT_TRUE (openBox != nullptr && openBox->isCurrentlyModal());

    second.editor.reset();
    pumpMessages (50);
    EXPECT_TRUE (openBox != nullptr && openBox->isCurrentlyModal()) << "another editor's closing leaves it open";

    closeEditorAndExpectNothingLeft();
}

// Two instances each show a box over their editors: each editor waits for its own box's answer,
// whichever box came last, and keys typed in one editor answer no other's box.
TEST_F (MenuUnderDisplay, EachEditorWaitsForItsOwnBoxWhileAnotherInstanceShowsOne)
{
    EditorRig second;
    showBeside (second);
    auto& otherMenu = second.editor->getMainMenu();

    const juce::Component::SafePointer<juce::Component> firstBox (loadAnUnreadablePreset());
    ASSERT_NE (firstBox, nullptr);

    const auto broken = getPresetFolder().getChildFile ("Broken.kvrp");
    otherMenu.refreshPresetList();
    EXPECT_FALSE (otherMenu.loadPreset (broken.getFullPathName()));
    pumpMessages (50);
    const juce::Component::SafePointer<juce::Component> secondBox (topModal());
    ASSERT_NE (secondBox, nullptr);
    ASSERT_NE (secondBox.getComponent(), firstBox.getComponent());

    EXPECT_TRUE (firstBox->isShowing());
    EXPECT_TRUE (secondBox->isShowing());

    clickThroughWindow (menu().getBButton());
    clickThroughWindow (otherMenu.getBButton());
    EXPECT_EQ ((int) rig->params.getNonAutomatableParam (HARDWARE_AB), 0) << "the first editor waits for its box";
    EXPECT_EQ ((int) second.params.getNonAutomatableParam (HARDWARE_AB), 0) << "the second editor waits for its box";

    // Escape typed into the first editor with nothing there focused: the framework hands it to the
    // topmost box, the second instance's, which does not take it as its answer.
    keyThroughWindow (*rig->editor, juce::KeyPress::escapeKey);
    pumpMessages (50);
    EXPECT_TRUE (secondBox != nullptr && secondBox->isCurrentlyModal()) << "another instance's box is not answered";

    // The second box answered: the first editor still waits for its own.
    dynamic_cast<juce::AlertWindow*> (secondBox.getComponent())->triggerButtonClick ("OK");
    ASSERT_TRUE (pumpUntil ([&] { return secondBox == nullptr || ! secondBox->isCurrentlyModal(); }, 60000));
    clickThroughWindow (menu().getBButton());
    clickThroughWindow (otherMenu.getBButton());
    EXPECT_EQ ((int) rig->params.getNonAutomatableParam (HARDWARE_AB), 0);
    EXPECT_EQ ((int) second.params.getNonAutomatableParam (HARDWARE_AB), 1);

    if (firstBox != nullptr && firstBox->isCurrentlyModal())
        dynamic_cast<juce::AlertWindow*> (firstBox.getComponent())->triggerButtonClick ("OK");

    ASSERT_TRUE (pumpUntil ([] { return numModal() == 0; }, 60000));
    clickThroughWindow (menu().getBButton());
    EXPECT_EQ ((int) rig->params.getNonAutomatableParam (HARDWARE_AB), 1);
}

// A press in an editor that waits for its box brings that box forward with the keyboard, also
// while a box another instance opened later shows: a key then typed (through the system, as a
// user types) answers it and leaves the other instance's box open. A window manager brings
// forward, and gives the keyboard to, each box the framework brings forward, the last one too.
TEST_F (MenuUnderDisplay, APressInAWaitingEditorGivesItsOwnBoxTheKeyboard)
{
    auto screen = X11TestScreen::open();

    if (screen == nullptr)
        GTEST_SKIP() << "no XTest";

    EditorRig second;
    showBeside (second);
    const juce::Component::SafePointer<juce::Component> firstBox (loadAnUnreadablePreset());
    ASSERT_NE (firstBox, nullptr);
    second.editor->getMainMenu().refreshPresetList();
    EXPECT_FALSE (second.editor->getMainMenu().loadPreset (getPresetFolder().getChildFile ("Broken.kvrp").getFullPathName()));
    pumpMessages (50);
    const juce::Component::SafePointer<juce::Component> secondBox (topModal());
    ASSERT_TRUE (secondBox != nullptr && secondBox.getComponent() != firstBox.getComponent());
    ASSERT_NE (firstBox->getPeer(), nullptr);

    clickThroughWindow (menu().getBButton());
    const auto firstWindow = (unsigned long) (juce::pointer_sized_uint) firstBox->getPeer()->getNativeHandle();
    int heldFor = 0;
    EXPECT_TRUE (pumpUntil ([&] { heldFor = screen->keyboardFocusWindow() == firstWindow ? heldFor + 1 : 0;
                                  return heldFor >= 20; }))
        << "the box of the editor pressed in keeps the keyboard";

    screen->pressKey ("Escape");
    EXPECT_TRUE (pumpUntil ([&] { return firstBox == nullptr || ! firstBox->isCurrentlyModal(); }, 60000)) << "the key answers it";
    EXPECT_TRUE (secondBox != nullptr && secondBox->isCurrentlyModal()) << "the other instance's box still waits";
    EXPECT_EQ ((int) rig->params.getNonAutomatableParam (HARDWARE_AB), 0) << "nothing else in its editor";

    if (secondBox != nullptr && secondBox->isCurrentlyModal())
        dynamic_cast<juce::AlertWindow*> (secondBox.getComponent())->triggerButtonClick ("OK");

    ASSERT_TRUE (pumpUntil ([] { return numModal() == 0; }, 60000));
}

// The channel-mode question, asked by a click in each of two editors: each lies in its own editor
// and keeps only that one waiting.
TEST_F (MenuUnderDisplay, TheChannelModeQuestionAskedInTwoEditorsWaitsInEach)
{
    EditorRig second;
    showBeside (second);
    auto& firstMode = rig->editor->getView().getHeader().getChannelMode();
    auto& secondMode = second.editor->getView().getHeader().getChannelMode();

    clickThroughWindow (firstMode.getModeButton (1));
    ASSERT_NE (firstMode.getConfirmationWindow(), nullptr);
    clickThroughWindow (secondMode.getModeButton (1));
    ASSERT_NE (secondMode.getConfirmationWindow(), nullptr) << "the second editor takes its own click while the first asks";

    EXPECT_TRUE (firstMode.getConfirmationWindow()->isShowing());
    EXPECT_TRUE (secondMode.getConfirmationWindow()->isShowing());

    // NO in each: nothing changes.
    dynamic_cast<juce::AlertWindow*> (secondMode.getConfirmationWindow())->triggerButtonClick ("NO");
    dynamic_cast<juce::AlertWindow*> (firstMode.getConfirmationWindow())->triggerButtonClick ("NO");
    EXPECT_TRUE (pumpUntil ([] { return numModal() == 0; }, 60000));
    EXPECT_FLOAT_EQ (rig->params.getAutomatableParam (EQ_MODE), 0.0f);
    EXPECT_FLOAT_EQ (second.params.getAutomatableParam (EQ_MODE), 0.0f);
}

// A host may hide an editor's window instead of closing the editor, unmapping a window of its own
// around it: the box over the editor goes with it, still waiting, and comes back with it, where
// its editor still waits for it and it still answers there. Cases: the channel-mode question
// and a preset warning.
TEST_F (MenuUnderDisplay, AMessageBoxGoesAndComesBackWithItsEditorsWindow)
{
    struct Case
    {
        const char* name;
        std::function<void()> ask;
        const char* answer;
        std::function<bool()> answered;
        int hostMovesBy;
    };

    auto& mode = rig->editor->getView().getHeader().getChannelMode();

    const Case cases[] = {
        { "the channel-mode question", [&] { clickThroughWindow (mode.getModeButton (1)); }, "YES",
          [&] { return juce::roundToInt (rig->params.getAutomatableParam (EQ_MODE)) == 1; }, 0 },
        { "a preset warning", [&] { loadAnUnreadablePreset(); }, "OK", [] { return numModal() == 0; }, 60 },
    };

    HostWindow host (*rig->editor);
    ASSERT_NE (host.screen, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return host.editorViewable(); }, 60000));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.ask();
        const juce::Component::SafePointer<juce::Component> box (topModal());
        ASSERT_NE (box, nullptr);
        ASSERT_TRUE (pumpUntil ([&] { return NativeWindowState::isWindowViewable (*box); }, 60000));
        // Once it stands where it was laid out: a busy window manager shows a box first where it
        // likes, and the box is then brought to its place.
        ASSERT_TRUE (waitForWindowsInPlace ({ box.getComponent() })) << "the box stands where it was laid out";
        // Where it is next to its editor's window, as the system has both (with a window
        // manager the window is framed, and where the framework put it is the frame's place).
        const auto besideEditor = [&]() -> std::optional<juce::Point<int>>
        {
            const auto boxAt = box != nullptr ? NativeWindowState::windowScreenPosition (*box) : std::nullopt;
            const auto editorAt = NativeWindowState::windowScreenPosition (*rig->editor);

            if (! boxAt || ! editorAt)
                return {};

            return *boxAt - *editorAt;
        };
        const auto place = besideEditor();
        ASSERT_TRUE (place.has_value());

        // Hidden and shown again, several times: it comes back where it was each time.
        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE (round);
            host.setShown (false);
            EXPECT_TRUE (pumpUntil ([&] { return ! host.editorViewable() && box != nullptr && ! isMapped (box); }, 60000))
                << "the box's window goes with its editor's";
            pumpMessages (200);
            ASSERT_NE (box, nullptr) << "the box waits for its answer";
            EXPECT_TRUE (box->isCurrentlyModal());
            EXPECT_FALSE (isMapped (box)) << "it stays hidden";
            EXPECT_FALSE (c.answered());

            // The framework brings modal boxes forward when one of its windows comes to the front,
            // mapping their windows; the box hides its own again (a busy window manager may
            // carry out the framework's map after the box looked).
            juce::ModalComponentManager::getInstance()->bringModalComponentsToFront (false);
            EXPECT_TRUE (pumpUntil ([&] { return box != nullptr && ! isMapped (box); }, 60000)) << "brought forward, it stays hidden";

            // Moved by the host while hidden (in the second case; the first comes back where it was).
            if (c.hostMovesBy != 0)
                host.moveTo (c.hostMovesBy * (round + 1), c.hostMovesBy / 2 * (round + 1));

            host.setShown (true);
            EXPECT_TRUE (pumpUntil ([&] { return isViewable (box); }, 60000))
                << "the box comes back with its editor's window";
            ASSERT_NE (box, nullptr);
            EXPECT_TRUE (box->isCurrentlyModal());
            EXPECT_TRUE (pumpUntil ([&] { return besideEditor() == place; }, 60000))
                << "where it was next to its editor's window, moved as that window moved: "
                << place->toString() << " from its editor's corner, now " << (besideEditor() ? besideEditor()->toString() : juce::String ("unknown"));
        }

        clickThroughWindow (menu().getBButton());
        EXPECT_EQ ((int) rig->params.getNonAutomatableParam (HARDWARE_AB), 0) << "its editor still waits for it";

        answer (box, c.answer);
        EXPECT_TRUE (pumpUntil ([&] { return numModal() == 0 && c.answered(); }, 60000)) << "answered in the box";
    }
}

// Two instances' editors, each in a window of the host's, each asking: the host hides and shows
// the first one's window again and again. With a window manager, the second one's box stays in
// front of its own editor's window all along (the manager restacks windows its own way), and
// the first one's comes back in front of its own.
TEST_F (MenuUnderDisplay, EachBoxStaysInFrontOfItsEditorWhileAnotherInstancesWindowComesAndGoes)
{
    HostWindow firstHost (*rig->editor);
    ASSERT_NE (firstHost.screen, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return firstHost.editorViewable(); }, 60000));
    auto& firstMode = rig->editor->getView().getHeader().getChannelMode();
    clickThroughWindow (firstMode.getModeButton (1));
    const juce::Component::SafePointer<juce::Component> firstBox (firstMode.getConfirmationWindow());

    EditorRig second;
    HostWindow secondHost (*second.editor);
    ASSERT_TRUE (pumpUntil ([&] { return secondHost.editorViewable(); }, 60000));
    auto& secondMode = second.editor->getView().getHeader().getChannelMode();
    clickThroughWindow (secondMode.getModeButton (1));
    const juce::Component::SafePointer<juce::Component> secondBox (secondMode.getConfirmationWindow());

    ASSERT_NE (firstBox, nullptr);
    ASSERT_NE (secondBox, nullptr);
    ASSERT_NE (firstBox.getComponent(), secondBox.getComponent());
    ASSERT_TRUE (pumpUntil ([&] { return isViewable (firstBox) && isViewable (secondBox); }, 60000));

    // Without a window manager the framework's own stacking decides (a box put behind another
    // box may lie behind its editor), as it always did there: the boxes are then only checked to
    // go and come back.
    const bool managed = NativeWindowState::isFramed (*secondBox);
    const auto handle = [] (juce::Component& c) { return (unsigned long) (juce::pointer_sized_uint) c.getPeer()->getNativeHandle(); };
    const auto inFront = [&] (const juce::Component::SafePointer<juce::Component>& box, juce::Component& editor)
    {
        if (! managed)
            return true;

        return box != nullptr && box->getPeer() != nullptr && editor.getPeer() != nullptr
            && firstHost.screen->isInFrontOf (handle (*box), handle (editor));
    };

    EXPECT_TRUE (pumpUntil ([&] { return inFront (firstBox, *rig->editor) && inFront (secondBox, *second.editor); }, 60000));

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        firstHost.setShown (false);
        EXPECT_TRUE (pumpUntil ([&] { return ! isMapped (firstBox); }, 60000)) << "the first box goes with its editor's window";
        pumpMessages (300);
        EXPECT_TRUE (isViewable (secondBox)) << "the second box stays";
        EXPECT_TRUE (pumpUntil ([&] { return inFront (secondBox, *second.editor); }, 60000)) << "in front of its editor";

        firstHost.setShown (true);
        EXPECT_TRUE (pumpUntil ([&] { return isViewable (firstBox); }, 60000)) << "the first box comes back";
        pumpMessages (300);
        EXPECT_TRUE (pumpUntil ([&] { return inFront (firstBox, *rig->editor) && inFront (secondBox, *second.editor); }, 60000))
            << "each in front of its editor";
    }

    answer (secondBox, "NO");
    answer (firstBox, "NO");
    EXPECT_TRUE (pumpUntil ([] { return numModal() == 0; }, 60000));
}

// The host destroys its window, with the editor's inside, while the editor's box asks over it
// and the framework and the plug-in still ask the system about the editor's window (its place,
// whether it shows, the focus, the box's stacking behind it, a repaint). A host's X error handler
// ends the host at the first error it hears of (GDK's does): it hears of none of those, while an
// error of its own still reaches it.
TEST_F (MenuUnderDisplay, TheHostHearsNothingOfAGoneWindowThePlugInStillAskedAbout)
{
    auto hostScreen = X11TestScreen::open();
    ASSERT_NE (hostScreen, nullptr);
    const auto hostWindow = hostScreen->createWindow (1100, 800);

    // The host's handler, set before any editor of the plug-in opens, as a host sets its own.
    using Handler = int (*) (void*, void*);
    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY);
    ASSERT_NE (x11, nullptr);
    const auto setHandler = reinterpret_cast<Handler (*) (Handler)> (dlsym (x11, "XSetErrorHandler"));
    ASSERT_NE (setHandler, nullptr);

    HostHandler::heard.clear();
    const auto previous = setHandler (HostHandler::handler);
    const auto heardFromHost = [&] { return std::count (HostHandler::heard.begin(), HostHandler::heard.end(), hostScreen->nativeDisplay()); };
    const auto heardFromPlugIn = [&] { return (long) HostHandler::heard.size() - heardFromHost(); };

    {
        EditorRig second;
        auto& editor = *second.editor;
        editor.setTopLeftPosition (20, 20);
        showInHostWindow (editor, hostWindow);
        editor.setVisible (true);
        ASSERT_TRUE (pumpUntil ([&] { return NativeWindowState::isWindowMapped (editor); }, 60000));

        clickThroughWindow (editor.getView().getHeader().getChannelMode().getModeButton (1));
        const juce::Component::SafePointer<juce::Component> box (topModal());
        ASSERT_NE (box, nullptr) << "the channel-mode question asks";
        ASSERT_TRUE (pumpUntil ([&] { return isViewable (box); }, 60000));
        const auto keptBefore = NativeWindowState::numErrorsKept();

        hostScreen->destroyWindow (hostWindow);

        // The plug-in's own questions about the window that went.
        EXPECT_FALSE (NativeWindowState::isWindowMapped (editor));
        EXPECT_FALSE (NativeWindowState::windowScreenPosition (editor).has_value());
        EXPECT_FALSE (NativeWindowState::queryPointer (editor).has_value());
        NativeWindowState::setWindowMapped (editor, true);
        NativeWindowState::isWindowViewable (editor);

        // The framework's: the focus, the box put behind it (the system's tree queried from the
        // gone window up), a repaint into it.
        if (auto* peer = editor.getPeer())
        {
            peer->isFocused();
            peer->grabFocus();

            if (auto* boxPeer = box != nullptr ? box->getPeer() : nullptr)
                boxPeer->toBehind (peer);
        }

        editor.repaint();
        pumpMessages (300);
        NativeWindowState::isWindowMapped (editor);   // a round trip: every error so far has come

        EXPECT_GT (NativeWindowState::numErrorsKept(), keptBefore) << "the system did answer with errors";
        EXPECT_EQ (heardFromPlugIn(), 0) << "the host heard of none";

        // The host's own error still reaches its handler.
        hostScreen->setMapped (hostWindow, true);
        EXPECT_EQ (heardFromHost(), 1) << "the host hears of its own error";

        if (box != nullptr)
            answer (box, "NO");

        pumpUntil ([] { return numModal() == 0; }, 2000);
        editor.removeFromDesktop();
        pumpMessages (50);
        NativeWindowState::isWindowMapped (*rig->editor);
        EXPECT_EQ (heardFromPlugIn(), 0) << "nor of the editor's window taken away after it went";
    }

    setHandler (previous);
}

// A box hidden with its editor's window stays hidden while another instance asks over its own
// editor, and comes back with its window, whether the other box was answered meanwhile or still
// shows; each box keeps its own editor waiting and is answered there. An editor closed while its
// box is hidden takes the box along, the question answered NO.
TEST_F (MenuUnderDisplay, AHiddenBoxStaysWithItsEditorWhileAnotherInstanceAsks)
{
    HostWindow host (*rig->editor);
    ASSERT_NE (host.screen, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return host.editorViewable(); }, 60000));
    EditorRig second;
    showBeside (second);

    auto& firstMode = rig->editor->getView().getHeader().getChannelMode();
    auto& secondMode = second.editor->getView().getHeader().getChannelMode();
    const auto modeOf = [] (EditorRig& r) { return juce::roundToInt (r.params.getAutomatableParam (EQ_MODE)); };

    struct Case
    {
        const char* name;
        int firstMode;
        bool otherAnsweredWhileHidden;
    };

    const Case cases[] {
        { "the other box answered while the first is hidden", 1, true },
        { "the other box still open when the first comes back", 2, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        clickThroughWindow (firstMode.getModeButton (c.firstMode));
        const juce::Component::SafePointer<juce::Component> firstBox (firstMode.getConfirmationWindow());
        ASSERT_TRUE (pumpUntil ([&] { return isViewable (firstBox); }, 60000));

        const auto boxCentre = firstBox->getScreenBounds().getCentre();
        host.setShown (false);
        ASSERT_TRUE (pumpUntil ([&] { return ! host.editorViewable() && firstBox != nullptr && ! isMapped (firstBox); }, 60000));

        // A window manager letting go of the window it hid may put it back where its frame
        // was, and the framework reads that place back: the box goes off the screens again.
        {
            struct Moves  : juce::ComponentListener
            {
                void componentMovedOrResized (juce::Component&, bool wasMoved, bool) override   { heard += wasMoved ? 1 : 0; }
                int heard = 0;
            } moves;

            firstBox->addComponentListener (&moves);
            const auto where = boxCentre - firstBox->getLocalBounds().getCentre();
            host.screen->moveWindow ((unsigned long) (juce::pointer_sized_uint) firstBox->getWindowHandle(), where.x, where.y);
            EXPECT_TRUE (pumpUntil ([&] { return moves.heard > 0; }, 60000)) << "the framework hears of the window's move";
            EXPECT_TRUE (pumpUntil ([&] { return firstBox != nullptr && isOffTheScreens (*firstBox); }, 60000))
                << "the hidden box goes off the screens again; the windows: " << windowsAt (boxCentre);

            if (firstBox != nullptr)
                firstBox->removeComponentListener (&moves);
        }

        // The other editor moved under where the hidden box was: a press there is its own.
        {
            const auto beside = second.editor->getPosition();
            second.editor->setTopLeftPosition (boxCentre - second.editor->getLocalBounds().getCentre());
            EXPECT_TRUE (waitForWindowsInPlace()) << "the other editor stands where it was moved";
            PressRecorder recorder;
            pointerAtThroughWindow (*second.editor, boxCentre, false);
            pointerAtThroughWindow (*second.editor, boxCentre, true);
            pointerAtThroughWindow (*second.editor, boxCentre, false);
            pumpMessages (50);
            EXPECT_TRUE (recorder.pressed != nullptr && recorder.pressed->getTopLevelComponent() == second.editor.get())
                << "the hidden box lies over no other window; the press reached " << recorder.describe()
                << ", the hidden box at " << placeOf (firstBox) << ", the windows: " << windowsAt (boxCentre);
            second.editor->setTopLeftPosition (beside);
            EXPECT_TRUE (waitForWindowsInPlace()) << "the other editor stands where it was moved back";
        }

        PressRecorder modePress;
        clickThroughWindow (secondMode.getModeButton (2));
        const juce::Component::SafePointer<juce::Component> secondBox (secondMode.getConfirmationWindow());
        ASSERT_NE (secondBox, nullptr) << "the other editor asks while the hidden box waits; the press reached "
                                       << modePress.describe()
                                       << ", the mode button is " << (secondMode.getModeButton (2).getToggleState() ? "on" : "off")
                                       << ", modal boxes " << numModal() << ", the hidden box at " << placeOf (firstBox)
                                       << ", the windows: " << [&]
                                          {
                                              auto& button = secondMode.getModeButton (2);
                                              return windowsAt (button.localPointToGlobal (button.getLocalBounds().getCentre()));
                                          }();
        ASSERT_NE (secondBox.getComponent(), firstBox.getComponent());
        EXPECT_TRUE (pumpUntil ([&] { return isViewable (secondBox); }, 60000)) << "the other box shows";
        EXPECT_TRUE (pumpUntil ([&] { return firstBox != nullptr && ! isMapped (firstBox); }, 60000))
            << "the hidden box stays hidden while another shows";

        // A window of the process come to the front: the framework brings the boxes forward, each
        // behind the one above it, mapping their windows; the hidden box hides its own again (a
        // busy window manager may carry out the framework's map after the box looked).
        juce::ModalComponentManager::getInstance()->bringModalComponentsToFront (false);
        EXPECT_TRUE (pumpUntil ([&] { return firstBox != nullptr && ! isMapped (firstBox); }, 60000))
            << "brought forward behind the other box, it stays hidden";
        EXPECT_TRUE (isViewable (secondBox));
        EXPECT_TRUE (firstBox != nullptr && firstBox->isCurrentlyModal (false));
        EXPECT_TRUE (secondBox != nullptr && secondBox->isCurrentlyModal (false));

        clickThroughWindow (second.editor->getMainMenu().getBButton());
        EXPECT_EQ ((int) second.params.getNonAutomatableParam (HARDWARE_AB), 0) << "the other editor waits for its box";

        if (c.otherAnsweredWhileHidden)
        {
            answer (secondBox, "NO");
            EXPECT_TRUE (pumpUntil ([&] { return secondBox == nullptr; }, 60000));
            EXPECT_TRUE (pumpUntil ([&] { return firstBox != nullptr && ! isMapped (firstBox); }, 60000))
                << "the other box answered, the hidden one stays hidden";
            EXPECT_TRUE (firstBox != nullptr && firstBox->isCurrentlyModal (false));
        }

        host.setShown (true);
        EXPECT_TRUE (pumpUntil ([&] { return isViewable (firstBox); }, 60000)) << "the box comes back with its editor's window";
        EXPECT_EQ (isViewable (secondBox), ! c.otherAnsweredWhileHidden);

        clickThroughWindow (menu().getBButton());
        EXPECT_EQ ((int) rig->params.getNonAutomatableParam (HARDWARE_AB), 0) << "its editor still waits for it";

        if (! c.otherAnsweredWhileHidden)
        {
            clickThroughWindow (second.editor->getMainMenu().getBButton());
            EXPECT_EQ ((int) second.params.getNonAutomatableParam (HARDWARE_AB), 0) << "the other editor still waits for its box";
            answer (secondBox, "NO");
            EXPECT_TRUE (pumpUntil ([&] { return secondBox == nullptr; }, 60000));
            EXPECT_TRUE (firstBox != nullptr && firstBox->isCurrentlyModal (false));
        }

        answerOnScreen (*host.screen, firstBox, "YES");
        EXPECT_TRUE (pumpUntil ([&] { return numModal() == 0 && modeOf (*rig) == c.firstMode; }, 60000)) << "answered in its box";
        EXPECT_EQ (modeOf (second), 0);
    }

    // Closed while its box is hidden: the box goes with the editor, its question answered NO.
    clickThroughWindow (firstMode.getModeButton (0));
    const juce::Component::SafePointer<juce::Component> box (firstMode.getConfirmationWindow());
    ASSERT_TRUE (pumpUntil ([&] { return isViewable (box); }, 60000));
    host.setShown (false);
    ASSERT_TRUE (pumpUntil ([&] { return box != nullptr && ! isMapped (box); }, 60000));
    rig->editor.reset();
    EXPECT_TRUE (pumpUntil ([&] { return numModal() == 0 && box == nullptr; }, 60000));
    pumpMessages (100);
    EXPECT_EQ (modeOf (*rig), 2);

    clickThroughWindow (second.editor->getMainMenu().getBButton());
    EXPECT_EQ ((int) second.params.getNonAutomatableParam (HARDWARE_AB), 1) << "the other editor takes input again";
}

// The product's message box is the framework's, laid out alike: same size, same buttons with
// the same answers, in the same places.
TEST_F (MenuUnderDisplay, TheMessageBoxIsLaidOutAsTheFrameworksOwn)
{
    KorvalinderLookAndFeel look;
    juce::LookAndFeel_V4 framework;

    for (int buttons = 1; buttons <= 3; ++buttons)
    {
        SCOPED_TRACE (buttons);
        std::unique_ptr<juce::AlertWindow> ours (look.createAlertWindow ("Title", "A message", "YES", "NO", "Maybe",
                                                                          juce::MessageBoxIconType::NoIcon, buttons, rig->editor.get()));
        std::unique_ptr<juce::AlertWindow> theirs (framework.createAlertWindow ("Title", "A message", "YES", "NO", "Maybe",
                                                                                 juce::MessageBoxIconType::NoIcon, buttons, rig->editor.get()));
        ASSERT_EQ (ours->getNumButtons(), buttons);
        ASSERT_EQ (theirs->getNumButtons(), buttons);
        EXPECT_EQ (ours->getBounds(), theirs->getBounds());

        for (auto* text : { "YES", "NO", "Maybe" })
        {
            auto* mine = findButton (*ours, text);
            auto* its = findButton (*theirs, text);
            EXPECT_EQ (mine == nullptr, its == nullptr) << text;

            if (its == nullptr)
                continue;

            ASSERT_NE (mine, nullptr);
            EXPECT_EQ (mine->getBounds(), its->getBounds()) << text;
            EXPECT_EQ (mine->getCommandID(), its->getCommandID()) << text;
        }
    }
}

TEST_F (MenuUnderDisplay, JucesOwnSaveDialogListsThePresetsAndSavesTheOneNamed)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "a native file dialog is installed";

    ASSERT_TRUE (juce::File (getDefaultPresetFile()).existsAsFile());   // made on the first start
    rig->params.setAutomatableParam (nullptr, EQ1_L_GAIN, 3.5f);

    menu().handleSettingsMenuResult (MainMenu::savePresetToFileItem);
    ASSERT_TRUE (pumpUntil ([] { return dynamic_cast<juce::FileChooserDialogBox*> (topModal()) != nullptr; }, 60000));

    auto& dialog = *topModal();
    auto* browser = findChild<juce::FileBrowserComponent> (dialog);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getRoot(), getPresetFolder());
    EXPECT_TRUE (browser->isFileSuitable (juce::File (getDefaultPresetFile())));   // existing presets are listed

    browser->setFileName ("Mine");
    auto* save = findButton (dialog, browser->getActionVerb());
    ASSERT_NE (save, nullptr);
    save->triggerClick();
    const auto mine = getPresetFolder().getChildFile ("Mine.kvrp");
    ASSERT_TRUE (pumpUntil ([&] { return mine.existsAsFile(); }, 60000));
    pumpMessages (50);

    EXPECT_EQ (rig->params.getNonAutomatableParam (SELECTED_PRESET).toString(), mine.getFullPathName());
    EXPECT_EQ (menu().getPresetButton().getText(), "Mine");
    EXPECT_EQ (numModal(), 0);
}

// JUCE's dialog asks about the name as typed; the preset ending is added afterwards, and the
// plug-in asks about that file in the dialog's own words. Cancel writes nothing.
TEST_F (MenuUnderDisplay, JucesOwnSaveDialogAsksBeforeANameWithoutItsEndingOverwritesAPreset)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "a native file dialog is installed";

    const juce::File preset (getDefaultPresetFile());
    ASSERT_TRUE (preset.existsAsFile());
    juce::MemoryBlock original;
    preset.loadFileAsData (original);
    rig->params.setAutomatableParam (nullptr, EQ1_L_GAIN, 3.5f);

    for (const auto* typed : { "Default", "Default.v2" })
    {
        SCOPED_TRACE (typed);
        menu().handleSettingsMenuResult (MainMenu::savePresetToFileItem);
        ASSERT_TRUE (pumpUntil ([] { return dynamic_cast<juce::FileChooserDialogBox*> (topModal()) != nullptr; }, 60000));

        auto& dialog = *topModal();
        auto* browser = findChild<juce::FileBrowserComponent> (dialog);
        ASSERT_NE (browser, nullptr);
        browser->setFileName (typed);
        findButton (dialog, browser->getActionVerb())->triggerClick();

        ASSERT_TRUE (pumpUntil ([] { return dynamic_cast<juce::AlertWindow*> (topModal()) != nullptr; }, 60000));
        auto& question = *topModal();
        EXPECT_EQ (question.getName(), "File already exists");
        auto* cancel = findButton (question, "Cancel");
        ASSERT_NE (cancel, nullptr);
        ASSERT_NE (findButton (question, "Overwrite"), nullptr);
        cancel->triggerClick();
        ASSERT_TRUE (pumpUntil ([] { return numModal() == 0; }, 60000));

        juce::MemoryBlock now;
        preset.loadFileAsData (now);
        EXPECT_TRUE (now == original);
    }

    // Overwrite writes it.
    menu().handleSettingsMenuResult (MainMenu::savePresetToFileItem);
    ASSERT_TRUE (pumpUntil ([] { return dynamic_cast<juce::FileChooserDialogBox*> (topModal()) != nullptr; }, 60000));
    auto* browser = findChild<juce::FileBrowserComponent> (*topModal());
    browser->setFileName ("Default");
    findButton (*topModal(), browser->getActionVerb())->triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return dynamic_cast<juce::AlertWindow*> (topModal()) != nullptr; }, 60000));
    findButton (*topModal(), "Overwrite")->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { juce::MemoryBlock now; preset.loadFileAsData (now); return ! (now == original); }, 60000));
    EXPECT_EQ (rig->params.getNonAutomatableParam (SELECTED_PRESET).toString(), preset.getFullPathName());
    EXPECT_EQ (numModal(), 0);

    // Asked, and the editor closed meanwhile: the question goes with it, nothing is written.
    juce::MemoryBlock written;
    preset.loadFileAsData (written);
    rig->params.setAutomatableParam (nullptr, EQ1_L_GAIN, -1.5f);
    menu().handleSettingsMenuResult (MainMenu::savePresetToFileItem);
    ASSERT_TRUE (pumpUntil ([] { return dynamic_cast<juce::FileChooserDialogBox*> (topModal()) != nullptr; }, 60000));
    browser = findChild<juce::FileBrowserComponent> (*topModal());
    browser->setFileName ("Default");
    findButton (*topModal(), browser->getActionVerb())->triggerClick();
    ASSERT_TRUE (pumpUntil ([] { return dynamic_cast<juce::AlertWindow*> (topModal()) != nullptr; }, 60000));

    closeEditorAndExpectNothingLeft();
    juce::MemoryBlock after;
    preset.loadFileAsData (after);
    EXPECT_TRUE (after == written);
}

TEST_F (MenuUnderDisplay, ClosingTheEditorWithAFileDialogOpenClosesIt)
{
    for (auto item : { MainMenu::loadPresetFromFileItem, MainMenu::savePresetToFileItem })
    {
        if (rig->editor == nullptr)
            rig->openEditor();

        menu().handleSettingsMenuResult (item);
        ASSERT_TRUE (pumpUntil ([] { return numModal() > 0 || juce::FileChooser::isPlatformDialogAvailable(); }, 60000));

        closeEditorAndExpectNothingLeft();
        EXPECT_EQ (rig->instance.getPresetChooser(), nullptr);
    }
}

// A popup's window over the editor goes, and the framework raises the editor's window as it does
// when a popup menu closes, waiting for the X server's answer meanwhile: that takes the server's
// word that the area is to be painted again off the connection before the framework's loop saw
// it, and the loop reads the connection only when the server sends more. The area is painted
// again all the same, with nothing more from the server (no move of the pointer), each time. The
// editor lies in an opaque window, as the Standalone's: the server keeps no picture of one.
TEST_F (MenuUnderDisplay, TheAreaAClosedPopupCoveredIsPaintedAgainWithNothingMoreFromTheServer)
{
    auto screen = X11TestScreen::open();

    if (screen == nullptr)
        GTEST_SKIP() << "no XTest";

    struct Filled  : juce::Component
    {
        explicit Filled (juce::Colour c) : colour (c)  { setOpaque (true); }
        void paint (juce::Graphics& g) override         { g.fillAll (colour); }
        juce::Colour colour;
    };

    auto& editor = *rig->editor;
    const auto editorArea = editor.getScreenBounds();
    editor.removeFromDesktop();
    Filled window (juce::Colours::black);
    window.setBounds (editorArea);
    window.addAndMakeVisible (editor);
    editor.setTopLeftPosition (0, 0);
    window.addToDesktop (0);
    window.setVisible (true);

    const auto area = editorArea.withSizeKeepingCentre (200, 120);
    const auto coverPixels = [&]
    {
        const auto pixels = screen->grab (area.getX(), area.getY(), area.getWidth(), area.getHeight());
        return (int) std::count (pixels.begin(), pixels.end(), 0xff00ffu);
    };

    for (int round = 1; round <= 8; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        auto cover = std::make_unique<Filled> (juce::Colour (0xffff00ff));
        cover->setBounds (area);
        cover->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
        cover->setVisible (true);
        ASSERT_TRUE (pumpUntil ([&] { return coverPixels() == area.getWidth() * area.getHeight(); }, 60000));

        cover.reset();
        window.toFront (true);

        EXPECT_TRUE (pumpUntil ([&] { return coverPixels() == 0; }, 60000)) << coverPixels() << " pixels still show the popup";
    }

    window.removeChildComponent (&editor);
}
