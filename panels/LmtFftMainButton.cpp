#include "panels/LmtFftMainButton.h"
#include "panels/HeaderPowerButton.h"

LmtFftMainButton::LmtFftMainButton() : juce::Button ("button")
{
    setClickingTogglesState (true);

    // Only the pointer switches the analyser: a Return or a space typed while no value box
    // is open must not reach it.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void LmtFftMainButton::resized()
{
    if (getHeight() < 1)
        return;

    const auto images = HeaderPowerButton::cachedImages (getHeight(), { offImageCode, onImageCode, downImageCode });
    offImage = images[0];
    onImage = images[1];
    downImage = images[2];
}

void LmtFftMainButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto& image = down ? downImage : (getToggleState() ? onImage : offImage);

    if (! image.isValid() || g.getClipBounds().isEmpty())
        return;

    g.drawImageTransformed (image, juce::AffineTransform::scale (0.5f));
}
