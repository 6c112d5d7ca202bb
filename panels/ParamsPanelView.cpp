/*
 * Builds two sets of seven boxes, one per channel, and stacks both sets on the same bounds so that
 * switching channel only flips visibility. Parameter callbacks drive the rest: a channel or mode
 * change picks the visible set, and a mode or lock change recomputes the gain limits of the
 * affected knob pairs. The tables below are matched by index, so their order must stay in step
 * with the box positions.
 */
#include "panels/ParamsPanelView.h"
#include "chart/BandIdentities.h"
#include "chart/GainLock.h"
#include "core/ParameterTables.h"
#include "core/constants/Palette.h"
#include "panels/ShownChannel.h"
#include "widgets/KvPixelAlignedCache.h"

namespace
{
    const int boxMasks[ParamsPanelView::numBoxesPerChannel] { SectionMasks::hpf, SectionMasks::eq1, SectionMasks::eq2, SectionMasks::eq3,
                                                              SectionMasks::eq4, SectionMasks::loBoost, SectionMasks::lpf };
    const int lockIndices[] { EQ1_LOCK, EQ2_LOCK, EQ3_LOCK, EQ4_LOCK };

    struct Column
    {
        int x, w;
    };

    // Each column starts one unit after the previous one ends: 140 + 138 + 1 = 279, and 696 + 415
    // + 1 = 1112. The last ends at 1112 + 138 = 1250, the panel's design width.
    const Column boxColumns[ParamsPanelView::numBoxesPerChannel] { { 1, 138 }, { 140, 138 }, { 279, 138 }, { 418, 138 },
                                                                   { 557, 138 }, { 696, 415 }, { 1112, 138 } };

    juce::Range<float> rangeOf (const ParamSlider& knob)
    {
        const auto& r = knob.getContinuousRange();
        return { (float) r.start, (float) r.end };
    }
}

void linkGainSliderRanges (ParamSlider* left, ParamSlider* right, bool linked)
{
    if (left == nullptr || right == nullptr)
        return;

    if (! linked)
    {
        for (auto* knob : { left, right })
        {
            const auto r = rangeOf (*knob);
            knob->setGainLimits (r.getStart(), juce::jmax (r.getEnd(), r.getStart()));
        }

        return;
    }

    // Both gains are read before either knob's limits change, so the two results rest on the same
    // pair of values.
    const auto limits = gainLockLimits ((float) left->getValue(), (float) right->getValue(), rangeOf (*left), rangeOf (*right));
    left->setGainLimits (limits.left.getStart(), limits.left.getEnd());
    right->setGainLimits (limits.right.getStart(), limits.right.getEnd());
}

ParamsPanelView::ParamsPanelView (KvParamsManager* p)
    : params (*p)
{
    setName ("ParamsPanelView");

    for (auto mask : boxMasks)
        addChildComponent (leftBoxes.add (new FilterParamsBox (params, mask, false)));

    for (auto mask : boxMasks)
        addChildComponent (rightBoxes.add (new FilterParamsBox (params, SectionMasks::right (mask), true)));

    for (auto index : lockIndices)
        params.addAutomatableListener (this, index);

    params.addAutomatableListener (this, EQ_MODE);
    params.addNonAutomatableListener (this, SELECTED_CHANNEL);

    // Opaque obliges paint() to cover the whole area, which its fillAll does.
    setOpaque (true);
    KvPixelAlignedCache::attachTo (*this);    // still while the chart and analyser animate
}

ParamsPanelView::~ParamsPanelView()
{
    // Listeners go before the boxes, since the callbacks index into both arrays unchecked.
    for (auto index : lockIndices)
        params.removeAutomatableListener (this, index);

    params.removeAutomatableListener (this, EQ_MODE);
    params.removeNonAutomatableListener (this, SELECTED_CHANNEL);

    rightBoxes.clear();
    leftBoxes.clear();
}

void ParamsPanelView::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
}

void ParamsPanelView::resized()
{
    // Leaves one unit free above and below: a height of 165 gives boxes 163 high.
    const int hb = juce::roundToInt ((float) getHeight()) - 2;

    for (int i = 0; i < numBoxesPerChannel; ++i)
    {
        leftBoxes.getUnchecked (i)->setBounds (boxColumns[i].x, 1, boxColumns[i].w, hb);
        rightBoxes.getUnchecked (i)->setBounds (boxColumns[i].x, 1, boxColumns[i].w, hb);
    }

    repaint();
}

void ParamsPanelView::nonAutomatableParamChanged (int index, juce::var)
{
    if (index == SELECTED_CHANNEL)
        showSelectedChannel();
}

void ParamsPanelView::showSelectedChannel()
{
    const auto first = showsFirstChannel (params);

    for (int i = 0; i < numBoxesPerChannel; ++i)
    {
        leftBoxes.getUnchecked (i)->setVisible (first);
        rightBoxes.getUnchecked (i)->setVisible (! first);
    }
}

void ParamsPanelView::applyGainLock (int band, float lockValue)
{
    // The lock counts only while EQ_MODE is non-zero; otherwise both knobs get their full range
    // back.
    const bool linked = juce::roundToInt (lockValue) != 0 && juce::roundToInt (params.getAutomatableParam (EQ_MODE)) != 0;
    // Box 0 is the HPF, so band 0 (EQ1) sits in box 1.
    linkGainSliderRanges (leftBoxes.getUnchecked (band + 1)->getGainKnob(), rightBoxes.getUnchecked (band + 1)->getGainKnob(), linked);
}

void ParamsPanelView::automatableParamChanged (int index, float value)
{
    if (index == EQ_MODE)
    {
        showSelectedChannel();

        // The mode gates every lock, so all four pairs are redone from their current lock values.
        for (int band = 0; band < 4; ++band)
            applyGainLock (band, params.getAutomatableParam (lockIndices[band]));

        return;
    }

    for (int band = 0; band < 4; ++band)
        if (index == lockIndices[band])
            applyGainLock (band, value);
}
