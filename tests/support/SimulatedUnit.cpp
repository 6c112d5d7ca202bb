/*
 * Plays the device end of a HID pipe: it holds one status report and two memory reports, hands
 * them to a reader, and merges written answers back into them. It has no thread of its own;
 * periodic rounds are queued inside read() when they fall due, so nothing is produced while nobody
 * reads. One mutex guards the state, and the helpers ending in Locked expect it to be held. open()
 * gives out the current generation, and cutConnections() raises it, which makes reads and writes
 * with an older one fail.
 */
#include "support/SimulatedUnit.h"

#include <atomic>

namespace lmt::test
{
    namespace
    {
        // The counter runs through the whole process, so two units with the same serial number
        // still get different paths. If serial 7 is the first unit made, its path ends in "7-1".
        juce::String makeUniquePath (int serialNumber)
        {
            static std::atomic<int> counter { 0 };
            return "simulated/hidraw-" + juce::String (serialNumber) + "-" + juce::String (++counter);
        }

        // The bits of each byte that the unit takes from an answer: the fields of its reports.
        struct WritableBits
        {
            int byte;
            juce::uint8 mask;
        };

        // Everything not listed keeps the unit's own value, such as the serial number in bytes 1
        // and 2. Of byte 51 only the lowest bit is taken, the one setActiveMemory writes, so an
        // answer can switch the active memory.
        constexpr WritableBits statusWritableBits[] =
        {
            { 51, 0x01 }, { 56, 0xff }, { 57, 0xff }, { 61, 0xff }, { 63, 0x06 }
        };

        std::vector<WritableBits> memoryWritableBits()
        {
            std::vector<WritableBits> bits { { 1, 0xf7 } };

            // The second channel repeats the layout 28 bytes further on: bytes 3 to 29 become 31
            // to 57. Bytes 6 and 34 are left out, so answers do not change them.
            for (auto channelOffset : { 0, 28 })
            {
                bits.push_back ({ 3 + channelOffset, 0x1f });
                bits.push_back ({ 4 + channelOffset, 0x0f });
                bits.push_back ({ 5 + channelOffset, 0x7f });

                for (int byte = 7; byte <= 29; ++byte)
                    bits.push_back ({ byte + channelOffset, 0xff });
            }

            bits.push_back ({ 59, 0xff });
            bits.push_back ({ 60, 0xff });
            return bits;
        }

        HidReport makeMemory (HidReportKind kind)
        {
            HidReport m;
            m.setKind (kind);

            // Both channels start with the same values; the second gain byte of the second
            // channel, for instance, is 14 + 28 = 42.
            for (auto channelOffset : { 0, 28 })
            {
                m[3 + channelOffset] = 0x10 | 0x04;     // engaged, HPF slope
                m[5 + channelOffset] = 0x7f;            // every section bypassed
                m[8 + channelOffset] = 155;             // HPF resonance 0
                m[9 + channelOffset] = 30;              // LPF 38 kHz
                for (auto gainByte : { 11, 14, 17, 20 })
                    m[gainByte + channelOffset] = 125;  // 0 dB
                for (auto bandwidthByte : { 12, 15, 18, 21 })
                    m[bandwidthByte + channelOffset] = 15; // Q 1.6
                m[28 + channelOffset] = 228;            // hi cut 0
            }

            m[59] = 58;                                 // 0 dB
            m[60] = 58;
            return m;
        }
    }

    SimulatedUnit::SimulatedUnit (int serial, juce::uint16 vendor, juce::uint16 product)
        : serialNumber (serial), vendorId (vendor), productId (product), path (makeUniquePath (serial))
    {
        status.setKind (HidReportKind::status);
        // The high byte comes first and only the low 16 bits are kept: serial 0x1234 gives 0x12
        // and 0x34.
        status[1] = (juce::uint8) ((serial >> 8) & 0xff);
        status[2] = (juce::uint8) (serial & 0xff);

        // Levels are 16-bit two's complement in tenths of a dB: 0x10000 - 1200 is 0xfb50, stored
        // as 0xfb and 0x50.
        for (int level = 0; level < 16; ++level)
            setLevelWord (level, 0x10000 - 1200); // -120.0 dB

        memories[0] = makeMemory (HidReportKind::memoryA);
        memories[1] = makeMemory (HidReportKind::memoryB);
    }

    //==============================================================================
    HidReport SimulatedUnit::getStatusReport() const
    {
        const std::lock_guard<std::mutex> sl (lock);
        return status;
    }

    HidReport SimulatedUnit::getMemoryReport (int index) const
    {
        const std::lock_guard<std::mutex> sl (lock);
        return memories[(size_t) juce::jlimit (0, 1, index)];
    }

