/*
 * Attaching a connection sizes the input buffer from its report lengths, and closing tells the
 * listeners before undoing that.
 */
#include "hardware/HidDevice.h"

HidDevice::HidDevice (const juce::String& devicePath) : path (devicePath)
{
}

HidDevice::~HidDevice()
{
    dropConnection();
}

bool HidDevice::changeState (State expected, State newState) noexcept
{
    // On a mismatch the exchange overwrites this local copy, not the state.
    auto current = (int) expected;
    return state.compare_exchange_strong (current, (int) newState);
}

void HidDevice::tellListenersConnectionChanged (bool connected)
{
    // Walks a copy, as a callback may change the list.
    for (auto* listener : juce::Array<Listener*> (listeners))
        if (listeners.contains (listener))
            listener->connectionChanged (connected);
}

void HidDevice::close()
{
    // Listeners hear this while the connection still exists.
    tellListenersConnectionChanged (false);
    dropConnection();
    setState (closed);
}

void HidDevice::attachConnection (std::unique_ptr<HidConnection> newConnection)
{
    connection = std::move (newConnection);
    inputReportLength = connection->getInputReportLength();
    outputReportLength = connection->getOutputReportLength();
    inputBuffer.calloc ((size_t) inputReportLength + 1);
    // An earlier connection's read failure must not block this one.
    readFailed.store (false);
}

void HidDevice::dropConnection()
{
    connection.reset();
    inputBuffer.free();
    inputReportLength = 0;
    outputReportLength = 0;
}
