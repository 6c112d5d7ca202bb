#include "widgets/KorvalinderLookAndFeel.h"
#include "core/constants/Fonts.h"
#include "core/constants/Palette.h"
#include "widgets/NativeWindowState.h"

#include <cstdlib>

KorvalinderLookAndFeel::KorvalinderLookAndFeel()
    : bold (juce::Typeface::createSystemTypefaceFor (Fonts::latoBoldData().data, Fonts::latoBoldData().size))
{
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff404040));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff404040));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xffa0a0a0));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xffa0a0a0));
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xff404040));
    setColour (juce::AlertWindow::outlineColourId, juce::Colour (0xff000000));
    setColour (juce::AlertWindow::textColourId, juce::Colour (0xffa0a0a0));
}

KorvalinderLookAndFeel::~KorvalinderLookAndFeel() = default;

juce::Typeface::Ptr KorvalinderLookAndFeel::getTypefaceForFont (const juce::Font&)
{
    return bold;
}

void KorvalinderLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                   bool highlighted, bool down)
{
    // Hover wins over the toggle state.
    if (highlighted)
        g.fillAll (Palette::highlightFaint);
    else if (button.getToggleState() || down)
        g.fillAll (Palette::shadeDarker);
    else
        g.fillAll (Palette::shadeDark);
}

void KorvalinderLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (juce::Font (bold).withHeight (0.7f * (float) button.getHeight()));
    g.setColour (Palette::foreground);
    g.drawFittedText (button.getButtonText(), 0, 0, button.getWidth(), button.getHeight(),
                      juce::Justification::centred, 1, 0.0f);
}

int KorvalinderLookAndFeel::getAlertWindowButtonHeight()
{
    return 22;
}

