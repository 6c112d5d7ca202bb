/*
 * Lays out the menu bar with its settings, undo, redo, snapshot, copy, paste, reset and USB
 * buttons, and keeps the current snapshot index. The arrow buttons go through stepSnapshot(),
 * which moves the index by way of setSnapshotIndex() and then reports it. Colours are copied from
 * the component's current look into the bar and its buttons, at construction and again when the
 * look changes.
 */
#include "widgets/KvMainMenu.h"
#include "widgets/KvPixelAlignedCache.h"
#include "widgets/MenuBarIcons.h"

namespace
{
    std::unique_ptr<MenuBarShapeButton> shapeButton (const juce::Path& icon)
    {
        auto b = std::make_unique<MenuBarShapeButton>();
        b->setShape (icon);
        return b;
    }
}

KvMainMenu::KvMainMenu()
{
    setOpaque (true);
    KvPixelAlignedCache::attachTo (*this);

    // The click handlers and resized() reach these buttons through getMenuButton() and index
    // constants, so the order of adding and those constants have to agree.
    menuButtons.add (shapeButton (MenuBarIcons::settings()));
    menuButtons.add (shapeButton (MenuBarIcons::undo()));
    menuButtons.add (shapeButton (MenuBarIcons::redo()));

    snapshotsButton.setText ("Snapshot:");
    snapshotDownButton.setShape (MenuBarIcons::arrowLeft());
    snapshotUpButton.setShape (MenuBarIcons::arrowRight());
    snapshotNumberButton.setText ("1");

    for (auto* text : { "Copy", "Paste", "Reset" })
        menuButtons.add (std::make_unique<MenuBarTextButton> (text));

    menuButtons.add (std::make_unique<MenuBarUsbButton>());

    for (auto* b : menuButtons)
        addAndMakeVisible (b);

    addAndMakeVisible (snapshotsButton);
    addAndMakeVisible (snapshotDownButton);
    addAndMakeVisible (snapshotUpButton);
    addAndMakeVisible (snapshotNumberButton);

    snapshotsButton.onClick = [this]
    {
        if (onSnapshotsButtonClicked)
            onSnapshotsButtonClicked();
    };
    getMenuButton (settingsButtonIndex)->onClick = [this] { showSettingsMenu(); };
    getMenuButton (usbButtonIndex)->onClick = [this] { openDeviceSelector(); };
    snapshotDownButton.onClick = [this] { stepSnapshot (-1); };
    snapshotUpButton.onClick = [this] { stepSnapshot (1); };

    // Called by hand so that the bar and buttons have their colours before any look change is
    // sent.
    lookAndFeelChanged();
}

KvMainMenu::~KvMainMenu() = default;

void KvMainMenu::setSnapshotIndex (int index)
{
    // The index runs from 0 to 31 and is shown as 1 to 32. No callback runs here, so code that
    // sets the index from outside gets no echo.
    snapshotIndex = juce::jlimit (0, 31, index);
    snapshotNumberButton.setText (juce::String (snapshotIndex + 1));
}

// The callback runs even when the index stays (down at 0, up at 31).
void KvMainMenu::stepSnapshot (int delta)
{
    setSnapshotIndex (snapshotIndex + delta);

    if (onSnapshotChanged)
        onSnapshotChanged (snapshotIndex);
}

KvColourScheme KvMainMenu::getColourScheme()
{
    return KvColourScheme::of (*this);
}

void KvMainMenu::lookAndFeelChanged()
{
    const auto scheme = getColourScheme();
    barTop = scheme.barTop;
    barBottom = scheme.barBottom;

    for (auto* b : menuButtons)
        b->setColourScheme (scheme);

    // These four are members outside menuButtons, so the loop above misses them.
    for (MenuBarButton* b : { (MenuBarButton*) &snapshotsButton, (MenuBarButton*) &snapshotDownButton,
                              (MenuBarButton*) &snapshotNumberButton, (MenuBarButton*) &snapshotUpButton })
        b->setColourScheme (scheme);

    repaint();
}

void KvMainMenu::paint (juce::Graphics& g)
{
    g.setGradientFill (juce::ColourGradient (barTop, 0.0f, 0.0f, barBottom, 0.0f, (float) getHeight(), false));
    g.fillAll();
    g.setColour (juce::Colours::black);
    // The line is centred on the bottom edge, so only its upper half falls inside the bar.
    g.drawLine (0.0f, (float) getHeight(), (float) getWidth(), (float) getHeight(), 1.0f);
}

void KvMainMenu::resized()
{
    const int H = getHeight(), W = getWidth();
    const float h = (float) H;
    // With a height of 40, gap is 32 and margin 16. The centred group holds five square buttons,
    // three gaps and four text margins: 200 + 96 + 64 plus the text widths. If those add up to 200
    // in a bar 1000 wide, x0 is 220.
    const int gap = juce::roundToInt (0.8f * h);
    const int margin = H - juce::roundToInt (0.6f * h);
    auto textWidth = [h] (MenuBarButton& b) { return b.getIdealWidth (0.6f * h); };

    auto& copy = *getMenuButton (copyButtonIndex);
    auto& paste = *getMenuButton (pasteButtonIndex);
    auto& reset = *getMenuButton (resetButtonIndex);

    // The edit group is centred in the bar.
    const int x0 = (W - 5 * H - 3 * gap - 4 * margin - textWidth (snapshotsButton)
                      - textWidth (copy) - textWidth (paste) - textWidth (reset)) / 2;

    auto place = [] (MenuBarButton& b, juce::Rectangle<int> bounds, float contentHeight)
    {
        b.setBounds (bounds);
        b.setContentHeight (contentHeight);
    };

    place (*getMenuButton (settingsButtonIndex), { 0, 0, H, H }, 0.7f * h);
    place (*getMenuButton (undoButtonIndex), { x0, 0, H, H }, 0.75f * h);
    place (*getMenuButton (redoButtonIndex), { x0 + H, 0, H, H }, 0.75f * h);

    int x = x0 + 2 * H + gap;
    place (snapshotsButton, { x, 0, margin + textWidth (snapshotsButton), H }, 0.6f * h);
    x = snapshotsButton.getRight();
    place (snapshotDownButton, { x, 0, H, H }, 0.4f * h);
    place (snapshotNumberButton, { x + H, 0, H, H }, 0.6f * h);
    place (snapshotUpButton, { x + 2 * H, 0, H, H }, 0.4f * h);

    x = snapshotUpButton.getRight() + gap;
    // Bounds are read back from the button placed before, so these calls must run from left to
    // right.
    place (copy, { x, 0, margin + textWidth (copy), H }, 0.6f * h);
    place (paste, { copy.getRight(), 0, margin + textWidth (paste), H }, 0.6f * h);
    place (reset, { paste.getRight() + gap, 0, margin + textWidth (reset), H }, 0.6f * h);

    // Leaves a fifth of the height free at the right: width 1000 and height 40 give 952 to 992.
    place (*getMenuButton (usbButtonIndex), { (int) ((float) W - 1.2f * h), 0, H, H }, h);
    repaint();
}
