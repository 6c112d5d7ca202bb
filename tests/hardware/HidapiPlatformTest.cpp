#include "hardware/platform/HidapiPlatform.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using namespace lmt::test;

// These machines have no hidraw nodes: the system backend must find nothing, open nothing,
// and still bring its once-a-second news of possible changes.
TEST (HidapiPlatform, WithoutUnitsItFindsAndOpensNothingButKeepsLooking)
{
    HidapiPlatform platform;

    EXPECT_TRUE (platform.enumerateDevicePaths (0x04d8, 0xf044).isEmpty());
    EXPECT_EQ (platform.openDevice ("/dev/hidraw-that-is-not-there"), nullptr);

    int numNews = 0;
    auto notifier = platform.createDeviceChangeNotifier ([&] { ++numNews; });
    EXPECT_TRUE (pumpUntil ([&] { return numNews >= 1; }, 60000));

    notifier.reset();
    const auto newsAfterStop = numNews;
    pumpMessages (HidapiPlatform::rescanIntervalMs + 200);
    EXPECT_EQ (numNews, newsAfterStop);
}
