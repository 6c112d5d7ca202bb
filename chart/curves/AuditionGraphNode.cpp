/*
 * Turns the audition state held by the parameter manager into a shaded region and fades it in or
 * out. Selecting this node's channel makes it listen to AUDITING_OPTION and the bands' parameters;
 * switching that option on adds the two audition codes and the handle drags. A new code picks the
 * region and starts the fade, while drags and parameter changes only move the region. Frames then
 * advance the fade, and its end hides the component if nothing is shown.
 */
#include "chart/curves/AuditionGraphNode.h"

#include "core/ParameterTables.h"
#include "core/ValueRanges.h"
#include "dsp/audition/AuditionBand.h"

namespace
{
    constexpr int noCode = AuditionBand::numCodes;  // no code is this: the next value counts as a change
}

AuditionGraphNode::AuditionGraphNode (KvParamsManager& m, int ch, juce::Colour c)
    : GraphColouredNode (c), manager (m), channel (ch)
{
    frames.onFrame = [this] (double dt)
    {
        animate (dt);
        repaint();
    };

    frames.onFinish = [this]
    {
        finishAnimation();
        repaint();
    };

    for (int index = 0; index < numAutomatableParams; ++index)
        ranges[index] = parameterRangeFor (index);

    setInterceptsMouseClicks (false, false);
    manager.addNonAutomatableListener (this, SELECTED_CHANNEL);
}

AuditionGraphNode::~AuditionGraphNode()
{
    // The channel listener goes first, then setActive removes the rest, so that no notification is
    // left registered to a destroyed node.
    manager.removeNonAutomatableListener (this, SELECTED_CHANNEL);
    setActive (false);
    ranges.clear();
    frames.stop();
}

float AuditionGraphNode::valueOf (int index) const
{
    // An index outside the manager's range reads as 0.
    return juce::isPositiveAndBelow (index, manager.getNumAutomatableParams()) ? manager.getAutomatableParam (index) : 0.0f;
}

//==============================================================================
void AuditionGraphNode::setActive (bool on)
{
    if (on)
    {
        manager.addNonAutomatableListener (this, AUDITING_OPTION);

        // The followed indices are those of the left channel; adding the channel (0 or 1) gives
        // this node's own parameter.
        for (auto index : AuditionShading::getFollowedParameters())
            manager.addAutomatableListener (this, index + channel);

        return;
    }

    for (auto index : AuditionShading::getFollowedParameters())
        manager.removeAutomatableListener (this, index + channel);

    // Includes the three listeners that are added only when AUDITING_OPTION turns on, so a channel
    // change in the middle of an audition drops them too.
    for (auto index : { AUDITING_OPTION, FILTER_AUDITION_LEFT, FILTER_AUDITION_RIGHT, HANDLE_XYQ_DRAG })
        manager.removeNonAutomatableListener (this, index);
}

void AuditionGraphNode::nonAutomatableParamChanged (int index, juce::var value)
{
    switch (index)
    {
        case SELECTED_CHANNEL:
            selectedChannel = (int) value;

            if (selectedChannel == channel)
            {
                setActive (true);
            }
            else
            {
                // A channel that loses the selection disappears at once, without a fade.
                setVisible (false);
                setActive (false);
            }
            break;

        case AUDITING_OPTION:
            if ((bool) value)
            {
                manager.addNonAutomatableListener (this, FILTER_AUDITION_LEFT);
                manager.addNonAutomatableListener (this, FILTER_AUDITION_RIGHT);
                manager.addNonAutomatableListener (this, HANDLE_XYQ_DRAG, true);
                break;
            }

            // Auditioning switched off: nothing stays soloed.
            engaged = false;
            // The fade targets are set before the frames start, and the region itself is kept so
            // that it can fade out in place.
            updateColourState();
            startAnimation();
            rebuildPath();

            // A code is written back to 0 only if it isn't 0 already, and before this node stops
            // listening to it.
            if ((int) manager.getNonAutomatableParam (FILTER_AUDITION_LEFT) != 0)
                manager.setNonAutomatableParam (nullptr, FILTER_AUDITION_LEFT, 0);

            manager.removeNonAutomatableListener (this, HANDLE_XYQ_DRAG);
            manager.removeNonAutomatableListener (this, FILTER_AUDITION_LEFT);

            if ((int) manager.getNonAutomatableParam (FILTER_AUDITION_RIGHT) != 0)
                manager.setNonAutomatableParam (nullptr, FILTER_AUDITION_RIGHT, 0);

            manager.removeNonAutomatableListener (this, FILTER_AUDITION_RIGHT);
            break;

        case FILTER_AUDITION_LEFT:
        case FILTER_AUDITION_RIGHT:
            // The side the code came from decides whose parameters are read, which may differ from
            // this node's channel for the passive bands.
            applyAuditionCode (index == FILTER_AUDITION_LEFT ? 0 : 1, (int) value);
            break;

        case HANDLE_XYQ_DRAG:
            // Without an auditioned band a drag has nothing to move; a drag of another band's
            // handle yields no region and leaves the shading as it was.
            if (const auto code = auditionBand.load(); code != 0)
            {
                if (auto region = AuditionShading::forDrag (code, value, (float) width))
                {
                    shading = *region;
                    rebuildPath();
                }
            }
            break;

        default:
            break;
    }
}

