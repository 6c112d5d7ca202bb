/*
 * Arranges two level bars, their peak markers, a scale and captions, and turns readings in dB into
 * levels relative to the top of the scale. The meter type sets that top and the range, which the
 * ruler, bars and markers must share for a reading to line up with the scale. The captions get
 * their first text in resized.
 */
#include "panels/IOMeterPanel.h"

#include "core/constants/Fonts.h"
#include "widgets/KvPixelAlignedCache.h"

IOMeterPanel::IOMeterPanel (bool output)
    : isOutput (output)
{
    ruler.setRange (3, -15, 3);

    // The casts give the list one element type, as bars and markers differ in class.
    for (auto* bar : { (IOMeterPeak*) &markerL, (IOMeterPeak*) &markerR, (IOMeterPeak*) &barL, (IOMeterPeak*) &barR })
        bar->setRange (range);

    for (auto* label : { &labelL, &labelR, &labelRoute, &labelType })
    {
        label->setColour (juce::Label::textColourId, juce::Colour (0x80a0a0a0));
        label->setInterceptsMouseClicks (false, false);
    }

    // Later children lie in front, so the markers come after the bars they cover.
    for (auto* child : std::initializer_list<juce::Component*> { &ruler, &labelL, &labelR, &labelRoute, &labelType,
                                                                 &barL, &barR, &markerL, &markerR })
        addAndMakeVisible (child);

    setOpaque (true);
    setInterceptsMouseClicks (false, false);
    KvPixelAlignedCache::attachTo (*this);    // redrawn only when a reading moves a segment
}

void IOMeterPanel::setMeterType (int type)
{
    if (type == meterType)
        return;

    meterType = type;
    // A reading of -6 dB is 9 below the top in PEAK, half of the 18 dB range, but 6 of 27 in RMS.
    top = type == 0 ? 3.0f : 0.0f;
    const auto bottom = type == 0 ? -15.0f : -27.0f;
    range = std::abs (top - bottom);

    ruler.setRange ((int) top, (int) bottom, 3);

    for (auto* bar : { (IOMeterPeak*) &markerL, (IOMeterPeak*) &markerR, (IOMeterPeak*) &barL, (IOMeterPeak*) &barR })
        bar->setRange (range);

    labelType.setText (typeText(), juce::dontSendNotification);
}

// Channel 0 is the left bar, any other number the right one. Readings beyond the scale are limited
// to its ends.
void IOMeterPanel::setLevel (int channel, float dB)
{
    (channel == 0 ? barL : barR).setLevel (relative (dB));
}

void IOMeterPanel::setPeakHoldLevel (int channel, float dB)
{
    (channel == 0 ? markerL : markerR).setLevel (relative (dB));
}

void IOMeterPanel::resized()
{
    const auto w = (float) getWidth();
    const auto rulerWidth = (int) (w - 51.5f);
    // The bars sit at the left edge for the output and at the right for the input, with the ruler
    // on the other side. At a width of 100, x0 is 2 or 50.
    const auto x0 = isOutput ? 2 : (int) (w - 49.5f);
    const auto x1 = (int) (x0 + 25);

    // The ruler reaches 9 units beyond the bars at both ends (13 to 369 against 22 to 360).
    ruler.setBounds (isOutput ? (int) w - 2 - rulerWidth : 2, 13, rulerWidth, 356);
    barL.setBounds (x0, 22, 22, 338);
    // A marker needs exactly its bar's bounds, because both derive their segment count from their
    // height.
    markerL.setBounds (x0, 22, 22, 338);
    barR.setBounds (x1, 22, 22, 338);
    markerR.setBounds (x1, 22, 22, 338);
    labelL.setBounds (x0, 2, 22, 20);
    labelR.setBounds (x1, 2, 22, 20);
    labelRoute.setBounds (x0 - 4, 362, 55, 18);
    labelType.setBounds (x0 - 4, labelRoute.getBottom() - 4, 55, 18);

    auto font = Fonts::latoRegular();
    const auto setLabel = [&font] (juce::Label& label, const juce::String& text, float height, juce::Justification justification)
    {
        label.setFont (font.withHeight (height));
        label.setJustificationType (justification);
        label.setText (text, juce::dontSendNotification);
    };

    setLabel (labelL, "L", 13.75f, juce::Justification::centred);
    setLabel (labelR, "R", 13.75f, juce::Justification::centred);
    // The route caption is the smallest text of the editor: at 12.5 units over the whole
    // width of its box (no side border) it stays legible at the smallest scale.
    setLabel (labelRoute, isOutput ? "OUTPUT" : "INPUT", routeFontHeight, juce::Justification::centred);
    labelRoute.setBorderSize ({ 1, 0, 1, 0 });
    // Uses the current type, so a setMeterType call made before the first layout is kept.
    setLabel (labelType, typeText(), 13.75f, juce::Justification::centredTop);
}

void IOMeterPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff181419));
}
