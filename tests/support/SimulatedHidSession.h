#pragma once

#include "support/SimulatedHidPlatform.h"

namespace lmt::test
{
    /**
        Puts a simulated platform in place of the system's HID devices for as long as it lives:
        every device manager created meanwhile finds the simulated units only.

        Threads: the test's (message) thread.
    */
    class SimulatedHidSession
    {
    public:
        SimulatedHidSession() : platform (std::make_shared<SimulatedHidPlatform>())
        {
            HidPlatform::setDefault (platform);
        }

        ~SimulatedHidSession()
        {
            HidPlatform::setDefault (nullptr);
        }

        SimulatedHidPlatform& operator*() const noexcept    { return *platform; }
        SimulatedHidPlatform* operator->() const noexcept   { return platform.get(); }

        std::shared_ptr<SimulatedHidPlatform> platform;
    };
}
