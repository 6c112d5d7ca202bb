/*
 * Runs HidManager against a simulated HID platform and checks which devices it lists, what passes
 * between a unit and its listeners, and what happens when a device fails, vanishes or is closed. A
 * test adds units to a SimulatedHidSession, builds a DeviceLayer that starts watching at once, and
 * pumps the message loop until the manager has caught up. It then lends a device to a
 * RecordingHidListener and compares what the listener and the unit counted. The manager's device
 * list and the devices' states are reached under deviceLock, from the helpers as from the tests.
 * Listeners are declared before the layer, so they outlive the manager, which still calls them
 * while it shuts down.
 */
#include "hardware/HidManager.h"
#include "support/MessageLoop.h"
#include "support/RecordingHidListener.h"
#include "support/SimulatedHidSession.h"

#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    constexpr juce::uint16 vendorId = 0x04d8;
    constexpr juce::uint16 productId = 0xf044;

    /** The device layer on the simulated platform, with its device-list notices counted. */
    struct DeviceLayer
    {
        explicit DeviceLayer (const SimulatedHidSession& session, int payloadSize = HidReport::size)
            : manager (std::make_unique<HidManager> ("test HID thread", session.platform))
        {
            // Set before watching starts, so that even the first notice is counted. The lambda
            // keeps this object's address, so a DeviceLayer has to stay where it was built.
            manager->onDeviceListChanged = [this] { ++listChanges; };
            manager->startWatching (vendorId, productId, payloadSize);
        }

        // The shared pointer is copied under the lock, so the caller's record stays valid after
        // the manager drops the device from its list. An index outside the list gives null, which
        // is why tests wait for the device count before they dereference the result.
        std::shared_ptr<HidDevice> device (int index)
        {
            const juce::ScopedLock sl (manager->deviceLock);
            const auto& devices = manager->getDevices();
            return juce::isPositiveAndBelow (index, (int) devices.size()) ? devices[(size_t) index] : nullptr;
        }

        int numDevices()
        {
            const juce::ScopedLock sl (manager->deviceLock);
            return (int) manager->getDevices().size();
        }

        // The listener is added and the opening requested under one hold of the lock, so nobody
        // who takes that lock sees the request without its listener. This only asks: tests wait
        // for numConnects to know that the device is open.
        void lend (HidDevice& d, HidDevice::Listener& listener)
        {
            const juce::ScopedLock sl (manager->deviceLock);
            d.addListener (&listener);
            d.setState (HidDevice::openRequested);
        }

        std::unique_ptr<HidManager> manager;
        int listChanges = 0;
    };

    // Puts a report into the form it has on the wire: the report id, 0, then the payload from
    // index 1. A 64-byte report becomes 65 bytes.
    std::vector<juce::uint8> pipeBytes (const HidReport& report)
    {
        std::vector<juce::uint8> bytes ((size_t) HidReport::size + 1, 0);
        std::copy (report.bytes.begin(), report.bytes.end(), bytes.begin() + 1);
        return bytes;
    }

    // Each byte is 3 more than the one before, modulo 256, so a payload shifted by one byte cannot
    // compare equal. With seed 1, byte 1 is 4 and byte 63 is 190; byte 0 is then replaced by the
    // kind.
    HidReport patternReport (int kind, int seed)
    {
        HidReport report;
        for (int i = 0; i < HidReport::size; ++i)
            report[i] = (juce::uint8) (seed + 3 * i);
        report[0] = (juce::uint8) kind;
        return report;
    }
}

TEST (HidDeviceLayer, FindsThePresentDevicesOfItsIdsAndNotesTheListOnce)
{
    SimulatedHidSession sim;
    sim->addUnit (1);
    sim->addUnit (2);
    // Same product id but another vendor, so a match on the product alone would make the count
    // below 3.
    sim->addUnit (3, true, 0x1234, productId);

    DeviceLayer layer (sim);
    ASSERT_TRUE (pumpUntil ([&] { return layer.listChanges > 0; }));
    // Time for a surplus notice to arrive; without it the check for exactly one could pass too
    // early.
    pumpMessages (300);

    EXPECT_EQ (layer.numDevices(), 2);
    EXPECT_EQ (layer.listChanges, 1);
    EXPECT_EQ (layer.device (0)->getState(), HidDevice::closed);
    // The unit was given serial 1, but nobody has asked to open the device, so its record still
    // holds -1.
    EXPECT_EQ (layer.device (0)->getSerialNumber(), -1);
    // The manager is already watching, so a second start is refused.
    EXPECT_FALSE (layer.manager->startWatching());
}

