// The menu bar's buttons and the bar base: colours, hover, right clicks, the snapshot
// stepper, the USB icon's blink and the bar's layout.

#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "widgets/KvMainMenu.h"
#include "widgets/MenuBarIcons.h"

#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    // The buttons are given this same object, so the tests compare against its fields and hold
    // whatever colours it has.
    const KvColourScheme scheme;

    // The colour most pixels of the content are drawn in (the background left black).
    juce::Colour contentColourOf (MenuBarButton& button)
    {
        // A software image keeps its pixels in plain memory, whatever image type the platform
        // would use by default.
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true, juce::SoftwareImageType());
        {
            // The graphics context ends with this block, so that drawing is finished before the
            // pixels are read.
            juce::Graphics g (image);
            button.paintEntireComponent (g, true);
        }

        // Only fully opaque pixels count, which leaves out the blended edges of glyphs and icons.
        // With none at all the result is the transparent default colour, which an expected opaque
        // colour does not match.
        std::map<juce::uint32, int> counts;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto p = image.getPixelAt (x, y); p.getAlpha() == 0xff)
                    ++counts[p.getARGB()];

        auto best = std::max_element (counts.begin(), counts.end(), [] (auto& a, auto& b) { return a.second < b.second; });
        return best == counts.end() ? juce::Colour() : juce::Colour (best->first);
    }

    // With the default height of 31 the content height is 0.6 * 31 = 18.6, the figure the tests
    // pass to getIdealWidth. A shape button needs its shape before this call, because it ignores a
    // content height while empty.
    template <class Button>
    void prepare (Button& b, int w = 60, int h = 31)
    {
        b.setColourScheme (scheme);
        b.setBounds (0, 0, w, h);
        b.setContentHeight (0.6f * (float) h);
    }
}

// The states build on each other: the toggle stays on from the second check to the end, so each
// disabled colour after it also shows that disabled wins over on.
TEST (MenuBarButtons, DrawInTheSchemesColoursDisabledWinningOverOn)
{
    MenuBarTextButton text ("Copy");
    MenuBarShapeButton shape;
    shape.setShape (MenuBarIcons::gear());
    prepare (text);
    prepare (shape, 31);

    for (MenuBarButton* b : { (MenuBarButton*) &text, (MenuBarButton*) &shape })
    {
        EXPECT_EQ (contentColourOf (*b), scheme.itemOff);

        b->setToggleState (true, juce::dontSendNotification);
        EXPECT_EQ (contentColourOf (*b), scheme.itemOn);

        b->setEnabled (false);
        EXPECT_EQ (contentColourOf (*b), scheme.itemDisabled);

        // A disabled parent disables the look of its buttons too.
        b->setEnabled (true);
        // The button itself is enabled again by now, so the disabled colour can come only from the
        // parent.
        juce::Component parent;
        parent.addChildComponent (*b);
        parent.setEnabled (false);
        EXPECT_EQ (contentColourOf (*b), scheme.itemDisabled);
        parent.removeChildComponent (b);
    }
}

// Hovering may affect only the painting. The bar derives button widths from getIdealWidth, so a
// hover that altered the stored font or shape would alter the layout too.
TEST (MenuBarButtons, HoveringShrinksTheContentWithoutChangingItsSize)
{
    MenuBarTextButton text ("Snapshot:");
    prepare (text, 120);
    const auto height = text.getFont().getHeight();
    const auto ideal = text.getIdealWidth (18.6f);

    // Puts the button in its hover state directly, without a mouse event.
    text.setState (juce::Button::buttonOver);
    contentColourOf (text);   // paints while hovered
    EXPECT_FLOAT_EQ (text.getFont().getHeight(), height);
    EXPECT_EQ (text.getIdealWidth (18.6f), ideal);

    MenuBarShapeButton shape;
    shape.setShape (MenuBarIcons::usb());
    prepare (shape, 31);
    const auto bounds = shape.getShape().getBounds();
    shape.setState (juce::Button::buttonOver);
    contentColourOf (shape);
    EXPECT_EQ (shape.getShape().getBounds(), bounds);
}

