#include "widgets/InPlacePopupMenu.h"
#include "widgets/NativeWindowState.h"
#include "widgets/PopupDismissal.h"

//==============================================================================
// What closes the popup besides its owner: a press on any component of the process that is not
// the popup (its own editor's, another instance's, another window's), Escape in its editor, and,
// from what the system says, a press outside the editor's window or the window going out of
// sight. A press is left to go where it was going.
class InPlacePopupMenu::Dismissal  : private juce::MouseListener,
                                     private juce::KeyListener,
                                     private juce::Timer
{
public:
    Dismissal (InPlacePopupMenu& p, juce::Component& top) : popup (p), editor (&top)
    {
        juce::Desktop::getInstance().addGlobalMouseListener (this);
        top.addKeyListener (this);

        const auto pointer = NativeWindowState::queryPointer (top);
        rules.start (! pointer || pointer->buttonDown);
        startTimer (20);
    }

    ~Dismissal() override
    {
        stop();
    }

    // Safe from inside this object's own callbacks.
    void stop()
    {
        if (! std::exchange (watching, false))
            return;

        stopTimer();
        juce::Desktop::getInstance().removeGlobalMouseListener (this);

        if (editor != nullptr)
            editor->removeKeyListener (this);

        editor = nullptr;
    }

private:
    void mouseDown (const juce::MouseEvent& e) override
    {
        if (e.eventComponent != &popup && ! popup.isParentOf (e.eventComponent))
            popup.close();
    }

    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        if (key != juce::KeyPress (juce::KeyPress::escapeKey))
            return false;

        popup.close();
        return true;
    }

    void timerCallback() override
    {
        // An editor with no window (drawn off screen) is never judged by one.
        if (editor == nullptr || editor->getPeer() == nullptr)
            return;

        const auto pointer = NativeWindowState::queryPointer (*editor);
        const bool viewable = editor->isShowing() && NativeWindowState::isWindowViewable (*editor);

        if (rules.shouldClose (pointer && pointer->buttonDown, ! pointer || pointer->insideWindow, viewable))
            popup.close();
    }

    InPlacePopupMenu& popup;
    juce::Component::SafePointer<juce::Component> editor;
    PopupDismissal rules;
    bool watching = true;
};

//==============================================================================
InPlacePopupMenu::InPlacePopupMenu()
{
    setName ("InPlacePopupMenu");
    setAlwaysOnTop (true);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

InPlacePopupMenu::~InPlacePopupMenu()
{
    close();
}

juce::PopupMenu::Options InPlacePopupMenu::options() const
{
    return juce::PopupMenu::Options().withParentComponent (getParentComponent());
}

void InPlacePopupMenu::show (const juce::PopupMenu& menu, juce::LookAndFeel& look, juce::Component& parent,
                             juce::Rectangle<int> targetArea, int standardItemHeight, std::function<void()> whenClosed,
                             int passThroughMs)
{
    close();

    // The last watch may be what is closing the popup now: it goes a turn later.
    if (dismissal != nullptr)
        juce::MessageManager::callAsync ([old = std::exchange (dismissal, nullptr)] {});

    setLookAndFeel (&look);
    parent.addChildComponent (this);

    const auto opts = options();
    const auto border = look.getPopupMenuBorderSizeWithOptions (opts);
    int width = 0, y = border;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        int w = 0, h = 0;

        if (auto* custom = item.customComponent.get())
            custom->getIdealSize (w, h);
        else
            look.getIdealPopupMenuItemSizeWithOptions (item.text, item.isSeparator, standardItemHeight, w, h, opts);

        rows.push_back ({ item, { border, y, w, h } });
        width = juce::jmax (width, w);
        y += h;
    }

    // Every row as wide as the widest, as in the framework's popups.
    for (auto& row : rows)
    {
        row.area.setWidth (width);

        if (auto* custom = row.item.customComponent.get())
        {
            addAndMakeVisible (custom);
            custom->setBounds (row.area);
        }
    }

    // Where the framework places a popup inside a parent component: below the target area
    // (above it when there is clearly more room there), at its left edge, kept one unit off the
    // left and top edges of the parent's visible area and six off its right and bottom. A target
    // above the parent, as the menu bar is above the root view, puts the popup at its top.
    auto area = parent.getLocalBounds();

    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (parent.getScreenBounds()))
        area = parent.getLocalArea (nullptr, parent.getScreenBounds().reduced (border)
                                                   .getIntersection (display->safeAreaInsets.subtractedFrom (display->totalArea)));

    const auto size = juce::Point<int> (width + 2 * border, y + border);
    const auto spaceUnder = area.getBottom() - targetArea.getBottom();
    const auto spaceOver = targetArea.getY() - area.getY();
    const auto below = size.y < spaceUnder - 30 || spaceUnder >= spaceOver;
    const auto x = juce::jmax (area.getX() + 1, juce::jmin (area.getRight() - (size.x + 6), targetArea.getX()));
    const auto top = juce::jmax (area.getY() + 1, juce::jmin (area.getBottom() - (size.y + 6),
                                                              below ? targetArea.getBottom() : targetArea.getY() - size.y));
    setBounds (x, top, size.x, size.y);

    onClosed = std::move (whenClosed);
    open = true;
    passThroughUntil = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, passThroughMs);
    dismissal = std::make_shared<Dismissal> (*this, *parent.getTopLevelComponent());
    setVisible (true);
    toFront (false);
}

void InPlacePopupMenu::close()
{
    if (! open)
        return;

    open = false;
    dismissal->stop();
    setVisible (false);

    // The rows are the menu's: they leave this component now and are kept alive a turn longer.
    std::vector<juce::ReferenceCountedObjectPtr<juce::PopupMenu::CustomComponent>> retired;

    for (auto& row : std::exchange (rows, {}))
    {
        if (auto* custom = row.item.customComponent.get())
        {
            removeChildComponent (custom);
            retired.push_back (custom);
        }
    }

    juce::MessageManager::callAsync ([retired = std::move (retired)] {});

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);

    setLookAndFeel (nullptr);

    if (auto whenClosed = std::exchange (onClosed, nullptr))
        whenClosed();
}

void InPlacePopupMenu::paint (juce::Graphics& g)
{
    auto& look = getLookAndFeel();
    const auto opts = options();
    look.drawPopupMenuBackgroundWithOptions (g, getWidth(), getHeight(), opts);

    for (auto& row : rows)
    {
        if (row.item.customComponent != nullptr)
            continue;

        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (row.area);
        look.drawPopupMenuItemWithOptions (g, row.area, false, row.item, opts);
    }
}

bool InPlacePopupMenu::hitTest (int, int)
{
    return (juce::int32) (juce::Time::getMillisecondCounter() - passThroughUntil) >= 0;
}