    HidReport SimulatedUnit::getActiveMemoryReport() const
    {
        // The index and the report are read under one lock, so a switch of memory cannot fall
        // between them.
        const std::lock_guard<std::mutex> sl (lock);
        return memories[(size_t) activeMemoryLocked()];
    }

    int SimulatedUnit::getActiveMemory() const
    {
        const std::lock_guard<std::mutex> sl (lock);
        return activeMemoryLocked();
    }

    void SimulatedUnit::setActiveMemory (int index)
    {
        const std::lock_guard<std::mutex> sl (lock);
        // Any index but 0 selects the second memory, and the other bits of the byte stay. Nothing
        // is queued here; the reader learns of the change from the next status report.
        status[51] = (juce::uint8) ((status[51] & ~1) | (index != 0 ? 1 : 0));
    }

    void SimulatedUnit::turnKnob (int byte, juce::uint8 value)
    {
        const std::lock_guard<std::mutex> sl (lock);
        // Changes the active memory only, and the reader sees it when that memory is next sent.
        memory (activeMemoryLocked())[byte] = value;
    }

    void SimulatedUnit::setSwitch (int byte, juce::uint8 mask, bool on)
    {
        const std::lock_guard<std::mutex> sl (lock);
        auto& b = memory (activeMemoryLocked())[byte];
        b = (juce::uint8) (on ? (b | mask) : (b & ~mask));
    }

    void SimulatedUnit::setMemoryByte (int index, int byte, juce::uint8 value)
    {
        const std::lock_guard<std::mutex> sl (lock);
        memory (index)[byte] = value;
    }

    void SimulatedUnit::setStatusByte (int byte, juce::uint8 value)
    {
        const std::lock_guard<std::mutex> sl (lock);
        status[byte] = value;
    }

    void SimulatedUnit::setLevelWord (int level, int word)
    {
        // The levels lie in two runs: 0 to 7 in bytes 12 to 27, and 8 to 15 in bytes 29 to 44,
        // with byte 28 skipped. Level 9 is therefore at bytes 31 and 32, high byte first.
        const auto byte = level < 8 ? 12 + 2 * level : 29 + 2 * (level - 8);
        const std::lock_guard<std::mutex> sl (lock);
        status[byte] = (juce::uint8) ((word >> 8) & 0xff);
        status[byte + 1] = (juce::uint8) (word & 0xff);
    }

    //==============================================================================
    void SimulatedUnit::setReportIntervalMs (int milliseconds)
    {
        const std::lock_guard<std::mutex> sl (lock);
        reportIntervalMs = juce::jmax (0, milliseconds);
        // Makes a round due at once, and the notification wakes a read still waiting by the old
        // interval. An interval of 0 turns the rounds off.
        nextRound = Clock::now();
        reportQueued.notify_all();
    }

    void SimulatedUnit::setSendsInactiveMemory (bool shouldSend)
    {
        const std::lock_guard<std::mutex> sl (lock);
        sendsInactiveMemory = shouldSend;
    }

    void SimulatedUnit::sendReport (HidReportKind kind)
    {
        const std::lock_guard<std::mutex> sl (lock);
        // Works while the unit is silent or has no interval, as those only stop the rounds. It
        // still counts against dropNextReports.
        queueReportLocked (kind == HidReportKind::status ? status
                                                         : memories[kind == HidReportKind::memoryB ? 1 : 0]);
    }

    void SimulatedUnit::sendRawReport (const std::vector<juce::uint8>& bytesOnPipe)
    {
        const std::lock_guard<std::mutex> sl (lock);
        // Goes out exactly as given, without padding or the drop count, so the caller must supply
        // the leading byte as well.
        outgoing.push_back (bytesOnPipe);
        reportQueued.notify_all();
    }

    void SimulatedUnit::dropNextReports (int count)
    {
        const std::lock_guard<std::mutex> sl (lock);
        // Counts single reports, not rounds: a round of status and active memory uses up two. A
        // new call replaces what was left of the old count.
        reportsToDrop = juce::jmax (0, count);
    }

    void SimulatedUnit::delayNextRound (int milliseconds)
    {
        const std::lock_guard<std::mutex> sl (lock);
        // Counts from the planned time or from now, whichever is later: with a round due in 10 ms,
        // a delay of 100 puts it 110 ms away; with one overdue, 100 ms. A waiting read needs no
        // wake-up, as it checks the time again before it sends.
        nextRound = juce::jmax (nextRound, Clock::now()) + std::chrono::milliseconds (milliseconds);
    }

    void SimulatedUnit::setReportLength (int bytesOnPipe)
    {
        const std::lock_guard<std::mutex> sl (lock);
        // At least one byte, since queueReportLocked always writes the leading one. Reports
        // already queued keep their length.
        reportLength = juce::jmax (1, bytesOnPipe);
    }