TEST (HidDeviceLayer, ABurstOfDeviceChangesGivesOneScanAndOneListNotice)
{
    SimulatedHidSession sim;
    DeviceLayer layer (sim);
    // Lets the first scan finish, so that it falls into scansBefore and not into the burst.
    pumpMessages (200);
    const auto scansBefore = sim->getNumEnumerations();

    for (int i = 0; i < 5; ++i)
        sim->sendDeviceChangeNews();
    for (int serial = 10; serial < 13; ++serial)
        sim->addUnit (serial);

    ASSERT_TRUE (pumpUntil ([&] { return layer.listChanges > 0; }));
    pumpMessages (300);

    // Counted since construction, so the first scan, which found no units, must not have given a
    // notice either.
    EXPECT_EQ (layer.listChanges, 1);
    EXPECT_EQ (sim->getNumEnumerations(), scansBefore + 1);
    EXPECT_EQ (layer.numDevices(), 3);

    // A path that is found again while its device exists is not added twice.
    layer.manager->rescanDevices();
    layer.manager->rescanDevices();
    EXPECT_EQ (layer.numDevices(), 3);
}

TEST (HidDeviceLayer, AFullReportReachesTheListenersWithoutItsIdByteAndOthersReachNone)
{
    SimulatedHidSession sim;
    auto unit = sim->addUnit (7);
    // Interval 0 stops the unit's own periodic reports, so that the exact counts below cover only
    // what the test sends.
    unit->setReportIntervalMs (0);

    RecordingHidListener first, second;
    DeviceLayer layer (sim);
    ASSERT_TRUE (pumpUntil ([&] { return layer.numDevices() == 1; }));

    auto device = layer.device (0);
    layer.lend (*device, first);
    // This second request may come when the device is already open; the new listener must be told
    // of the connection all the same.
    layer.lend (*device, second);
    ASSERT_TRUE (pumpUntil ([&] { return first.numConnects == 1 && second.numConnects == 1; }));

    const auto status = patternReport (0, 1);
    const auto memory = patternReport (1, 2);
    auto shortReport = pipeBytes (status);
    shortReport.resize (10);
    auto longReport = pipeBytes (status);
    // The first 65 of these 100 bytes are a valid status report, so a reader that merely cut off
    // the excess would deliver one report too many.
    longReport.resize (100, 0x77);

    unit->sendRawReport (pipeBytes (status));
    unit->sendRawReport (shortReport);
    unit->sendRawReport (longReport);
    unit->sendRawReport ({});
    // A good report after the three bad ones shows that they neither end the reading nor shift
    // what follows.
    unit->sendRawReport (pipeBytes (memory));

    // Waits for at least two, not exactly two, and then pumps on, so that a wrongly delivered
    // report shows up in the size check.
    ASSERT_TRUE (pumpUntil ([&] { return unit->getNumReportsSent() == 5 && first.numReports >= 2; }));
    pumpMessages (50);

    for (auto* listener : { &first, &second })
    {
        const auto reports = listener->getReports();
        ASSERT_EQ (reports.size(), 2u);
        EXPECT_EQ (reports[0], std::vector<juce::uint8> (status.bytes.begin(), status.bytes.end()));
        EXPECT_EQ (reports[1], std::vector<juce::uint8> (memory.bytes.begin(), memory.bytes.end()));
    }
}

TEST (HidDeviceLayer, AnAnswerGoesOutWithReportIdZeroInFront)
{
    SimulatedHidSession sim;
    auto unit = sim->addUnit (8);
    unit->setReportIntervalMs (0);

    const auto answer = patternReport (1, 9);
    RecordingHidListener answering;
    answering.answer.assign (answer.bytes.begin(), answer.bytes.end());

    DeviceLayer layer (sim);
    ASSERT_TRUE (pumpUntil ([&] { return layer.numDevices() == 1; }));
    layer.lend (*layer.device (0), answering);
    ASSERT_TRUE (pumpUntil ([&] { return answering.numConnects == 1; }));

    for (int i = 0; i < 3; ++i)
        unit->sendReport (HidReportKind::memoryA);

    ASSERT_TRUE (pumpUntil ([&] { return unit->getNumAnswers() == 3; }));
    EXPECT_EQ (unit->getNumMalformedWrites(), 0);
    EXPECT_EQ (unit->getAnswers().back(), answer);
}

