#pragma once

#include "dsp/analysis/KvWaveformVisualiser.h"

/**
    The waveform display on a decibel scale with a third series: both channels are drawn
    as shapes rising from the floor (20 log10 of each point, -90 dB at or below zero),
    the third series of a KvWaveOutlineProcessor as an open line. The transform maps the
    decibel range (default -60 .. 0 dB) onto the share of the height.

    Threads: as KvWaveformVisualiser.
*/
class KvWaveOutlineVisualiser  : public KvWaveformVisualiser
{
public:
    KvWaveOutlineVisualiser (KvWaveOutlineProcessor& source, const double* pointsPerSecond);
    ~KvWaveOutlineVisualiser() override;

    void setDecibelRange (float minDb, float maxDb);

    static float toDecibels (float value) noexcept;

protected:
    void drawLatestPaths (juce::Graphics&, const PathSet&) override;
    void updateTransform() override;
    void buildPaths (PathSet& slot, float offset) override;

private:
    float minDb = -60.0f, maxDb = 0.0f;
};
