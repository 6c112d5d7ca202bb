#pragma once

#include "hardware/HidReport.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace lmt::test
{
    /**
        A virtual unit as the plug-in sees it over USB: once opened it sends a status report
        and a report of its active memory at a steady rate, takes the answers it is sent,
        applies the fields they carry and echoes them in its next reports. A test turns its
        knobs, switches its A/B memory, and makes it misbehave: drop, delay, shorten or
        lengthen reports, send garbage, fall silent, refuse to open.

        Threads: the test's thread drives it; the HID I/O thread reads and writes it through
        SimulatedHidPlatform. Everything is guarded by one mutex.
    */
    class SimulatedUnit
    {
    public:
        static constexpr int reportLengthOnPipe = HidReport::size + 1;
        static constexpr int defaultReportIntervalMs = 10;

        explicit SimulatedUnit (int serialNumber, juce::uint16 vendorId = 0x04d8, juce::uint16 productId = 0xf044);

        const juce::String& getPath() const noexcept        { return path; }
        int getSerialNumber() const noexcept                { return serialNumber; }
        juce::uint16 getVendorId() const noexcept           { return vendorId; }
        juce::uint16 getProductId() const noexcept          { return productId; }

        //==============================================================================
        // What the unit holds (memory 0 is A, 1 is B)

        HidReport getStatusReport() const;
        HidReport getMemoryReport (int memory) const;
        HidReport getActiveMemoryReport() const;
        int getActiveMemory() const;

        /** The A/B switch on the front panel. */
        void setActiveMemory (int memory);

        /** Turns a control of the active memory: a whole byte, or the bits of mask. */
        void turnKnob (int byte, juce::uint8 value);
        void setSwitch (int byte, juce::uint8 mask, bool on);

        void setMemoryByte (int memory, int byte, juce::uint8 value);
        void setStatusByte (int byte, juce::uint8 value);

        /** One of the sixteen level words (0-7 input, 8-15 output). */
        void setLevelWord (int level, int word);

        //==============================================================================
        // Pace

        /** Time between two rounds of reports; 0 sends only what a test asks for. */
        void setReportIntervalMs (int milliseconds);

        /** Also sends the memory that is not active in every round. */
        void setSendsInactiveMemory (bool shouldSend);

        /** Sends one report of that kind now, with what the unit holds. */
        void sendReport (HidReportKind kind);

        /** Sends exactly these bytes as one report (report-id byte first). */
        void sendRawReport (const std::vector<juce::uint8>& bytesOnPipe);

        //==============================================================================
        // Faults

        void dropNextReports (int count);
        void delayNextRound (int milliseconds);

        /** Bytes on the pipe of each report it sends: fewer than 65 cuts them short, more pads
            them. */
        void setReportLength (int bytesOnPipe);

        /** Sends nothing at all, as a unit that stopped answering. */
        void setSilent (bool shouldBeSilent);

        /** Leaves the status report out of every round. */
        void setSendsStatus (bool shouldSend);

        /** Makes every attempt to open it fail. */
        void setOpenFails (bool shouldFail);

        /** Still records the answers it is sent, but applies none. */
        void setTakesAnswers (bool shouldTake);

        /** The report lengths it declares when opened (65 each by default). */
        void setDeclaredReportLengths (int inputLength, int outputLength);

        //==============================================================================
        // What it saw

        int getNumAnswers() const;
        std::vector<HidReport> getAnswers() const;

        /** Answers of that kind, oldest first. */
        std::vector<HidReport> getAnswers (HidReportKind kind) const;
        void clearAnswers();

        /** Writes that were not one 64-byte report behind report id 0. */
        int getNumMalformedWrites() const;

        int getNumReportsSent() const;

        /** Waits until every report sent so far has been read and the reader has come back for
            the next one (so the plug-in has handled it and answered); false when the time-out
            (a hang bound) passes first. */
        bool waitUntilReportsTaken (int timeoutMs = 60000) const;
        int getNumOpens() const;
        bool isOpen() const;

        //==============================================================================
        // The pipe, used by SimulatedHidPlatform

        /** Returns the connection's generation, or -1 when the unit refuses to open. */
        int open();
        void close (int generation);
        int read (int generation, juce::uint8* buffer, int capacity, int timeoutMs);
        int write (int generation, const juce::uint8* data, int numBytes);
        void getDeclaredReportLengths (int& inputLength, int& outputLength) const;

        /** Breaks every open connection, as pulling the cable does. */
        void cutConnections();

    private:
        using Clock = std::chrono::steady_clock;

        HidReport& memory (int index)               { return memories[(size_t) juce::jlimit (0, 1, index)]; }
        int activeMemoryLocked() const              { return status[51] & 1; }
        void queueReportLocked (const HidReport& report);
        void queueRoundLocked();
        void applyAnswerLocked (const HidReport& answer);

        const int serialNumber;
        const juce::uint16 vendorId, productId;
        const juce::String path;

        mutable std::mutex lock;
        std::condition_variable reportQueued;

        HidReport status;
        std::array<HidReport, 2> memories;

        std::deque<std::vector<juce::uint8>> outgoing;
        mutable std::condition_variable readerBack;
        juce::int64 readsStarted = 0, readOfLastReport = 0;
        std::vector<HidReport> answers;

        int generation = 0;
        int openConnections = 0;
        int numOpens = 0;
        int numReportsSent = 0;
        int numMalformedWrites = 0;

        int reportIntervalMs = defaultReportIntervalMs;
        Clock::time_point nextRound {};
        bool sendsInactiveMemory = false;
        bool sendsStatus = true;
        bool silent = false;
        bool openFails = false;
        bool takesAnswers = true;
        int reportsToDrop = 0;
        int reportLength = reportLengthOnPipe;
        int declaredInputLength = reportLengthOnPipe;
        int declaredOutputLength = reportLengthOnPipe;
    };
}