    void SimulatedUnit::setSilent (bool shouldBeSilent)
    {
        const std::lock_guard<std::mutex> sl (lock);
        silent = shouldBeSilent;
        if (silent)
            outgoing.clear();
        nextRound = Clock::now();
        reportQueued.notify_all();
    }

    void SimulatedUnit::setSendsStatus (bool shouldSend)
    {
        const std::lock_guard<std::mutex> sl (lock);
        sendsStatus = shouldSend;
    }

    void SimulatedUnit::setOpenFails (bool shouldFail)
    {
        const std::lock_guard<std::mutex> sl (lock);
        openFails = shouldFail;
    }

    void SimulatedUnit::setTakesAnswers (bool shouldTake)
    {
        const std::lock_guard<std::mutex> sl (lock);
        takesAnswers = shouldTake;
    }

    void SimulatedUnit::setDeclaredReportLengths (int inputLength, int outputLength)
    {
        const std::lock_guard<std::mutex> sl (lock);
        // These are only what the unit claims; the length of the reports it sends and the length
        // it accepts in write() do not follow them.
        declaredInputLength = inputLength;
        declaredOutputLength = outputLength;
    }

    //==============================================================================
    int SimulatedUnit::getNumAnswers() const
    {
        const std::lock_guard<std::mutex> sl (lock);
        return (int) answers.size();
    }

    std::vector<HidReport> SimulatedUnit::getAnswers() const
    {
        const std::lock_guard<std::mutex> sl (lock);
        return answers;
    }

    std::vector<HidReport> SimulatedUnit::getAnswers (HidReportKind kind) const
    {
        const std::lock_guard<std::mutex> sl (lock);
        std::vector<HidReport> ofKind;
        for (const auto& answer : answers)
            if (answer.getKind() == (int) kind)
                ofKind.push_back (answer);
        return ofKind;
    }

    void SimulatedUnit::clearAnswers()
    {
        const std::lock_guard<std::mutex> sl (lock);
        answers.clear();
    }

    int SimulatedUnit::getNumMalformedWrites() const
    {
        const std::lock_guard<std::mutex> sl (lock);
        return numMalformedWrites;
    }

    int SimulatedUnit::getNumReportsSent() const
    {
        // Counts reports a read has taken, not those queued, dropped or cleared.
        const std::lock_guard<std::mutex> sl (lock);
        return numReportsSent;
    }

    int SimulatedUnit::getNumOpens() const
    {
        const std::lock_guard<std::mutex> sl (lock);
        return numOpens;
    }

    bool SimulatedUnit::isOpen() const
    {
        const std::lock_guard<std::mutex> sl (lock);
        return openConnections > 0;
    }

    //==============================================================================
    int SimulatedUnit::open()
    {
        const std::lock_guard<std::mutex> sl (lock);

        if (openFails)
            return -1;

        ++numOpens;
        ++openConnections;
        // Reports left from an earlier connection are thrown away, and the round made due here
        // lets the first read return without waiting for an interval.
        outgoing.clear();
        nextRound = Clock::now();
        return generation;
    }

    void SimulatedUnit::close (int connectionGeneration)
    {
        const std::lock_guard<std::mutex> sl (lock);

        // A connection from before a cut was already taken off the count. Without this check, its
        // late close would be subtracted from a connection opened since.
        if (connectionGeneration == generation)
            openConnections = juce::jmax (0, openConnections - 1);
    }

    void SimulatedUnit::cutConnections()
    {
        const std::lock_guard<std::mutex> sl (lock);
        ++generation;
        openConnections = 0;
        outgoing.clear();
        // Wakes a blocked read, which then sees the new generation and returns -1 instead of
        // sitting out its timeout.
        reportQueued.notify_all();
    }

    void SimulatedUnit::getDeclaredReportLengths (int& inputLength, int& outputLength) const
    {
        const std::lock_guard<std::mutex> sl (lock);
        inputLength = declaredInputLength;
        outputLength = declaredOutputLength;
    }

