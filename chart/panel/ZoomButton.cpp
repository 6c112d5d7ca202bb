/*
 * Draws the graph-scale button and runs the menu behind it. A menu choice is written to
 * GRAPH_SCALE in the parameter store rather than to the button; scale and label change in
 * nonAutomatableParamChanged, which has the label's outline rebuilt. showGraphScaleMenu and
 * menuClosed form a pair around POPUPMENUOPENED, and the destructor covers a menu still open when
 * the button goes.
 */
#include "chart/panel/ZoomButton.h"

#include "core/ParameterTables.h"
#include "core/constants/Fonts.h"
#include "widgets/LmtLafHelpers.h"

ZoomButton::ZoomButton (KvParamsManager& m)
    : Kv_ComponentWithHint<juce::Button> ("Zoom Button"), manager (&m)
{
    setHint (manager, NON_AUTOMATABLE_PARAM_ID, GRAPH_SCALE);
    onClick = [this] { showGraphScaleMenu(); };
}

ZoomButton::~ZoomButton()
{
    // The menu outlives its button until the framework notices, and its result then finds
    // no button: the flag is put right here, while the store is certainly there.
    if (menuShowing)
        manager->setNonAutomatableParam (nullptr, POPUPMENUOPENED, false);

    // menuLook is a member, so menus drawn with it have to close before it is destroyed.
    closePopupMenusDrawnWith (menuLook);
    menu.reset();
}

void ZoomButton::nonAutomatableParamChanged (int index, juce::var value)
{
    if (index != GRAPH_SCALE)
        return;

    // Only 0 selects the 15 dB scale; a value of 1 or anything else gives scale 1 and the label
    // -6.
    scale = value == juce::var (0) ? 0 : 1;
    label = scale == 0 ? "-15" : "-6";

    // The label's outline is made in resized, so new text needs a fresh run; without a size yet,
    // the first layout does it.
    if (getWidth() > 0 && getHeight() > 0)
        resized();
}

void ZoomButton::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    backgroundPath.clear();
    backgroundPath.addRoundedRectangle (0.0f, 0.0f, w, h, 3.75f);
    backgroundPath.applyTransform (juce::AffineTransform::scale (0.9f, 0.9f, w / 2.0f, h / 2.0f));

    auto font = Fonts::latoRegular();
    font.setHeight (15.0f);
    addFittedTextToPath (labelPath, font, label, 0.0f, 0.0f, w, h, juce::Justification::centred, 0.0f, true);
    repaint();
}

void ZoomButton::paintButton (juce::Graphics& g, bool, bool)
{
    g.setColour (juce::Colour (hovered ? 0xff39373b : 0xff211f23));
    g.fillPath (backgroundPath);
    g.setColour (juce::Colour (0xffa0a0a0));
    g.fillPath (labelPath);
}

void ZoomButton::mouseEnter (const juce::MouseEvent& e)
{
    hovered = true;
    Kv_ComponentWithHint<juce::Button>::mouseEnter (e);
}

void ZoomButton::mouseExit (const juce::MouseEvent& e)
{
    hovered = false;
    Kv_ComponentWithHint<juce::Button>::mouseExit (e);
}

void ZoomButton::showGraphScaleMenu()
{
    menu.reset();
    manager->setNonAutomatableParam (nullptr, POPUPMENUOPENED, true);
    menuShowing = true;

    menu = std::make_unique<juce::PopupMenu>();
    menu->addItem (1, juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) + "6dB", true, scale > 0);
    menu->addItem (2, juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) + "15dB", true, scale < 1);
    menuLook.rowCount = 2;
    menu->setLookAndFeel (&menuLook);

    // The result arrives later, so the callback holds a pointer that turns null if the button is
    // deleted first.
    juce::Component::SafePointer<ZoomButton> button (this);
    menu->showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this)
                                                   .withParentComponent (getParentComponent())
                                                   .withStandardItemHeight (30),
                         [button] (int result)
                         {
                             if (button != nullptr)
                                 button->menuClosed (result);
                         });

    // setAlwaysOnTop acts only on a change, so switching it off first lets the second call bring
    // the button to the front again.
    setAlwaysOnTop (false);
    setAlwaysOnTop (true);
}

void ZoomButton::menuClosed (int result)
{
    // Item 1 writes 1 and item 2 writes 0; a dismissal leaves the scale alone but still clears the
    // flag below.
    if (result == 1 || result == 2)
        manager->setNonAutomatableParam (nullptr, GRAPH_SCALE, result == 1 ? 1 : 0);

    menuLook.rowCount = 0;
    menuShowing = false;
    manager->setNonAutomatableParam (nullptr, POPUPMENUOPENED, false);
}
