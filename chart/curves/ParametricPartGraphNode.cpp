/*
 * Computes one parametric band as a bell or, for the two outer bands, optionally as a shelf.
 * Parameter callbacks and drag messages store the new value, refresh the filter prototypes it
 * affects and then rebuild the path, in that order, because computeResponse() reads the prototypes
 * and not the stored values. A drag also writes its three values back to the manager. update()
 * reloads every value, so it brings the node up to date whatever changed while it was not
 * listening.
 */
#include "chart/curves/ParametricPartGraphNode.h"

#include "chart/handles/ParametricFilterHandle.h"
#include "chart/BandIdentities.h"
#include "core/ParameterTables.h"
#include "dsp/response/BandMagnitudes.h"

namespace
{
    // Distance from a parameter of one band to the same parameter of the next. The index sums
    // below rely on all four bands having the same layout, with channel 1 directly after channel
    // 0: band 2 of channel 1 finds its gain at EQ1_L_GAIN + 2 * parametersPerBand + 1.
    constexpr int parametersPerBand = EQ2_L_BYPASS - EQ1_L_BYPASS;
    constexpr float shelfQ = 0.707f;

    // Bands 1 and 2 have no shelf switch and get -1, which is tested before the switch is listened
    // to or read.
    int shelfIndexFor (int band, int channel) noexcept
    {
        return band == 0 ? EQ1_L_SHELF_ENABLE + channel : band == 3 ? EQ4_L_SHELF_ENABLE + channel : -1;
    }
}

ParametricPartGraphNode::ParametricPartGraphNode (ChartPanel& p, int ch, juce::Colour c, int b)
    : LMT_GraphPartNode (p, ch, c, (SectionMasks::eq1 << b) << (SectionMasks::rightShift * ch)),
      band (b),
      bypassIndex (EQ1_L_BYPASS + parametersPerBand * b + ch),
      frequencyIndex (EQ1_L_FREQUENCY + parametersPerBand * b + ch),
      gainIndex (EQ1_L_GAIN + parametersPerBand * b + ch),
      qIndex (EQ1_L_BANDWIDTH + parametersPerBand * b + ch),
      shelfIndex (shelfIndexFor (b, ch)),
      lowShelfBand (b == 0)
{
    // A neutral band until the parameters arrive.
    setPeakingPrototype (peaking, 1000.0f, 0.0f, 1.6f);
    setLowShelfPrototype (lowShelf, 1000.0f, 0.0f, shelfQ);
    setHighShelfPrototype (highShelf, 1000.0f, 0.0f, shelfQ);
    createHandle();
}

ParametricPartGraphNode::~ParametricPartGraphNode()
{
    setActive (false);
}

void ParametricPartGraphNode::createHandle()
{
    handle = std::make_unique<ParametricFilterHandle> (panel, sectionMask, channel, colour, &handlePosition, band);
}

void ParametricPartGraphNode::setActive (bool active)
{
    const auto shown = isShown (active);

    listenToAutomatable ({ bypassIndex, frequencyIndex, gainIndex, qIndex }, shown);

    if (shelfIndex >= 0)
        listenToAutomatable ({ shelfIndex }, shown);

    listenToNonAutomatable ({ SELECTED_CHANNEL, MOUSE_OVER_EDITOR, MOUSE_OVER_FILTER, MOUSE_DRAG_FILTER }, shown);
    listenToNonAutomatable ({ HANDLE_XYQ_DRAG }, shown, true);

    if (handle != nullptr)
        handle->setActive (shown);
}

// Keeps the bell and the band's shelf both current, whichever is shown, so that flipping the SHELF
// switch needs no new coefficients.
void ParametricPartGraphNode::setBlocks()
{
    setPeakingPrototype (peaking, frequency, gain, q);

    if (shelfIndex >= 0)
    {
        if (lowShelfBand)
            setLowShelfPrototype (lowShelf, frequency, gain, shelfQ);
        else
            setHighShelfPrototype (highShelf, frequency, gain, shelfQ);
    }
}

void ParametricPartGraphNode::update()
{
    bypassed = juce::roundToInt (manager.getAutomatableParam (bypassIndex)) != 0;
    frequency = manager.getAutomatableParam (frequencyIndex);
    gain = manager.getAutomatableParam (gainIndex);
    q = manager.getAutomatableParam (qIndex);
    shelfOn = shelfIndex >= 0 && juce::roundToInt (manager.getAutomatableParam (shelfIndex)) != 0;

    // The shelf too: a hidden channel's update may have stored these values already, and
    // the listeners' first calls then find nothing changed.
    setBlocks();
    setFlag (engaged, ! bypassed);
    rebuildPath();
    setBandEngaged (! bypassed);

    if (handle != nullptr)
        handle->setValues (frequency, gain, q);
}

void ParametricPartGraphNode::automatableParamChanged (int index, float value)
{
    if (index == frequencyIndex || index == gainIndex)
    {
        // Frequency and gain need the same steps, so the reference picks the field and the rest is
        // shared.
        auto& stored = index == frequencyIndex ? frequency : gain;

        if (value == stored)
            return;

        stored = value;
        setBlocks();
        rebuildPath();

        if (handle != nullptr)
        {
            if (index == frequencyIndex)
                handle->setFrequency (frequency);
            else
                handle->setGain (gain);
        }
    }
    else if (index == qIndex)
    {
        if (value == q)
            return;

        // The shelves keep their fixed Q.
        q = value;
        setPeakingPrototype (peaking, frequency, gain, q);
        rebuildPath();

        if (handle != nullptr)
            handle->setQ (q);
    }
    else if (index == shelfIndex)
    {
        const auto on = juce::roundToInt (value) != 0;

        if (on != shelfOn)
        {
            shelfOn = on;
            // Redrawing is enough here: setBlocks() has kept the shelf's prototype current while
            // the bell was shown.
            rebuildPath();
        }
    }
    else if (index == bypassIndex)
    {
        applyBypass (value);
    }
}

void ParametricPartGraphNode::nonAutomatableParamChanged (int index, juce::var value)
{
    if (applyPointerState (index, value) || index != HANDLE_XYQ_DRAG || ! isHandleDragMessageFor (value, sectionMask))
        return;

    // The message carries frequency, gain and Q at places 1 to 3. They are stored before the
    // writes below, so a callback with the same value would find nothing to do.
    frequency = (float) (double) value[1];
    gain = (float) (double) value[2];
    q = (float) (double) value[3];
    setBlocks();

    manager.setAutomatableParam (asSource(), gainIndex, gain);
    manager.setAutomatableParam (asSource(), qIndex, q);
    manager.setAutomatableParam (asSource(), frequencyIndex, frequency);

    if (handle != nullptr)
    {
        handle->setGain (gain);
        handle->setFrequency (frequency);
        handle->setQ (q);
    }

    rebuildPath();
}

void ParametricPartGraphNode::computeResponse()
{
    if (curve.isEmpty())
        return;

    curve.resetMagnitudes();

    // shelfOn can be true only for bands 0 and 3, so the last branch is band 3's high shelf.
    if (! shelfOn)
        applyPeakingMagnitude (curve.grid, peaking);
    else if (lowShelfBand)
        applyLowShelfMagnitude (curve.grid, lowShelf);
    else
        applyHighShelfMagnitude (curve.grid, highShelf);

    magnitudesToDecibels (curve.grid);
}

void ParametricPartGraphNode::updateHandlePosition()
{
    handlePosition = { frequencyToX (frequency), valueToY (gain) };
}
