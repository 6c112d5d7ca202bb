#pragma once

#include "hardware/HidDevice.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace lmt::test
{
    /**
        A HidDevice::Listener that stands in for a bridge: it records every report and every
        connection change, and answers each report with a fixed answer when it has one.

        Threads: called on the HID I/O thread (and the message thread for losses); read by the
        test. The records are guarded by a mutex, the counters are atomics.
    */
    class RecordingHidListener : public HidDevice::Listener
    {
    public:
        void reportReceived (const juce::uint8* data, int size, juce::uint8** reply, int* replySize) override
        {
            {
                const std::lock_guard<std::mutex> sl (lock);
                reports.emplace_back (data, data + size);
            }

            ++numReports;

            if (! answer.empty())
            {
                std::copy (answer.begin(), answer.end(), *reply);
                *replySize = answerSize >= 0 ? answerSize : (int) answer.size();
            }
        }

        void connectionChanged (bool connected) override
        {
            if (connected)
                ++numConnects;
            else
                ++numDisconnects;
        }

        std::vector<std::vector<juce::uint8>> getReports() const
        {
            const std::lock_guard<std::mutex> sl (lock);
            return reports;
        }

        /** Bytes written into the reply buffer, and the size claimed for them (-1: their count).
            Set before the listener is attached. */
        std::vector<juce::uint8> answer;
        int answerSize = -1;

        std::atomic<int> numReports { 0 };
        std::atomic<int> numConnects { 0 };
        std::atomic<int> numDisconnects { 0 };

    private:
        mutable std::mutex lock;
        std::vector<std::vector<juce::uint8>> reports;
    };
}