// Follows one button from empty through two shapes and a resize; the height set once with the
// first shape has to survive the later steps.
TEST (MenuBarButtons, AShapeKeepsItsHeightWhenReplacedAndAnEmptyOneHasNoWidth)
{
    MenuBarShapeButton shape;
    shape.setBounds (0, 0, 40, 31);
    EXPECT_EQ (shape.getIdealWidth (20.0f), 0);
    shape.setContentHeight (20.0f);   // ignored while empty
    EXPECT_TRUE (shape.getShape().isEmpty());

    shape.setShape (MenuBarIcons::analyserPower());
    shape.setContentHeight (20.0f);
    EXPECT_NEAR (shape.getShape().getBounds().getHeight(), 20.0f, 0.01f);
    // Half of the button's height of 31.
    EXPECT_NEAR (shape.getShape().getBounds().getCentreY(), 15.5f, 0.01f);
    EXPECT_NEAR (shape.getIdealWidth (20.0f), 26, 1);   // the analyser icon is 1.3 times as wide as high

    // No content height is given after this: the new icon takes over the 20 of the one it
    // replaces.
    shape.setShape (MenuBarIcons::gear());
    EXPECT_NEAR (shape.getShape().getBounds().getHeight(), 20.0f, 0.01f);

    // A resize moves the icon to the new centre at its size.
    shape.setBounds (0, 0, 60, 31);
    EXPECT_NEAR (shape.getShape().getBounds().getCentreX(), 30.0f, 0.01f);
    EXPECT_NEAR (shape.getShape().getBounds().getHeight(), 20.0f, 0.01f);
}

TEST (MenuBarButtons, ARightClickFiresTheClickAndOnlyTheFlagTellsItApart)
{
    MenuBarTextButton paste ("Paste");
    prepare (paste);
    // JUCE moves only a visible, enabled button into its over and down states, so a hidden one
    // would never click.
    paste.setVisible (true);

    std::vector<bool> clicks;
    // The flag is read inside the callback because it holds only during the click; after the
    // release it is false again.
    paste.onClick = [&] { clicks.push_back (paste.isRightButtonPressed()); };

    // Right comes before left on purpose: a flag left over from the right click would turn the
    // second entry true as well.
    for (auto buttonFlag : { juce::ModifierKeys::rightButtonModifier, juce::ModifierKeys::leftButtonModifier })
    {
        const juce::ModifierKeys held (buttonFlag);
        paste.mouseEnter (mouseEvent (paste, { 10.0f, 10.0f }));
        paste.mouseDown (mouseEvent (paste, { 10.0f, 10.0f }, held));
        paste.mouseUp (mouseEvent (paste, { 10.0f, 10.0f }, held));
        EXPECT_FALSE (paste.isRightButtonPressed());
    }

    EXPECT_EQ (clicks, (std::vector<bool> { true, false }));
}

// Being connected decides first and gives the steady active colour. Otherwise a device count above
// zero blinks, and zero gives the steady off colour.
TEST (MenuBarButtons, TheUsbIconIsSteadyWhenHeldOrAloneAndBlinksWhileUnitsWait)
{
    MenuBarUsbButton usb;
    prepare (usb, 31);
    EXPECT_FALSE (usb.isBlinking());
    EXPECT_EQ (usb.offColour, scheme.itemOff);

    // A unit listed, none held (even one another instance holds): it blinks, starting off.
    usb.setDeviceCount (1);
    EXPECT_TRUE (usb.isBlinking());
    EXPECT_EQ (usb.offColour, scheme.itemOff);
    // The blink needs the message loop to run. Seeing the active colour and then the off colour
    // again proves a whole cycle; the minute is only a limit for a hang.
    ASSERT_TRUE (pumpUntil ([&] { return usb.offColour == scheme.itemActive; }, 60000));
    ASSERT_TRUE (pumpUntil ([&] { return usb.offColour == scheme.itemOff; }, 60000));

    // The count is still 1 here, so it is the connection alone that stops the blinking, at once.
    usb.setConnected (true);
    EXPECT_FALSE (usb.isBlinking());
    EXPECT_EQ (usb.offColour, scheme.itemActive);
    usb.setDeviceCount (0);
    EXPECT_EQ (usb.offColour, scheme.itemActive);   // held: whatever the list says

    usb.setConnected (false);
    EXPECT_FALSE (usb.isBlinking());
    EXPECT_EQ (usb.offColour, scheme.itemOff);
}

