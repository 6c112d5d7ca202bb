#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <map>
#include <vector>

/**
    A loudness meter after ITU-R BS.1770 and EBU Tech 3342 on a thread of its own:
    momentary (400 ms) and short-term (3 s) loudness, gated integrated loudness, loudness
    range, and counts of short-term values below and above a target band.

    It measures the samples it is given and filters nothing: feed it K-weighted audio
    (KWeightingFilter, one per channel) for readings in LUFS.

    Construction (the standards' values): 100 ms blocks (round (rate / 10) samples), the
    unit of work; four windows of four blocks staggered by one block, of which the newest
    block is measured; momentary = mean square over the last 4 blocks, short-term over
    the last 30; absolute gates at -70 LUFS (-700 tenths) and histogram floors there too;
    relative gates 10 LU (integrated) and 20 LU (range) below the gated mean; the FIFO
    holds 2 s; target-band counting off, band -24 .. -22 LUFS. Up to five channels with
    the BS.1770 weights 1, 1, 1, 1.41, 1.41.

    Threads: push on the producer's thread (copies and signals, no lock, no allocation);
    the calculator's own thread does the rest; the getters are atomic and may be read
    anywhere. start and stop on one controlling thread.
*/
class ZT4_LufsCalculator  : public juce::Thread
{
public:
    /** The mean of the newest values of a running series (sum of the kept earlier values and
        the new one, over a fixed divisor).
    */
    class MovingAverage
    {
    public:
        MovingAverage (int numKept, double divisor);
        double add (double value) noexcept;

    private:
        int kept;
        std::vector<double> values;     // kept + 1: the earlier values, then the newest
        double divisor;
    };

    /** Gated block loudness, kept as a histogram in tenths of LU; answers the integrated
        loudness of all blocks so far.
    */
    class IntegratedLufsContainer
    {
    public:
        IntegratedLufsContainer (int absoluteGateTenths = -700, int histogramFloorTenths = -700,
                                 double relativeGateOffset = 10.691);
        virtual ~IntegratedLufsContainer() = default;

        /** Takes one block power; answers the present result. */
        virtual float addBlock (double power);

        int getRelativeGate() const noexcept    { return relativeGate; }
        int getLoudestBlock() const noexcept    { return loudest; }
        const std::map<int, int>& getHistogram() const noexcept  { return histogram; }

    protected:
        void gate (double power);

        int histogramFloor;
        int loudest = std::numeric_limits<int>::min();
        double gatedSum = 0.0;
        int gatedCount = 0;
        std::map<int, int> histogram;
        int absoluteGate;
        int relativeGate = std::numeric_limits<int>::max();
        double relativeGateOffset;
    };

    /** The same gating 20 LU below the mean; answers the loudness range (EBU Tech 3342):
        the 95th less the 10th percentile of the gated short-term values.
    */
    class LoudnessRangeContainer  : public IntegratedLufsContainer
    {
    public:
        LoudnessRangeContainer() : IntegratedLufsContainer (-700, -700, 20.691) {}
        float addBlock (double power) override;
    };

    explicit ZT4_LufsCalculator (double sampleRate, int numChannels = 2);
    ~ZT4_LufsCalculator() override;

    /** Writes what fits of the block into the FIFO and wakes the calculator. */
    void push (const juce::AudioBuffer<float>& block);

    void start()    { startThread (juce::Thread::Priority::normal); }
    void stop();

    void setCounting (bool on) noexcept                     { counting.store (on); }
    void setTargetBand (double lower, double upper) noexcept    { lowerLimit.store (lower); upperLimit.store (upper); }

    float getMomentary() const noexcept         { return momentary.load(); }
    float getShortTerm() const noexcept         { return shortTerm.load(); }
    float getIntegrated() const noexcept        { return integratedLoudness.load(); }
    float getLoudnessRange() const noexcept     { return loudnessRange.load(); }
    int getCountBelow() const noexcept          { return countBelow.load(); }
    int getCountAbove() const noexcept          { return countAbove.load(); }
    double getIdleTime() const noexcept         { return idleTime.load(); }
    int getBlocksProcessed() const noexcept     { return blocksProcessed.load(); }

    int getBlockSize() const noexcept           { return blockSize; }
    int getNumChannels() const noexcept         { return numChannels; }
    int getFreeSpace() const noexcept           { return fifo.getFreeSpace(); }
    int getNumReady() const noexcept            { return fifo.getNumReady(); }

    void run() override;

    /** The power of -300 LUFS: every logarithm is taken of at least this. */
    static constexpr double powerFloor = 1.1724653045822945e-30;

    /** Loudness of a power: 10 log10 (max (P, floor)) - 0.691. */
    static double loudnessOf (double power) noexcept;

private:
    void processBlock();

    juce::AbstractFifo fifo { 1 };
    juce::AudioBuffer<float> fifoBuffer;
    juce::WaitableEvent dataEvent;

    const int blockSize;
    const int numChannels;
    const int windowLength;
    juce::AudioBuffer<float> windows[4];
    int windowPositions[4] {};
    juce::AudioBuffer<float> scratch;

    std::vector<MovingAverage> momentaryAverages;
    std::vector<MovingAverage> shortTermAverages;

    IntegratedLufsContainer integrated;
    LoudnessRangeContainer range;

    std::atomic<float> momentary { -300.0f }, shortTerm { -300.0f }, integratedLoudness { -300.0f }, loudnessRange { -1.0f };

    std::atomic<bool> counting { false };
    std::atomic<double> lowerLimit { -24.0 }, upperLimit { -22.0 };
    std::atomic<int> countBelow { 0 }, countAbove { 0 };

    double lastTick = 0.0;
    std::atomic<double> idleTime { 0.0 };
    std::atomic<int> blocksProcessed { 0 };

    JUCE_DECLARE_NON_COPYABLE (ZT4_LufsCalculator)
};
