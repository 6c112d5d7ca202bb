#pragma once

/**
    A registration for the platform's device-change news; the platform calls the function it
    was created with whenever devices may have come or gone, until this object is destroyed.

    Threads: created and destroyed on the message thread; the platform may call the function
    from any thread.
*/
class HidDeviceChangeNotifier
{
public:
    virtual ~HidDeviceChangeNotifier() = default;
};