// Indices run from 0 to 31 and the number button shows the index plus one.
TEST (MainMenuBase, TheStepperStaysWithinItsRangeAndStillReportsEveryStep)
{
    KvMainMenu bar;
    std::vector<int> steps;
    bar.onSnapshotChanged = [&] (int n) { steps.push_back (n); };

    // triggerClick only posts the click, so messages must be pumped before its effect can be
    // checked.
    bar.getSnapshotDownButton().triggerClick();
    pumpMessages (5);
    EXPECT_EQ (bar.getSnapshotNumberButton().getText(), "1");

    // 40 is limited to 31, shown as "32". Setting the index from code is not reported, so the list
    // below holds only the three clicks.
    bar.setSnapshotIndex (40);
    EXPECT_EQ (bar.getSnapshotNumberButton().getText(), "32");
    bar.getSnapshotUpButton().triggerClick();
    pumpMessages (5);
    bar.setSnapshotIndex (4);
    bar.getSnapshotDownButton().triggerClick();
    pumpMessages (5);

    // Down at 0 reports 0 and up at 31 reports 31, although neither moves; down from 4 reports 3.
    EXPECT_EQ (steps, (std::vector<int> { 0, 31, 3 }));
    EXPECT_EQ (bar.getSnapshotNumberButton().getText(), "4");
}

TEST (MainMenuBase, TheEditGroupIsCentredAndTheIconsSitAtTheEdges)
{
    KvMainMenu bar;
    bar.setBounds (0, 0, 1250, 31);

    EXPECT_EQ (bar.getMenuButton (KvMainMenu::settingsButtonIndex)->getBounds(), juce::Rectangle<int> (0, 0, 31, 31));
    // 1212 + 31 = 1243, which leaves 7 free at the right end, while the settings icon starts right
    // at 0.
    EXPECT_EQ (bar.getMenuButton (KvMainMenu::usbButtonIndex)->getBounds(), juce::Rectangle<int> (1212, 0, 31, 31));

    auto* undo = bar.getMenuButton (KvMainMenu::undoButtonIndex);
    auto* redo = bar.getMenuButton (KvMainMenu::redoButtonIndex);
    auto* copy = bar.getMenuButton (KvMainMenu::copyButtonIndex);
    auto* paste = bar.getMenuButton (KvMainMenu::pasteButtonIndex);
    auto* reset = bar.getMenuButton (KvMainMenu::resetButtonIndex);

    // Gaps of 25 units between the groups; every text button 12 units wider than its text.
    EXPECT_EQ (redo->getX(), undo->getRight());
    EXPECT_EQ (bar.getSnapshotsButton().getX(), redo->getRight() + 25);
    // 18.6 is 0.6 of the bar's height of 31, so the width is taken at the size the text is drawn
    // in.
    EXPECT_EQ (bar.getSnapshotsButton().getWidth(), 12 + bar.getSnapshotsButton().getIdealWidth (18.6f));
    EXPECT_EQ (bar.getSnapshotDownButton().getX(), bar.getSnapshotsButton().getRight());
    EXPECT_EQ (bar.getSnapshotNumberButton().getX(), bar.getSnapshotDownButton().getRight());
    EXPECT_EQ (copy->getX(), bar.getSnapshotUpButton().getRight() + 25);
    EXPECT_EQ (paste->getX(), copy->getRight());
    EXPECT_EQ (reset->getX(), paste->getRight() + 25);
    EXPECT_EQ (copy->getWidth(), 12 + copy->getIdealWidth (18.6f));
    // The space left of the group equals the space right of it; one unit is allowed because an odd
    // remainder cannot be split evenly.
    EXPECT_NEAR (undo->getX(), 1250 - reset->getRight(), 1);

    // Too narrow for the group: it starts left of the bar.
    bar.setSize (300, 31);
    // The group is neither shrunk nor held at 0, so code that uses these positions must expect a
    // negative x.
    EXPECT_LT (bar.getMenuButton (KvMainMenu::undoButtonIndex)->getX(), 0);
}
