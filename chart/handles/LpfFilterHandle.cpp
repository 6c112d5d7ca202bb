/*
 * Gives CutFilterHandle what is particular to a low-pass band: its frequency and bypass
 * parameters, its drag message and its audition code. Frequency is the one parameter it moves, so
 * the message carries no gain or Q.
 */
#include "chart/handles/LpfFilterHandle.h"

#include "chart/BandIdentities.h"
#include "core/ParameterTables.h"
#include "dsp/audition/AuditionBand.h"

LpfFilterHandle::LpfFilterHandle (ChartPanel& p, int mask, int ch, juce::Colour c, const juce::Point<float>* centre)
    : CutFilterHandle (p, mask, ch, c, centre, LPF_L_FREQUENCY, LPF_L_BYPASS)
{
    setMovedParameters ({ frequencyIndex });
}

LpfFilterHandle::~LpfFilterHandle()
{
    setActive (false);
}

juce::var LpfFilterHandle::makeDragMessage() const
{
    return makeHandleDragMessage (sectionMask, frequency);
}

int LpfFilterHandle::getAuditionCode() const
{
    return AuditionBand::lpf;
}
