#include "widgets/InPlacePopupMenu.h"

//==============================================================================
// Presses anywhere in the popup's editor (its parent's top-level component) that are not on
// the popup close it; the press itself is left to go where it was going.
class InPlacePopupMenu::OutsidePresses  : private juce::MouseListener
{
public:
    OutsidePresses (InPlacePopupMenu& p, juce::Component& top) : popup (p), editor (&top)
    {
        top.addMouseListener (this, true);
    }

    ~OutsidePresses() override
    {
        stop();
    }

    // Safe from inside this listener's own callback.
    void stop()
    {
        if (editor != nullptr)
            editor->removeMouseListener (this);

        editor = nullptr;
    }

private:
    void mouseDown (const juce::MouseEvent& e) override
    {
        if (e.eventComponent != &popup && ! popup.isParentOf (e.eventComponent))
            popup.close();
    }

    InPlacePopupMenu& popup;
    juce::Component::SafePointer<juce::Component> editor;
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
                             juce::Rectangle<int> targetArea, int standardItemHeight, std::function<void()> whenClosed)
{
    close();
    outsidePresses.reset();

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
    outsidePresses = std::make_unique<OutsidePresses> (*this, *parent.getTopLevelComponent());
    setVisible (true);
    toFront (false);
}

void InPlacePopupMenu::close()
{
    if (! open)
        return;

    open = false;
    outsidePresses->stop();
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
