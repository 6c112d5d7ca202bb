/*
 * Builds the header's controls, lays them out in a row and shows or hides some of them as two
 * parameters change. The controls get the same parameter manager, except the signature, which this
 * view updates itself. The listeners are registered once the children exist, because the callbacks
 * dereference them.
 */
#include "panels/HeaderPanelView.h"
#include "core/ParameterTables.h"
#include "widgets/KvPixelAlignedCache.h"

HeaderPanelView::HeaderPanelView (KvParamsManager* p)
    : params (p)
{
    setName ("HeaderPanelView");
    setOpaque (true);   // its gradient covers it: nothing behind it needs painting

    engage = std::make_unique<EngageButton> (params);
    addAndMakeVisible (*engage);

    masterGain = std::make_unique<MasterGain> (params);
    addAndMakeVisible (*masterGain);

    focus = std::make_unique<FocusComponent> (params);
    addAndMakeVisible (*focus);

    channelSelector = std::make_unique<ChannelSelector> (params);
    addAndMakeVisible (*channelSelector);

    channelMode = std::make_unique<ChannelMode> (params);
    addAndMakeVisible (*channelMode);

    signature = std::make_unique<PluginSignature>();
    addAndMakeVisible (*signature);

    params->addAutomatableListener (this, EQ_MODE);
    params->addNonAutomatableListener (this, CONNECTED_DEV_SN);
    KvPixelAlignedCache::attachTo (*this);    // still while the chart and analyser animate
}

HeaderPanelView::~HeaderPanelView()
{
    // Unregistering here, before the members are destroyed, keeps a late callback from reaching a
    // deleted child.
    params->removeAutomatableListener (this, EQ_MODE);
    params->removeNonAutomatableListener (this, CONNECTED_DEV_SN);
}

bool HeaderPanelView::isEditionSerialNumber (juce::int64 serialNumber) noexcept
{
    // One unsigned comparison tests both ends: 1000 to 1049 pass, while 999 gives -1, which wraps
    // to a huge number and fails.
    return (juce::uint64) (serialNumber - 1000) <= 49;
}

void HeaderPanelView::resized()
{
    const int w = getWidth(), h = getHeight();
    // At a height of 100 this is 22 - 12 = 10, the common top edge of the controls right of the
    // engage switches.
    const int c = juce::roundToInt ((float) (h - 56) * 0.5f) - 12;

    engage->setBounds (16, 4, 68, h - 8);
    masterGain->setBounds (w - 106 - 12 - 31, c, 106, 68);
    // The next three take their left edge from the neighbour placed before, so the order matters:
    // 109, 280 and 389.
    channelMode->setBounds (engage->getRight() + 25, c, 150, 56);
    channelSelector->setBounds (channelMode->getRight() + 21, c, 90, 56);
    focus->setBounds (channelSelector->getRight() + 19, c, 51, 56);
    signature->setBounds (juce::roundToInt ((float) (w - 212) * 0.5f), 2, 212, 85);

    background = juce::ColourGradient (juce::Colour (0xff292a30), 0.0f, 0.0f, juce::Colour (0xff181419), 0.0f, (float) h, false);
}

void HeaderPanelView::paint (juce::Graphics& g)
{
    g.setGradientFill (background);
    g.fillAll();
}

void HeaderPanelView::automatableParamChanged (int index, float value)
{
    if (index != EQ_MODE)
        return;

    // The value arrives as a float, so it is rounded before the comparison; any mode but 0 shows
    // both controls.
    const bool stereo = juce::roundToInt (value) == 0;
    channelSelector->setVisible (! stereo);
    focus->setVisible (! stereo);
}

void HeaderPanelView::nonAutomatableParamChanged (int index, juce::var value)
{
    if (index == CONNECTED_DEV_SN)
        signature->setEditionVisible (isEditionSerialNumber ((juce::int64) value));
}