//==============================================================================
namespace
{
    // Modal state is one for the whole process: the framework's box blocks every editor of every
    // plug-in instance until it is answered. This one blocks only the editor it is shown over
    // (and everything, as the framework's does, when it is shown over none).
    //
    // A host may hide an editor's window instead of closing the editor: the box, a window of its
    // own, goes with it and comes back with it, still waiting for its answer. The framework
    // dismisses a modal box that stops showing, so only the box's native window is hidden (and
    // moved off the screens, where the framework's own hit tests no longer find it over other
    // windows); the box stays visible to the framework.
    class EditorAlertWindow  : public juce::AlertWindow,
                               private juce::Timer,
                               private juce::AsyncUpdater
    {
    public:
        EditorAlertWindow (const juce::String& title, const juce::String& message,
                           juce::MessageBoxIconType iconType, juce::Component* over)
            : juce::AlertWindow (title, message, iconType, over),
              editor (over != nullptr ? over->getTopLevelComponent() : nullptr)
        {
            // The framework makes the box's window at once and sends it the size of every layout
            // that follows as a request of its own. A window manager that answers late has the
            // framework take an earlier size back from the system, and send it again with the
            // next move, or with the first paint after it let go of the window's image (unused
            // for 3 s): that size stands, the box without its buttons. The window is made once
            // the box is laid out (see makeItsWindow), with that one size.
            removeFromDesktop();
        }

        // The box laid out for good: its window is made now, with that size as its only one.
        void makeItsWindow()
        {
            laidOutSize = getLocalBounds();
            juce::TopLevelWindow::addToDesktop();
        }

        ~EditorAlertWindow() override
        {
            stopTimer();
            cancelPendingUpdate();
        }

        // The framework lays a box out again, at its own size and without the room added here,
        // whenever the look is installed again (as every editor that opens does): a box laid out
        // keeps its size and its buttons' places, and is drawn again in the look.
        void lookAndFeelChanged() override
        {
            if (laidOutSize.has_value())
                repaint();
            else
                juce::AlertWindow::lookAndFeelChanged();
        }

        // Hidden with its editor, the box stays off the screens as the framework has it too. A
        // window manager letting go of the window it hid puts it back where its frame was for a
        // moment, and the framework reads that place back: there its hit tests would take the
        // hidden box to lie over another instance's editor, and a press there would reach
        // nothing. It goes off the screens again at once, before any press can come.
        void moved() override
        {
            juce::AlertWindow::moved();

            if (hiddenWithEditor && getPosition() != offScreen())
                moveTo (offScreen());
        }

        void visibilityChanged() override
        {
            juce::AlertWindow::visibilityChanged();

            if (isVisible() && editor != nullptr)
            {
                // A window manager that answers late may show the box first where its window was
                // made, or take a stale place of it back: it is brought where it was laid out,
                // as a box coming back with its editor is.
                if (! placedOnce)
                {
                    placedOnce = true;
                    startPlacing (getScreenPosition());

                    // Laid out over the editor where the framework has it. An editor's window
                    // just made may show elsewhere first (where it was made, before a busy
                    // window manager has moved it), or stand elsewhere inside a host's window:
                    // the box follows it from there (see followEditor).
                    editorPlace = editor->getScreenPosition();
                }

                followEditor();
                startTimer (20);
            }
            else
            {
                stopTimer();
                hiddenWithEditor = false;
            }
        }

        // The framework maps a modal box's window again when it brings modal boxes forward, and
        // it puts each box behind the one above it by mapping it too. Hidden again later, not
        // here: the framework answers this window's coming to the front by bringing the boxes
        // forward once more, and a box unmapped here would be mapped, and come here, for ever.
        void broughtToFront() override
        {
            juce::AlertWindow::broughtToFront();

            if (hiddenWithEditor)
                triggerAsyncUpdate();

            giveKeyboardBackToTheBoxAskedFor();
        }

        // The framework asks only the topmost box whether an event may pass: that one answers
        // for every box open, so that a box keeps its own editor waiting while another
        // instance's box shows above it.
        bool canModalEventBeSentToComponent (const juce::Component* target) override
        {
            return editor != nullptr && target != nullptr && findBoxBlocking (*target) == nullptr;
        }

        // A press or key in an editor that waits for its box brings that box forward in its
        // editor; no other instance's window is raised or given the focus.
        void inputAttemptWhenModal() override
        {
            auto* target = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();

            if (target == nullptr)
                target = juce::Component::getCurrentlyFocusedComponent();

            if (auto* box = target != nullptr ? findBoxBlocking (*target) : nullptr)
            {
                if (box->isShowing() && ! box->hiddenWithEditor)
                {
                    box->toFront (true);

                    // The framework followed that by bringing every box forward, the last one
                    // opened (maybe another instance's) on top; a window manager gives that one
                    // the keyboard too. The box asked for is brought forward again after them.
                    if (NativeWindowState::isFramed (*box))
                    {
                        NativeWindowState::activate (*box);
                        askedFor() = { box, juce::Time::getMillisecondCounter(), 0 };
                    }
                }

                return;
            }

            if (editor == nullptr)
                juce::AlertWindow::inputAttemptWhenModal();
        }

        // Dragged by the user: it stays where it is taken, and is placed no more.
        void mouseDown (const juce::MouseEvent& e) override
        {
            wantedPlace.reset();
            juce::AlertWindow::mouseDown (e);
        }

        // The framework sends keys typed into a waiting editor to the topmost box, which may be
        // another instance's: only keys typed into this box answer it.
        bool keyPressed (const juce::KeyPress& key) override
        {
            auto* focused = juce::Component::getCurrentlyFocusedComponent();

            if (editor != nullptr && focused != this && ! isParentOf (focused))
                return true;

            return juce::AlertWindow::keyPressed (key);
        }

    private:
        // The box last brought forward by a press in its editor, where a window manager runs.
        struct AskedFor
        {
            juce::Component::SafePointer<EditorAlertWindow> box;
            juce::uint32 at = 0;
            int givenBack = 0;
        };

        static AskedFor& askedFor()
        {
            static AskedFor asked;
            return asked;
        }

        // The framework brings every box forward, the last one opened on top, whenever another
        // of its windows comes to the front, and a window manager gives the keyboard to each: a
        // box asked for whose window the manager shows again a moment later would lose it to the
        // last box opened, maybe another instance's. Given back a few times, for a moment after
        // it was asked for, once the framework is done.
        void giveKeyboardBackToTheBoxAskedFor()
        {
            auto& asked = askedFor();

            if (asked.box == nullptr || asked.box.getComponent() == this || asked.givenBack >= maxTimesGivenBack
                || juce::Time::getMillisecondCounter() - asked.at > keyboardKeptForMs)
                return;

            ++asked.givenBack;
            juce::MessageManager::callAsync ([box = asked.box]
            {
                if (box != nullptr && box->isShowing() && ! box->hiddenWithEditor)
                    NativeWindowState::activate (*box);
            });
        }

        void timerCallback() override
        {
            followEditor();
        }

        void handleAsyncUpdate() override
        {
            followEditor();
        }

        // Hides the box's window while its editor's window cannot be seen, shows it again on top,
        // where it was (moved as far as the editor's window moved meanwhile), when it can. Where
        // the editor's window is comes from the system: the framework keeps one place for all
        // editors inside hosts' windows.
        void followEditor()
        {
            if (getPeer() == nullptr)
                return;

            // An editor gone while its box was hidden takes the box along, answered as its last
            // button (no, cancel); one gone while its box shows leaves the box on the screen, as
            // the framework's own box stays.
            if (editor == nullptr && hiddenWithEditor)
            {
                stopTimer();
                exitModalState (0);
                return;
            }

            const bool editorViewable = editor == nullptr
                                     || (editor->isShowing() && NativeWindowState::isWindowViewable (*editor));

            if (! editorViewable)
            {
                if (! hiddenWithEditor)
                {
                    if (hasKeyboardFocus (true))
                        giveAwayKeyboardFocus();

                    // As the system has it: the framework's idea of a framed window's place may
                    // be off by the frame. A box still being placed comes back where it is
                    // wanted: its window may not be placed yet (a box shown with a window just
                    // made, before a busy window manager has carried out its first move, still
                    // stands where it was made, in the screen's corner).
                    placeOnScreen = wantedPlace.has_value() ? *wantedPlace
                                                            : NativeWindowState::windowScreenPosition (*this).value_or (getPosition());
                    NativeWindowState::setWindowMapped (*this, false);
                    moveTo (offScreen());
                    hiddenWithEditor = true;
                }
                else if (NativeWindowState::isWindowMapped (*this))
                {
                    NativeWindowState::setWindowMapped (*this, false);
                }
            }
            else if (hiddenWithEditor)
            {
                hiddenWithEditor = false;

                // Moved with the editor's window if the host moved that meanwhile.
                const auto editorNow = editor != nullptr ? NativeWindowState::windowScreenPosition (*editor) : std::nullopt;
                const auto moved = editorPlace && editorNow ? *editorNow - *editorPlace : juce::Point<int>();
                editorPlace = editorNow;
                startPlacing (placeOnScreen + moved);
                moveTo (askedPlace);

                NativeWindowState::setWindowMapped (*this, true);
                repaint();
            }
            else if (editor != nullptr && NativeWindowState::isWindowViewable (*this))
            {
                // Where the editor's window is while it shows: a window manager takes its frame
                // away from a window it hides, which then lies that much up and left. A window
                // shown again may also still be on its way to where the manager puts it (shown
                // first where it was, then placed): a box coming back follows it there.
                const auto editorNow = NativeWindowState::windowScreenPosition (*editor);

                if (wantedPlace && editorPlace && editorNow && *editorNow != *editorPlace)
                {
                    *wantedPlace += *editorNow - *editorPlace;
                    placingTicks = maxPlacingTicks;
                    placingSince = juce::Time::getMillisecondCounter();
                }

                editorPlace = editorNow;
                comeWhereWanted();

                // A window manager restacks windows its own way, and the framework puts a box
                // behind the box above it (which may be one hidden with its editor) behind the
                // manager's back: this one stays in front of its own editor. (Without a manager
                // the framework's stacking holds, and a raise here would only take the focus.)
                if (NativeWindowState::isFramed (*this) && ! NativeWindowState::isInFrontOf (*this, *editor))
                {
                    NativeWindowState::putInFrontOf (*this, *editor);
                }
            }
        }

        // From now on, for a moment, the box is brought to that place (see comeWhereWanted).
        void startPlacing (juce::Point<int> place)
        {
            wantedPlace = place;
            askedPlace = place;
            placingTicks = maxPlacingTicks;
            placingSince = juce::Time::getMillisecondCounter();
        }

        // A window manager places a window shown again by its frame's corner: where the window
        // itself lands depends on whether the framework knew the frame when it was moved. Asked
        // again, off by as much the other way, it lands where it was. A window manager that
        // answers late may also show a new box where its window was made, or where the framework,
        // reading the window's place before the manager had placed it, takes it to be. Kept up
        // for a moment after the box got there, while its editor's window may still move.
        void comeWhereWanted()
        {
            if (! wantedPlace)
                return;

            const auto now = NativeWindowState::windowScreenPosition (*this);

            // Still far from there: a window manager that answers late has yet to carry out
            // the move asked for. Placed a while longer, and the framework is not told the old
            // place meanwhile (asked for after the move, that place would stand).
            const bool stillOnItsWay = now && isFarFrom (*now, *wantedPlace)
                                    && juce::Time::getMillisecondCounter() - placingSince < maxPlacingMs;

            if (placingTicks-- <= 0 && ! stillOnItsWay)
            {
                wantedPlace.reset();

                // The framework hears of no move of the manager's frame, and may still take the
                // box to be where the system had it before the manager placed it: it is told
                // where the box is, so that no later change of its own sends the box back there.
                if (now && isFarFrom (getScreenPosition(), *now))
                    moveTo (*now);

                return;
            }

            if (! now || *now == *wantedPlace)
                return;

            // Off by about a frame from where it was asked: asked off by as much the other way.
            // Anywhere else (a place the framework took back from the system before the window
            // manager had placed it): asked for the wanted place itself again.
            if (! isFarFrom (*now, askedPlace))
                askedPlace += *wantedPlace - *now;
            else
                askedPlace = *wantedPlace;

            moveTo (askedPlace);
        }

        // Farther apart than a window manager's frame could make them.
        static bool isFarFrom (juce::Point<int> a, juce::Point<int> b)
        {
            return std::abs (a.x - b.x) > maxFrameOffset || std::abs (a.y - b.y) > maxFrameOffset;
        }

        // A move sends the size along: always the one laid out, never one the framework took
        // back from the system meanwhile.
        void moveTo (juce::Point<int> topLeft)
        {
            setBounds (laidOutSize.value_or (getLocalBounds()).withPosition (topLeft));
        }

        // Off every screen: seen nowhere, over no other window.
        juce::Point<int> offScreen() const
        {
            const auto screens = juce::Desktop::getInstance().getDisplays().getTotalBounds (false);
            return { screens.getX() - getWidth() - 10000, screens.getY() - getHeight() - 10000 };
        }

        // Whether this box keeps target waiting: target lies in this box's editor, not in the box.
        bool blocks (const juce::Component& target) const
        {
            return editor != nullptr && target.getTopLevelComponent() == editor.getComponent()
                && &target != this && ! isParentOf (&target);
        }

        static EditorAlertWindow* findBoxBlocking (const juce::Component& target)
        {
            auto& modal = *juce::ModalComponentManager::getInstance();

            for (int i = 0; i < modal.getNumModalComponents(); ++i)
                if (auto* box = dynamic_cast<EditorAlertWindow*> (modal.getModalComponent (i)))
                    if (box->blocks (target))
                        return box;

            return nullptr;
        }

        juce::Component::SafePointer<juce::Component> editor;
        juce::Point<int> placeOnScreen;
        std::optional<juce::Point<int>> editorPlace;
        std::optional<juce::Point<int>> wantedPlace;   // where it comes back, kept while it is being placed
        juce::Point<int> askedPlace;
        int placingTicks = 0;
        juce::uint32 placingSince = 0;
        static constexpr int maxPlacingTicks = 50;
        static constexpr juce::uint32 maxPlacingMs = 10000;
        static constexpr int maxFrameOffset = 64;
        static constexpr juce::uint32 keyboardKeptForMs = 2000;
        static constexpr int maxTimesGivenBack = 4;
        bool hiddenWithEditor = false;
        bool placedOnce = false;
        std::optional<juce::Rectangle<int>> laidOutSize;   // set once the box is laid out and on the screen
    };
}

