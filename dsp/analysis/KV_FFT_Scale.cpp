/*
 * Draws the analyser's grid and labels over a given plot rectangle. Frequency lines get their
 * place from the supplied mapping, level lines from a linear map between maxDb and minDb. Labels
 * use the margins passed in, or strips inside the plot when a margin is empty.
 */
#include "dsp/analysis/KV_FFT_Scale.h"

// Gives one decimal only below 10 kHz and off a whole thousand: 1500 becomes "1.5k", 2000 "2k" and
// 440 "440".
juce::String KV_FFT_Scale::frequencyText (float hz)
{
    if (hz >= 1000.0f)
        return juce::String (hz / 1000.0f, hz < 10000.0f && std::fmod (hz, 1000.0f) != 0.0f ? 1 : 0) + "k";

    return juce::String (juce::roundToInt (hz));
}

void KV_FFT_Scale::paint (juce::Graphics& g, juce::Rectangle<int> plot,
                          juce::Rectangle<int> levelLabels, juce::Rectangle<int> frequencyLabels) const
{
    // An empty mapping cannot be called, and a zero range would divide by zero below.
    if (plot.isEmpty() || ! frequencyToX || maxDb <= minDb)
        return;

    g.setFont (juce::Font (11.0f));
    const auto left = (float) plot.getX(), top = (float) plot.getY();
    const auto height = (float) plot.getHeight();

    // Starts at 1 Hz and skips what lies outside the limits: 20 to 20000 leaves 20, 50, 100 and so
    // on up to 20000.
    for (float decade = 1.0f; decade <= maxHz; decade *= 10.0f)
    {
        for (auto step : { 1.0f, 2.0f, 5.0f })
        {
            const auto hz = decade * step;
            if (hz < minHz || hz > maxHz)
                continue;

            // The mapping is relative to the plot, so its left edge is added.
            const auto x = left + frequencyToX (hz);
            g.setColour (lineColour);
            g.drawVerticalLine (juce::roundToInt (x), top, top + height);

            if (showFrequencyLabels)
            {
                // Labels are 40 pixels wide and centred on their line. The inner jmax keeps the
                // limits in order when the row is narrower than that.
                const auto row = frequencyLabels.isEmpty() ? juce::Rectangle<int> (plot.getX(), plot.getBottom() - 14, plot.getWidth(), 14)
                                                           : frequencyLabels;
                // A label at either end stays whole inside its row.
                const auto labelX = juce::jlimit ((float) row.getX(), juce::jmax ((float) row.getX(), (float) row.getRight() - 40.0f), x - 20.0f);
                g.setColour (textColour);
                g.drawText (frequencyText (hz), juce::Rectangle<float> (labelX, (float) row.getY(), 40.0f, (float) row.getHeight()),
                            juce::Justification::centred, false);
            }
        }
    }

    const auto step = (maxDb - minDb) > 90.0f ? 20.0f : 10.0f;

    // Starts at the highest multiple of the step not above maxDb: 6 dB with step 10 starts at 0.
    for (auto db = std::floor (maxDb / step) * step; db >= minDb; db -= step)
    {
        const auto y = top + (maxDb - db) * height / (maxDb - minDb);
        g.setColour (lineColour);
        g.drawHorizontalLine (juce::roundToInt (y), left, left + (float) plot.getWidth());

        if (showLevelLabels)
        {
            // The top and bottom labels stay whole inside the plot, and above the frequency
            // labels when those share it.
            const auto column = levelLabels.isEmpty() ? juce::Rectangle<int> (plot.getX() + 2, 0, 34, 0) : levelLabels;
            // 28 is the label's own 14 pixels plus the 14-pixel frequency row: in a plot 184 high,
            // the lowest label starts at 156 and ends at 170, where that row begins.
            const auto lowest = top + height - (showFrequencyLabels && frequencyLabels.isEmpty() ? 28.0f : 14.0f);
            const auto labelY = juce::jlimit (top, juce::jmax (top, lowest), y - 7.0f);
            g.setColour (textColour);
            g.drawText (juce::String (juce::roundToInt (db)),
                        juce::Rectangle<float> ((float) column.getX(), labelY, (float) column.getWidth() - 2.0f, 14.0f),
                        juce::Justification::centredRight, false);
        }
    }
}