TEST (HidDeviceLayer, AListenerThatLeavesNoAnswerWritesNothing)
{
    for (auto size : { -1, 0 })
    {
        SimulatedHidSession sim;
        auto unit = sim->addUnit (8);
        unit->setReportIntervalMs (0);

        // One listener leaves the reply size as it found it, the other claims a zero-byte answer.
        RecordingHidListener silent;
        if (size == 0)
        {
            // The buffer holds a full answer, so only the size of 0 can keep it from being
            // written.
            silent.answer.assign (64, 0x11);
            silent.answerSize = 0;
        }

        DeviceLayer layer (sim);
        ASSERT_TRUE (pumpUntil ([&] { return layer.numDevices() == 1; }));
        layer.lend (*layer.device (0), silent);
        ASSERT_TRUE (pumpUntil ([&] { return silent.numConnects == 1; }));

        unit->sendReport (HidReportKind::status);
        unit->sendReport (HidReportKind::memoryA);
        ASSERT_TRUE (pumpUntil ([&] { return silent.numReports == 2; }));
        // A write that should not happen cannot be waited for, so a stray one gets 30 ms to
        // appear.
        pumpMessages (30);

        EXPECT_EQ (unit->getNumAnswers(), 0);
        EXPECT_EQ (unit->getNumMalformedWrites(), 0);
    }
}

TEST (HidDeviceLayer, ADeviceWithOtherReportLengthsIsNeitherOverReadNorOverWritten)
{
    struct Case { int inputLength, outputLength; bool reportsArrive; };
    // Lengths include the id byte, so 65 is the one that fits a 64-byte payload. Inputs of 9 and
    // 200 bytes must deliver nothing; an output length of 9 or 3000 must not disturb the reading.
    const Case cases[] = { { 9, 65, false }, { 65, 9, true }, { 200, 65, false }, { 65, 3000, true } };

    for (const auto& c : cases)
    {
        SimulatedHidSession sim;
        auto unit = sim->addUnit (5);
        unit->setDeclaredReportLengths (c.inputLength, c.outputLength);
        unit->setReportLength (c.inputLength);

        // Answers with all 64 bytes, as the bridge does, whatever the device declared.
        RecordingHidListener answering;
        answering.answer.assign (64, 0x42);

        DeviceLayer layer (sim);
        ASSERT_TRUE (pumpUntil ([&] { return layer.numDevices() == 1; }));
        layer.lend (*layer.device (0), answering);
        // More than ten reports have to leave the unit first, otherwise the cases that expect no
        // delivery would pass simply because nothing had been sent.
        ASSERT_TRUE (pumpUntil ([&] { return answering.numConnects == 1 && unit->getNumReportsSent() > 10; }));
        pumpMessages (30);

        EXPECT_EQ (answering.numReports > 0, c.reportsArrive) << c.inputLength << " " << c.outputLength;

        // An answer longer than the device's output report is not sent.
        if (c.outputLength < 65)
        {
            // The sum covers both ways a write could show up, so neither a cut-off nor a complete
            // answer may reach the unit.
            EXPECT_EQ (unit->getNumAnswers() + unit->getNumMalformedWrites(), 0);
        }
    }
}

TEST (HidDeviceLayer, ADeviceThatCannotBeOpenedStaysRequestedAndOpensWhenItCan)
{
    SimulatedHidSession sim;
    auto unit = sim->addUnit (4);
    unit->setOpenFails (true);

    RecordingHidListener listener;
    DeviceLayer layer (sim);
    ASSERT_TRUE (pumpUntil ([&] { return layer.numDevices() == 1; }));
    auto device = layer.device (0);
    layer.lend (*device, listener);

    pumpMessages (100);
    EXPECT_EQ (device->getState(), HidDevice::openRequested);
    EXPECT_EQ (listener.numConnects, 0);

    // The state is not set again: the request made by lend still stands, and the manager must try
    // it anew by itself.
    unit->setOpenFails (false);
    ASSERT_TRUE (pumpUntil ([&] { return device->getState() == HidDevice::open && listener.numReports > 0; }));
    // The failed attempts must not have been announced as connections.
    EXPECT_EQ (listener.numConnects, 1);
}

