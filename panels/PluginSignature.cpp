/*
 * Stacks a logo, a name line and an optional edition line, sized and spaced from the component's
 * width alone. The edition line exists only while it is shown. setEditionVisible creates or
 * destroys it, then runs resized again, which skips it when null.
 */
#include "panels/PluginSignature.h"
#include "core/constants/Fonts.h"

const char* const PluginSignature::productName = "PRAXILUMENOKTAVARIS";
const char* const PluginSignature::editionName = "Vessarine Edition";

PluginSignature::PluginSignature()
{
    // Clicks pass through the children too, to whatever lies behind.
    setInterceptsMouseClicks (false, false);
    addAndMakeVisible (logo);
    addAndMakeVisible (name);
}

PluginSignature::~PluginSignature()
{
    edition.reset();
}

void PluginSignature::resized()
{
    const int w = getWidth();

    const int lw = juce::roundToInt ((float) w * 0.82f);
    const auto& path = logo.getLogoPath();
    // The box is ten times as high as wide, so normally the width sets the scale: at w = 200, lw
    // is 164 and a path twice as wide as high comes out about 82 high.
    const auto fitted = path.getBounds().transformedBy (path.getTransformToScaleToFit (0.0f, 0.0f, (float) lw, 10.0f * (float) lw, true));
    const int lh = (int) std::ceil (fitted.getHeight());
    logo.setBounds (juce::roundToInt ((float) (w - lw) * 0.5f), 5, lw, lh);

    const int nh = juce::roundToInt ((float) w * 0.1f);
    name.setFont (Fonts::latoBold().withHeight (juce::jlimit (0.1f, 10000.0f, (float) nh * 0.67f)).withExtraKerningFactor (0.2112f));
    name.setBounds (0, juce::roundToInt ((float) logo.getBottom() * 1.12f), w, nh);

    if (edition != nullptr)
    {
        const int eh = juce::roundToInt ((float) w * 0.1f);
        edition->setFont (Fonts::latoBoldItalic().withHeight (juce::jlimit (0.1f, 10000.0f, (float) eh * 0.65f)).withExtraKerningFactor (0.46f));
        edition->setBounds (0, juce::roundToInt ((float) name.getBottom() * 0.96f), w, eh);
    }
}

void PluginSignature::setEditionVisible (bool show)
{
    if (show && edition == nullptr)
    {
        edition = std::make_unique<PluginName> (editionName);
        addAndMakeVisible (*edition);
    }
    else if (! show && edition != nullptr)
    {
        removeChildComponent (edition.get());
        edition.reset();
    }

    // Without a size yet, layout waits for the first resize.
    if (! getLocalBounds().isEmpty())
        resized();
}