juce::AlertWindow* KorvalinderLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                              const juce::String& button1, const juce::String& button2,
                                                              const juce::String& button3, juce::MessageBoxIconType iconType,
                                                              int numButtons, juce::Component* associatedComponent)
{
    auto* box = new EditorAlertWindow (title, message, iconType, associatedComponent);

    // The framework's buttons: a lone one answers Return and Escape; of two, the first answers
    // Return and the second Escape; of three, the third answers Escape; each of several also
    // answers its first letter, unless the first two share it.
    const auto letter = [] (const juce::String& text) { return juce::KeyPress ((int) juce::CharacterFunctions::toLowerCase (text[0]), 0, 0); };

    if (numButtons == 1)
    {
        box->addButton (button1, 0, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::returnKey));
    }
    else
    {
        const auto first = letter (button1);
        const auto second = letter (button2) == first ? juce::KeyPress() : letter (button2);

        if (numButtons == 2)
        {
            box->addButton (button1, 1, juce::KeyPress (juce::KeyPress::returnKey), first);
            box->addButton (button2, 0, juce::KeyPress (juce::KeyPress::escapeKey), second);
        }
        else if (numButtons == 3)
        {
            box->addButton (button1, 1, first);
            box->addButton (button2, 2, second);
            box->addButton (button3, 0, juce::KeyPress (juce::KeyPress::escapeKey));
        }
    }

    // And the framework's current look around them: 25 more on every side, the buttons lower.
    box->setBounds (box->getBounds().withSizeKeepingCentre (box->getWidth() + 50, box->getHeight() + 50));

    for (auto* child : box->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            button->setBounds (button->getBounds() + juce::Point<int> (25, 40));

    box->makeItsWindow();
    return box;
}

//==============================================================================
namespace
{
    struct SharedLookState
    {
        std::unique_ptr<KorvalinderLookAndFeel> look;
        int uses = 0;
    };

    SharedLookState& sharedLook()
    {
        static SharedLookState state;
        return state;
    }
}

SharedKorvalinderLook::SharedKorvalinderLook()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& state = sharedLook();

    if (state.uses++ == 0)
    {
        state.look = std::make_unique<KorvalinderLookAndFeel>();
        // Fonts resolved through the previous default look are cached by name and style.
        juce::Typeface::clearTypefaceCache();
    }

    juce::Desktop::getInstance().setDefaultLookAndFeel (state.look.get());
}

SharedKorvalinderLook::~SharedKorvalinderLook()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& state = sharedLook();

    if (--state.uses > 0)
        return;

    if (&juce::Desktop::getInstance().getDefaultLookAndFeel() == state.look.get())
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);

    juce::Typeface::clearTypefaceCache();
    state.look.reset();
}

KorvalinderLookAndFeel& SharedKorvalinderLook::get() const noexcept
{
    return *sharedLook().look;
}

int SharedKorvalinderLook::getUseCount() noexcept
{
    return sharedLook().uses;
}
