#include "hardware/HidDeviceChangeWatcher.h"

HidDeviceChangeWatcher::HidDeviceChangeWatcher (HidPlatform& platform)
{
    notifier = platform.createDeviceChangeNotifier ([this] { deviceChanged(); });
}

HidDeviceChangeWatcher::~HidDeviceChangeWatcher()
{
    // No news may arrive once the members below start to go.
    notifier.reset();
    cancelPendingUpdate();
    stopTimer();
}

void HidDeviceChangeWatcher::timerCallback()
{
    stopTimer();

    if (onDeviceChange != nullptr)
        onDeviceChange();
}
