/*
 * Measures momentary, short-term and integrated loudness and the loudness range in steps of a
 * tenth of a second. push queues audio and signals the worker; run takes one block at a time from
 * the FIFO, and processBlock turns it into a sum of squares per channel. Two moving averages make
 * 400 ms and 3 s powers of these sums. The first feeds the integrated value, the second the range,
 * each through a gated histogram of levels in tenths. Results are stored for other threads to
 * read.
 */
#include "dsp/analysis/ZT4_LufsCalculator.h"
#include "dsp/analysis/AnalysisThreads.h"
#include "dsp/analysis/FifoRegions.h"

#include <cmath>

namespace
{
    // Indexed by channel in processBlock, so the table must hold maxChannels entries; the fourth
    // and fifth channels count 1.41 times.
    constexpr double channelWeights[] = { 1.0, 1.0, 1.0, 1.41, 1.41 };
    constexpr int maxChannels = 5;

    double secondsNow() noexcept    { return juce::Time::getMillisecondCounterHiRes() * 0.001; }
}

//==============================================================================
ZT4_LufsCalculator::MovingAverage::MovingAverage (int numKept, double d)
    : kept (juce::jmax (0, numKept)), values ((size_t) kept + 1, 0.0), divisor (d)
{
}

// Adds the new value to the last kept ones. With kept = 3, adding 1 and then 2 leaves 0, 0, 1, 2
// and a sum of 3. The divisor is fixed, so until the window has filled the missing blocks count as
// silence.
double ZT4_LufsCalculator::MovingAverage::add (double value) noexcept
{
    double sum = value;

    for (int i = 0; i < kept; ++i)
    {
        values[(size_t) i] = values[(size_t) i + 1];
        sum += values[(size_t) i];
    }

    values[(size_t) kept] = value;
    return sum / divisor;
}

//==============================================================================
double ZT4_LufsCalculator::loudnessOf (double power) noexcept
{
    // A power of 0.01 gives -20.691. The power is raised to powerFloor first, which bounds the
    // result for silence.
    return 10.0 * std::log10 (juce::jmax (power, powerFloor)) - 0.691;
}

ZT4_LufsCalculator::IntegratedLufsContainer::IntegratedLufsContainer (int absoluteGateTenths, int histogramFloorTenths,
                                                                      double offset)
    : histogramFloor (histogramFloorTenths), absoluteGate (absoluteGateTenths), relativeGateOffset (offset)
{
}

// Levels are whole tenths: a power of 0.01 becomes -207. The two thresholds are separate, so a
// block can enter the histogram without moving the relative gate, which follows the mean power of
// the blocks above the absolute one.
void ZT4_LufsCalculator::IntegratedLufsContainer::gate (double power)
{
    const auto tenths = juce::roundToInt (10.0 * loudnessOf (power));

    if (tenths > absoluteGate)
    {
        loudest = juce::jmax (loudest, tenths);
        gatedSum += power;
        ++gatedCount;
        relativeGate = juce::roundToInt (10.0 * (10.0 * std::log10 (gatedSum / gatedCount) - relativeGateOffset));
    }

    if (tenths > histogramFloor)
        ++histogram[tenths];
}

// Sums over distinct levels and not over blocks, so the cost does not grow with the length of the
// programme. -300 stands for no result yet.
float ZT4_LufsCalculator::IntegratedLufsContainer::addBlock (double power)
{
    gate (power);

    if (relativeGate >= loudest)
        return -300.0f;

    int n = 0;
    double energy = 0.0;

    for (auto it = histogram.lower_bound (relativeGate); it != histogram.end(); ++it)
    {
        n += it->second;
        // The inverse of loudnessOf for a stored level: -207 gives back a power of about 0.00998,
        // weighted by its number of blocks.
        energy += (float) it->second * std::pow (10.0f, ((float) it->first / 10.0f + 0.691f) * 0.1f);
    }

    if (n == 0)
        return -300.0f;

    return (float) juce::jmax (-300.0, loudnessOf (energy / n));
}

// The distance between the 10 % and 95 % points of the gated levels. With 100 gated blocks, low is
// the level of the 11th quietest and the upper end that of the 6th loudest. -1 means that there is
// no range yet.
float ZT4_LufsCalculator::LoudnessRangeContainer::addBlock (double power)
{
    gate (power);

    if (relativeGate >= loudest)
        return -1.0f;

    int n = 0;
    for (auto it = histogram.lower_bound (relativeGate); it != histogram.end(); ++it)
        n += it->second;

    double low = -300.0;
    int running = 0;

    for (auto it = histogram.lower_bound (relativeGate); it != histogram.end(); ++it)
    {
        running += it->second;
        if (running > 0.1 * n)
        {
            low = it->first * 0.1;
            break;
        }
    }

    running = 0;

    // Starts one past the loudest level, hence the decrement before each use.
    for (auto it = histogram.upper_bound (loudest); it != histogram.begin();)
    {
        --it;
        running += it->second;
        if (running > 0.05 * n)
            return (float) (it->first * 0.1 - low);
    }

    return (float) (-301.0 - low);
}