TEST (HidDeviceLayer, AnUnpluggedDeviceIsToldOnceAndItsRecordOutlivesTheList)
{
    SimulatedHidSession sim;
    auto unit = sim->addUnit (6);

    RecordingHidListener listener;
    DeviceLayer layer (sim);
    ASSERT_TRUE (pumpUntil ([&] { return layer.numDevices() == 1; }));
    auto device = layer.device (0);
    layer.lend (*device, listener);
    ASSERT_TRUE (pumpUntil ([&] { return listener.numReports > 3; }));
    // The list has already changed once when the unit was found, so the wait below needs a count
    // higher than this one.
    const auto listChanges = layer.listChanges;

    sim->unplug (unit);
    ASSERT_TRUE (pumpUntil ([&] { return layer.numDevices() == 0 && layer.listChanges > listChanges; }));
    pumpMessages (50);

    EXPECT_EQ (listener.numDisconnects, 1);
    EXPECT_TRUE (device->isRemoved());
    EXPECT_FALSE (unit->isOpen());
    EXPECT_EQ (device->getPath(), unit->getPath());   // still a valid record in the test's hands

    // Plugged back, it is a new device that nobody listens to yet.
    const auto reportsBefore = listener.numReports.load();
    sim->plug (unit);
    ASSERT_TRUE (pumpUntil ([&] { return layer.numDevices() == 1; }));
    // Comparing addresses is sound because the test still holds the old record, so its memory
    // cannot have been reused for the new one.
    EXPECT_NE (layer.device (0), device);
    pumpMessages (50);
    EXPECT_EQ (listener.numReports.load(), reportsBefore);
}

TEST (HidDeviceLayer, ADeviceWhoseConnectionBreaksIsDroppedAndFoundAgain)
{
    SimulatedHidSession sim;
    auto unit = sim->addUnit (6);

    RecordingHidListener listener;
    DeviceLayer layer (sim);
    ASSERT_TRUE (pumpUntil ([&] { return layer.numDevices() == 1; }));
    auto device = layer.device (0);
    layer.lend (*device, listener);
    ASSERT_TRUE (pumpUntil ([&] { return listener.numReports > 3; }));

    // Out and back in before any news arrived: the path never left the list.
    unit->cutConnections();

    // The count is 1 before the break as well as after it, so only a different record proves that
    // the device was dropped and found again.
    ASSERT_TRUE (pumpUntil ([&] { return listener.numDisconnects == 1 && layer.numDevices() == 1 && layer.device (0) != device; }));
    // The new record does not inherit the old one's open request; somebody has to lend it again.
    EXPECT_EQ (layer.device (0)->getState(), HidDevice::closed);
    EXPECT_EQ (layer.device (0)->getPath(), unit->getPath());
}

TEST (HidDeviceLayer, TheEndOfTheThreadTellsEveryListenerOnceAndClosesEveryDevice)
{
    SimulatedHidSession sim;
    auto a = sim->addUnit (1);
    auto b = sim->addUnit (2);
    auto c = sim->addUnit (3);

    RecordingHidListener onA, onB;
    DeviceLayer layer (sim);
    ASSERT_TRUE (pumpUntil ([&] { return layer.numDevices() == 3; }));

    // Relies on the list keeping the order in which the units were added: index 2 must be c, which
    // is expected never to be opened.
    layer.lend (*layer.device (0), onA);
    layer.lend (*layer.device (1), onB);
    ASSERT_TRUE (pumpUntil ([&] { return onA.numReports > 0 && onB.numReports > 0; }));

    // Nothing is pumped after this, so the listeners must have been told and the devices closed by
    // the time the destructor returns.
    layer.manager.reset();

    EXPECT_EQ (onA.numDisconnects, 1);
    EXPECT_EQ (onB.numDisconnects, 1);
    EXPECT_FALSE (a->isOpen());
    EXPECT_FALSE (b->isOpen());
    EXPECT_EQ (c->getNumOpens(), 0);
}

TEST (HidDeviceLayer, ACloseRequestStopsTheReportsAndClosesTheDevice)
{
    SimulatedHidSession sim;
    auto unit = sim->addUnit (1);

    RecordingHidListener listener;
    DeviceLayer layer (sim);
    ASSERT_TRUE (pumpUntil ([&] { return layer.numDevices() == 1; }));
    auto device = layer.device (0);
    layer.lend (*device, listener);
    ASSERT_TRUE (pumpUntil ([&] { return listener.numReports > 0; }));

    {
        const juce::ScopedLock sl (layer.manager->deviceLock);
        // Only a request, like the opening in lend; the state reads closed once the manager has
        // acted on it.
        device->setState (HidDevice::closeRequested);
    }

    ASSERT_TRUE (pumpUntil ([&] { return device->getState() == HidDevice::closed; }));
    // Checked as soon as the state reads closed, so the listener has to be told no later than that
    // state becomes visible.
    EXPECT_EQ (listener.numDisconnects, 1);
    EXPECT_FALSE (unit->isOpen());

    const auto reports = listener.numReports.load();
    pumpMessages (50);
    EXPECT_EQ (listener.numReports.load(), reports);
}