    int SimulatedUnit::read (int connectionGeneration, juce::uint8* buffer, int capacity, int timeoutMs)
    {
        std::unique_lock<std::mutex> sl (lock);
        const auto deadline = Clock::now() + std::chrono::milliseconds (juce::jmax (0, timeoutMs));
        // Reads are numbered so that waitUntilReportsTaken can tell when the reader has come back
        // after its last report.
        const auto thisRead = ++readsStarted;
        readerBack.notify_all();

        for (;;)
        {
            // Checked first, and again after every wait, so a cut connection never takes a report
            // meant for a newer one.
            if (connectionGeneration != generation)
                return -1;

            if (! outgoing.empty())
            {
                const auto report = std::move (outgoing.front());
                outgoing.pop_front();
                ++numReportsSent;
                readOfLastReport = thisRead;

                // As hidraw does, a report longer than the reader's buffer is cut to fit.
                const auto numBytes = juce::jmin (capacity, (int) report.size());
                std::copy (report.begin(), report.begin() + numBytes, buffer);
                return numBytes;
            }

            const auto now = Clock::now();
            const auto sendsRounds = reportIntervalMs > 0 && ! silent;

            if (sendsRounds && now >= nextRound)
            {
                queueRoundLocked();
                // Keeps to the planned times but does not make up for missed rounds. With an
                // interval of 10 and a round planned for 100, a read at 104 plans the next for
                // 110; a read at 175 plans it for 175, not for all those in between.
                nextRound = juce::jmax (nextRound + std::chrono::milliseconds (reportIntervalMs), now);
                // Back to the top to take the first report of the round, or to wait on if all of
                // them were dropped.
                continue;
            }

            // Comes after the queue and the rounds, so a read with a timeout of 0 still gets what
            // is ready.
            if (now >= deadline)
                return 0;

            // Sleeps until the deadline or the next round, whichever is first. An early wake-up
            // does no harm, as the loop checks everything again.
            reportQueued.wait_until (sl, sendsRounds ? juce::jmin (deadline, nextRound) : deadline);
        }
    }

    bool SimulatedUnit::waitUntilReportsTaken (int timeoutMs) const
    {
        std::unique_lock<std::mutex> sl (lock);
        // An empty queue is not enough, as the reader may still be working on the last report. If
        // read 5 took it, this holds only once read 6 has started, which for a single reading
        // thread means that it is done with the report.
        return readerBack.wait_for (sl, std::chrono::milliseconds (timeoutMs),
                                    [this] { return outgoing.empty() && readsStarted > readOfLastReport; });
    }

    int SimulatedUnit::write (int connectionGeneration, const juce::uint8* data, int numBytes)
    {
        const std::lock_guard<std::mutex> sl (lock);

        if (connectionGeneration != generation)
            return -1;

        if (numBytes != reportLengthOnPipe || data[0] != 0)
        {
            // The writer is told that all bytes went through; only this counter shows that the
            // answer was ignored.
            ++numMalformedWrites;
            return numBytes;
        }

        // The leading zero on the pipe is not part of the report. The answer is recorded even when
        // the unit is set not to take it.
        const auto answer = HidReport::fromBytes (data + 1);
        answers.push_back (answer);

        if (takesAnswers)
            applyAnswerLocked (answer);

        return numBytes;
    }

    //==============================================================================
    void SimulatedUnit::queueReportLocked (const HidReport& report)
    {
        if (reportsToDrop > 0)
        {
            --reportsToDrop;
            return;
        }

        // The report follows a leading zero, so its byte 51 is byte 52 on the pipe. A longer
        // length is filled up with 0xee, and a shorter one cuts off the end of the report.
        std::vector<juce::uint8> bytes ((size_t) reportLength, 0xee);
        bytes[0] = 0;
        std::copy (report.bytes.begin(), report.bytes.begin() + juce::jmin (HidReport::size, reportLength - 1), bytes.begin() + 1);
        outgoing.push_back (std::move (bytes));
        reportQueued.notify_all();
    }

    void SimulatedUnit::queueRoundLocked()
    {
        if (sendsStatus)
            queueReportLocked (status);

        // The active memory is looked up for each round, so a switch takes effect from the next
        // round on.
        const auto active = activeMemoryLocked();
        queueReportLocked (memories[(size_t) active]);

        if (sendsInactiveMemory)
            queueReportLocked (memories[(size_t) (1 - active)]);
    }

    void SimulatedUnit::applyAnswerLocked (const HidReport& answer)
    {
        static const auto memoryBits = memoryWritableBits();
        const auto kind = answer.getKind();

        auto apply = [&answer] (HidReport& target, int byte, juce::uint8 mask)
        {
            // Only the masked bits come from the answer: a target of 0xa0, an answer of 0x0f and a
            // mask of 0x01 give 0xa1.
            target[byte] = (juce::uint8) ((target[byte] & ~mask) | (answer[byte] & mask));
        };

        if (kind == (int) HidReportKind::status)
        {
            for (const auto& bits : statusWritableBits)
                apply (status, bits.byte, bits.mask);
        }
        else if (kind == (int) HidReportKind::memoryA || kind == (int) HidReportKind::memoryB)
        {
            // The index is the kind less one, so this depends on memoryA and memoryB having the
            // values 1 and 2. An answer of any other kind changes nothing.
            auto& target = memory (kind - 1);
            for (const auto& bits : memoryBits)
                apply (target, bits.byte, bits.mask);
        }
    }
}