//==============================================================================
ZT4_LufsCalculator::ZT4_LufsCalculator (double sampleRate, int channels)
    : juce::Thread ("KV loudness thread"),
      blockSize (juce::jmax (1, juce::roundToInt (sampleRate / 10.0))),
      numChannels (juce::jlimit (1, maxChannels, channels)),
      windowLength (4 * blockSize)
{
    // At 48 kHz a block is 4800 samples, so the FIFO holds two seconds; AbstractFifo keeps the
    // extra slot empty.
    fifo.setTotalSize (20 * blockSize + 1);
    fifoBuffer.setSize (numChannels, fifo.getTotalSize());
    fifoBuffer.clear();

    for (int w = 0; w < 4; ++w)
    {
        windows[w].setSize (numChannels, windowLength);
        windows[w].clear();
        // The windows start one block apart, so after every block exactly one of them is full.
        windowPositions[w] = w * blockSize;
    }

    scratch.setSize (numChannels, blockSize);

    for (int c = 0; c < numChannels; ++c)
    {
        // Three kept sums and the new one span 400 ms, 29 and the new one 3 s. The divisors count
        // samples, which turns the sums of squares into mean squares.
        momentaryAverages.emplace_back (3, 4.0 * blockSize);
        shortTermAverages.emplace_back (29, 30.0 * blockSize);
    }
}

ZT4_LufsCalculator::~ZT4_LufsCalculator()
{
    // The worker uses the members, so it has to end before they are destroyed.
    stop();
}

void ZT4_LufsCalculator::stop()
{
    stopThreadAndJoin (*this, &dataEvent);
}

void ZT4_LufsCalculator::push (const juce::AudioBuffer<float>& block)
{
    FifoRegions::push (fifo, fifoBuffer, block, 0, juce::jmin (numChannels, block.getNumChannels()));
    dataEvent.signal();
}

void ZT4_LufsCalculator::run()
{
    lastTick = secondsNow();

    while (! threadShouldExit())
    {
        const auto now = secondsNow();

        if (fifo.getNumReady() < blockSize)
        {
            // Time without a full block adds up here. The 100 ms limit on the wait keeps this
            // moving and the exit request checked when no audio arrives.
            idleTime.store (idleTime.load() + (now - lastTick));
            lastTick = now;
            dataEvent.wait (100);
            continue;
        }

        // A backlog is worked off at once: waiting after every block would cap the
        // calculator at ten blocks a second and overflow the FIFO behind a producer that
        // pushes large blocks.
        idleTime.store (0.0);
        processBlock();
        lastTick = now;
    }
}

void ZT4_LufsCalculator::processBlock()
{
    int start1, size1, start2, size2;
    fifo.prepareToRead (blockSize, start1, size1, start2, size2);

    for (int w = 0; w < 4; ++w)
    {
        FifoRegions::read (fifoBuffer, start1, size1, start2, size2, windows[w], windowPositions[w], numChannels);
        windowPositions[w] = (windowPositions[w] + blockSize) % windowLength;
    }

    scratch.clear();
    // A window whose position has wrapped to 0 was just filled. Starting from blocks 0, 1, 2, 3,
    // the first pass leaves 1, 2, 3, 0 and so picks window 3, the default; the second leaves 2, 3,
    // 0, 1 and picks window 2.
    int complete = 3;
    for (int w = 0; w < 3; ++w)
    {
        if (windowPositions[w] == 0)
        {
            complete = w;
            break;
        }
    }

    double momentaryPower = 0.0, shortTermPower = 0.0;

    for (int c = 0; c < numChannels; ++c)
    {
        // The last quarter of the full window is the block just read; the averages supply the
        // older ones.
        scratch.copyFrom (c, 0, windows[complete], c, windowLength - blockSize, blockSize);

        const auto* samples = scratch.getReadPointer (c);
        float sumOfSquares = 0.0f;
        for (int i = 0; i < blockSize; ++i)
            sumOfSquares += samples[i] * samples[i];

        momentaryPower += channelWeights[c] * momentaryAverages[(size_t) c].add (sumOfSquares);
        shortTermPower += channelWeights[c] * shortTermAverages[(size_t) c].add (sumOfSquares);
    }

    momentary.store ((float) loudnessOf (momentaryPower));
    const auto shortTermLoudness = (float) loudnessOf (shortTermPower);
    shortTerm.store (shortTermLoudness);

    // The gate is in tenths, hence the division. It still stems from earlier blocks, since this
    // one is added to integrated only below.
    if (counting.load() && shortTermLoudness > integrated.getRelativeGate() / 10)
    {
        if (lowerLimit.load() > shortTermLoudness)
            countBelow.fetch_add (1);
        else if (shortTermLoudness > upperLimit.load())
            countAbove.fetch_add (1);
    }

    integratedLoudness.store (integrated.addBlock (momentaryPower));
    loudnessRange.store (range.addBlock (shortTermPower));

    fifo.finishedRead (size1 + size2);
    // Raised last, after this block's results are stored.
    blocksProcessed.fetch_add (1);
}