void AuditionGraphNode::applyAuditionCode (int channelOfValue, int code)
{
    // The exchange stores the new code and returns the old one, so a repeated code neither
    // rebuilds the paths nor restarts the fade. The code stays stored even if one of the returns
    // below leaves the region unchanged.
    if (auditionBand.exchange (code) == code)
        return;

    if (code == AuditionBand::none)
    {
        // Only the flag changes: the old region stays in place for the fade-out to draw.
        engaged = false;
    }
    else
    {
        // The digital bands' regions are drawn only on the channel shown; an unknown code
        // changes nothing.
        if (AuditionShading::needsShownChannel (code) && selectedChannel != channel)
            return;

        const auto region = AuditionShading::forCode (code, channelOfValue, [this] (int i) { return valueOf (i); }, (float) width);

        if (! region)
            return;

        shading = *region;
        engaged = true;
    }

    // Sets the fade targets from the engaged flag before the frames that move towards them are
    // started.
    updateColourState();
    rebuildPath();
    startAnimation();
}

void AuditionGraphNode::automatableParamChanged (int index, float value)
{
    const auto code = auditionBand.load();

    if (code == AuditionBand::none)
        return;

    if (auto region = AuditionShading::forChange (code, channel, index, value, [this] (int i) { return valueOf (i); }, (float) width))
    {
        // Only the paths are rebuilt: a parameter change moves the region without restarting the
        // fade.
        shading = *region;
        rebuildPath();
    }
}

//==============================================================================
void AuditionGraphNode::update()
{
    // The region in pixels of the new size: the current code counts as new.
    if (juce::roundToInt ((double) manager.getNonAutomatableParam (AUDITING_OPTION)) == 0)
        return;

    // Region offsets are fractions of the width in pixels. Without this swap applyAuditionCode
    // would return early on the unchanged code and keep the offsets of the old width.
    auditionBand.exchange (noCode);
    const auto index = channel == 0 ? FILTER_AUDITION_LEFT : FILTER_AUDITION_RIGHT;
    nonAutomatableParamChanged (index, (int) manager.getNonAutomatableParam (index));
}

void AuditionGraphNode::setValueRange (juce::Range<float> dB, bool)
{
    GraphNodeWithPath::setValueRange (dB, false);
}

void AuditionGraphNode::setFrequencyRange (juce::Range<float> hz, bool)
{
    GraphNode::setFrequencyRange (hz, false);

    // Before the first layout there is no width to map frequencies to; setSize brings the region
    // up to date later.
    if (width > 0)
        rebuildPath();
}

void AuditionGraphNode::setSize (int newWidth, int newHeight, bool)
{
    GraphNodeWithPath::setSize (newWidth, newHeight, false);
    update();
}

void AuditionGraphNode::resized()
{
    // The three-argument overload sizes the graph node only; it isn't the component's own setSize,
    // so this doesn't call itself.
    setSize (getWidth(), getHeight(), false);
}

void AuditionGraphNode::rebuildPath()
{
    shading.buildPaths ([this] (float f) { return frequencyToX (f); }, width, height, areaPath, outlinePath);
    repaint();
}

void AuditionGraphNode::paint (juce::Graphics& g)
{
    const auto colourOfShade = juce::Colour (shadeColour);
    area.fill (g, colourOfShade, areaPath);
    outline.fill (g, colourOfShade, outlinePath);
}

//==============================================================================
void AuditionGraphNode::updateColourState()
{
    // Changing from one auditioned band to another leaves the targets alone: the region moves
    // while the fade carries on.
    if (engaged == shown)
        return;

    shown = engaged;
    area.retarget (shown ? 0.65f : 0.0f);
    outline.retarget (shown ? 1.0f : 0.0f);
}

void AuditionGraphNode::animate (double elapsedMs)
{
    area.advance (elapsedMs);
    outline.advance (elapsedMs);
}

void AuditionGraphNode::finishAnimation()
{
    area.finish();
    outline.finish();

    // Hiding waits for the end of the fade-out; done earlier, it would cut the fade short.
    if (! shown)
        setVisible (false);
}

void AuditionGraphNode::startAnimation()
{
    // Needed for a fade-out as well, since a hidden component isn't painted.
    setVisible (true);
    frames.start (*this);
}

void AuditionGraphNode::advanceFrame (double nowMs)
{
    frames.advanceFrame (nowMs);
}
