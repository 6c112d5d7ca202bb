/*
 * Runs the device manager against simulated units and checks how it finds them, lends them to
 * listeners and takes them back. In most tests the fixture starts the manager, waits until each
 * plugged unit has been probed for its serial number and is listed as free, then attaches a
 * listener and watches its reports and connection counts. The manager is shared by the whole
 * process and counted by use, so each test must hand back its uses before the next one begins. Its
 * work goes on while the message loop runs, which is why expectations on later effects wait in
 * pumpUntil, while checks made without pumping pin down what is true at once.
 */
#include "hardware/LumentropeHidManager.h"
#include "support/MessageLoop.h"
#include "support/RecordingHidListener.h"
#include "support/SimulatedHidSession.h"

#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    class CountingListListener : public LumentropeHidManager::ConnectionListListener
    {
    public:
        void connectionListChanged() override   { ++numChanges; }
        int numChanges = 0;
    };

    /** A running device manager over simulated units, held as a plug-in instance holds it. */
    class DeviceManagerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // A manager left over from an earlier test would bring its slots and use count along,
            // so the test stops here rather than run on them.
            ASSERT_EQ (LumentropeHidManager::getExistingInstance(), nullptr);
        }

        void TearDown() override
        {
            // The list listener is a member of the fixture and leaves first, so the releases below
            // cannot call it.
            if (manager != nullptr)
                manager->removeConnectionListListener (&listListener);

            while (manager != nullptr && manager->getUseCount() > 0)
            {
                // Read before the release, because the last release ends the manager and its count
                // cannot be asked afterwards. With two uses left, the first pass goes from 2 to 1
                // and keeps the pointer; the second sees 1, releases and clears it, which ends the
                // loop.
                const auto last = manager->getUseCount() == 1;
                manager->release();
                if (last)
                    manager = nullptr;
            }

            EXPECT_EQ (LumentropeHidManager::getExistingInstance(), nullptr);
        }

        LumentropeHidManager& start (int probeTimeLimitMs = LumentropeHidManager::defaultProbeTimeLimitMs)
        {
            manager = LumentropeHidManager::getInstance();
            // Getting the instance does not count as a use; this call does. After start() the
            // count is therefore 1, and one release ends the manager.
            manager->retain();
            manager->setProbeTimeLimitMs (probeTimeLimitMs);
            manager->addConnectionListListener (&listListener);
            return *manager;
        }

        // Reads through the manager pointer unchecked, so it needs start() to have run and the
        // manager not yet released for the last time.
        LumentropeHidManager::ConnectionList list()     { return manager->getConnectionList(); }

        // True when each given serial number is in the list, whatever else is there. Tests use it
        // while another unit still has no serial number, where allFreeAndClosed() would stay
        // false.
        bool serialsKnown (std::initializer_list<juce::int64> serials)
        {
            const auto entries = list();
            for (auto serial : serials)
                if (std::none_of (entries.begin(), entries.end(), [serial] (const auto& e) { return e.serialNumber == serial; }))
                    return false;
            return true;
        }

        // Judges by the manager's list alone: exactly this many slots, each with a known serial
        // number (0 or more), available and without a listener. It does not ask the simulated
        // units whether they are open, so tests that depend on that check isOpen() as well.
        bool allFreeAndClosed (size_t count)
        {
            const auto entries = list();
            return entries.size() == count
                && std::all_of (entries.begin(), entries.end(), [] (const auto& e)
                                { return e.serialNumber >= 0 && e.status == LumentropeHidManager::available && e.listener == nullptr; });
        }

        /** A stand-in bridge that outlives the manager, as a plug-in instance's bridge does
            until the instance detaches it. */
        RecordingHidListener& newListener()
        {
            // Each listener is allocated on its own, so references handed out earlier stay valid
            // when the vector grows.
            listeners.push_back (std::make_unique<RecordingHidListener>());
            return *listeners.back();
        }

        // Declared first and so destroyed last, after the listeners that were attached to its
        // units.
        SimulatedHidSession sim;
        std::vector<std::unique_ptr<RecordingHidListener>> listeners;
        // Not owned: null before start(), and again once the last use is released. A test that
        // makes the last release itself must clear it, or TearDown() would use an ended manager.
        LumentropeHidManager* manager = nullptr;
        CountingListListener listListener;
    };
}

TEST_F (DeviceManagerTest, ProbesEveryUnitOnceOneAtATimeAndLeavesThemFree)
{
    auto a = sim->addUnit (0x1234);
    auto b = sim->addUnit (0x8001);
    auto c = sim->addUnit (0xffff);

    auto& m = start();
    EXPECT_EQ (m.getThreadName(), juce::String ("QuellpressHidThread"));

    ASSERT_TRUE (pumpUntil ([&] { return allFreeAndClosed (3); }));

    const auto entries = list();
    // The slots keep the order in which the units were added. 0x8001 and 0xffff have the top bit
    // of 16 set: read as signed they would come out as -32767 and -1 instead of 32769 and 65535.
    EXPECT_EQ (entries[0].serialNumber, 4660);
    EXPECT_EQ (entries[1].serialNumber, 32769);
    EXPECT_EQ (entries[2].serialNumber, 65535);

    EXPECT_EQ (sim->getMostOpenAtOnce(), 1);
    for (auto& unit : { a, b, c })
    {
        EXPECT_EQ (unit->getNumOpens(), 1);
        EXPECT_FALSE (unit->isOpen());
        EXPECT_EQ (unit->getNumAnswers(), 0);   // the probe never answers
    }

    EXPECT_EQ (m.countFreeDevices(), 3);
    EXPECT_FALSE (m.isProbing());
}

TEST_F (DeviceManagerTest, AUnitPluggedInDuringAProbeIsProbedAfterIt)
{
    auto first = sim->addUnit (11);
    first->setReportIntervalMs (0);   // sends nothing until told to

    auto& m = start();
    ASSERT_TRUE (pumpUntil ([&] { return m.isProbing() && first->isOpen(); }));

    auto second = sim->addUnit (22);
    // Long enough for the new unit to be noticed, while the first probe still waits for a report;
    // the second must stay unopened all that time.
    pumpMessages (300);
    EXPECT_EQ (second->getNumOpens(), 0);

    first->sendReport (HidReportKind::status);
    ASSERT_TRUE (pumpUntil ([&] { return allFreeAndClosed (2); }));
    EXPECT_EQ (sim->getMostOpenAtOnce(), 1);
}

TEST_F (DeviceManagerTest, ASilentUnitDoesNotHoldUpTheUnitsBehindIt)
{
    auto silent = sim->addUnit (1);
    silent->setSendsStatus (false);
    auto good = sim->addUnit (2);

    auto& m = start (200);
    ASSERT_TRUE (pumpUntil ([&] { return serialsKnown ({ 2 }); }));
    // The retries of the silent unit do not cause a unit whose serial number is already known to
    // be probed again.
    EXPECT_EQ (good->getNumOpens(), 1);

    // The silent unit keeps being tried, and is found once it speaks.
    ASSERT_TRUE (pumpUntil ([&] { return silent->getNumOpens() >= 2; }));
    silent->setSendsStatus (true);
    ASSERT_TRUE (pumpUntil ([&] { return allFreeAndClosed (2); }));
    EXPECT_EQ (sim->getMostOpenAtOnce(), 1);
    juce::ignoreUnused (m);
}

TEST_F (DeviceManagerTest, AUnitThatCannotBeOpenedDoesNotHoldUpTheUnitsBehindIt)
{
    auto broken = sim->addUnit (1);
    broken->setOpenFails (true);
    auto good = sim->addUnit (2);

    auto& m = start (200);
    ASSERT_TRUE (pumpUntil ([&] { return serialsKnown ({ 2 }); }));

    // Never lent while its serial number is unknown.
    auto& bridge = newListener();
    juce::int64 serial = 0;
    // Unit 2 is known and could be lent, but unit 1 has no serial number yet, so unit 2 does not
    // pass for the only free one.
    EXPECT_FALSE (m.attachToOnlyFreeDevice (&bridge, serial));
    // A serial number below 0 counts as not yet known, so asking for -1 must not match the slot of
    // such a unit.
    EXPECT_FALSE (m.attachToDevice (-1, &bridge));

    broken->setOpenFails (false);
    ASSERT_TRUE (pumpUntil ([&] { return allFreeAndClosed (2); }));
}

TEST_F (DeviceManagerTest, UnpluggingTheProbedUnitMovesTheProbeOn)
{
    auto silent = sim->addUnit (1);
    silent->setSendsStatus (false);
    auto good = sim->addUnit (2);

    auto& m = start (600000);   // only the unplugging can end this probe
    ASSERT_TRUE (pumpUntil ([&] { return m.isProbing() && silent->isOpen(); }));
    pumpMessages (50);
    EXPECT_EQ (good->getNumOpens(), 0);

    sim->unplug (silent);
    ASSERT_TRUE (pumpUntil ([&] { return allFreeAndClosed (1) && serialsKnown ({ 2 }); }));
}

TEST_F (DeviceManagerTest, TheOnlyFreeUnitIsLentWithItsSerialNumber)
{
    auto a = sim->addUnit (100);
    auto b = sim->addUnit (200);

    auto& m = start();
    ASSERT_TRUE (pumpUntil ([&] { return allFreeAndClosed (2); }));

    auto& first = newListener();
    auto& second = newListener();
    juce::int64 serial = 0;
    // Two units are free, so the choice is not clear: the call fails and leaves the serial number
    // as it was. Lending 200 below leaves 100 as the only one.
    EXPECT_FALSE (m.attachToOnlyFreeDevice (&first, serial));
    EXPECT_EQ (serial, 0);

    ASSERT_TRUE (m.attachToDevice (200, &second));
    ASSERT_TRUE (m.attachToOnlyFreeDevice (&first, serial));
    EXPECT_EQ (serial, 100);

    ASSERT_TRUE (pumpUntil ([&] { return first.numReports > 0 && second.numReports > 0; }));
    EXPECT_EQ (first.numConnects, 1);
    EXPECT_EQ (second.numConnects, 1);
    EXPECT_EQ (m.countFreeDevices(), 0);
}

TEST_F (DeviceManagerTest, AUnitIsLentToOneListenerAtATime)
{
    auto unit = sim->addUnit (42);

    auto& m = start();
    ASSERT_TRUE (pumpUntil ([&] { return allFreeAndClosed (1); }));

    auto& first = newListener();
    auto& second = newListener();
    // The probe has caused notices already, so the one for the lending is measured against this
    // count.
    const auto noticesBefore = listListener.numChanges;

    ASSERT_TRUE (m.attachToDevice (42, &first));
    EXPECT_FALSE (m.attachToDevice (42, &second));
    EXPECT_FALSE (m.attachToDevice (43, &second));

    ASSERT_TRUE (pumpUntil ([&] { return first.numReports > 2; }));
    EXPECT_GT (listListener.numChanges, noticesBefore);

    auto entries = list();
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0].status, LumentropeHidManager::connected);
    EXPECT_EQ (entries[0].listener, &first);

    // Every report a lent unit sends arrives whole.
    for (const auto& report : first.getReports())
        EXPECT_EQ (report.size(), 64u);

    m.detachListener (&first);
    EXPECT_EQ (first.numDisconnects, 1);
    m.detachListener (&first);   // holds nothing any more
    EXPECT_EQ (first.numDisconnects, 1);

    // The listener is told within detachListener(), but the closing of the unit is waited for. The
    // count below is taken only then, so a report still on its way cannot blur the comparison at
    // the end.
    ASSERT_TRUE (pumpUntil ([&] { return allFreeAndClosed (1) && ! unit->isOpen(); }));
    const auto reportsAfterDetach = first.numReports.load();

    ASSERT_TRUE (m.attachToDevice (42, &second));
    ASSERT_TRUE (pumpUntil ([&] { return second.numReports > 0; }));
    EXPECT_EQ (first.numReports.load(), reportsAfterDetach);
}

TEST_F (DeviceManagerTest, DetachingBeforeTheUnitOpenedLeavesItClosedAndFree)
{
    auto unit = sim->addUnit (42);

    auto& m = start();
    ASSERT_TRUE (pumpUntil ([&] { return allFreeAndClosed (1); }));

    // Set after the probe, so the serial number is known and only the opening for the listener
    // fails. Attaching still succeeds: it reserves the slot, which shows as busy until the unit is
    // open.
    unit->setOpenFails (true);
    auto& bridge = newListener();
    ASSERT_TRUE (m.attachToDevice (42, &bridge));
    pumpMessages (50);
    EXPECT_EQ (list()[0].status, LumentropeHidManager::busy);

    m.detachListener (&bridge);
    ASSERT_TRUE (pumpUntil ([&] { return allFreeAndClosed (1); }));
    EXPECT_EQ (m.countFreeDevices(), 1);
    EXPECT_EQ (bridge.numConnects, 0);
}

TEST_F (DeviceManagerTest, AnswersOfTheLentListenerReachTheUnit)
{
    auto unit = sim->addUnit (42);

    auto& m = start();
    ASSERT_TRUE (pumpUntil ([&] { return allFreeAndClosed (1); }));

    // Starting from the unit's own memory report keeps the answer well formed, and byte 11 alone
    // shows that it arrived.
    auto answer = unit->getMemoryReport (0);
    answer[11] = 200;   // EQ1 L gain
    auto& bridge = newListener();
    bridge.answer.assign (answer.bytes.begin(), answer.bytes.end());

    ASSERT_TRUE (m.attachToDevice (42, &bridge));
    ASSERT_TRUE (pumpUntil ([&] { return unit->getNumAnswers() > 0; }));

    EXPECT_EQ (unit->getMemoryReport (0)[11], 200);
    EXPECT_EQ (unit->getNumMalformedWrites(), 0);
}

TEST_F (DeviceManagerTest, GarbageFromAUnitIsDroppedAndItsSerialStillFound)
{
    auto unit = sim->addUnit (0x0102);
    unit->setReportIntervalMs (0);

    auto& m = start();
    ASSERT_TRUE (pumpUntil ([&] { return unit->isOpen(); }));

    juce::Random random (1);
    // The right length, 65, is left out: one leading byte and the 64 that a listener receives.
    for (int length : { 0, 1, 2, 3, 10, 64, 66, 200 })
    {
        std::vector<juce::uint8> junk ((size_t) length);
        for (auto& byte : junk)
            byte = (juce::uint8) random.nextInt (256);
        if (length > 1)
            junk[1] = 0x00;   // a status report of any length but the right one
        unit->sendRawReport (junk);
    }

    // The right length but another kind of report, marked by 0x01 in byte 1: it must not end the
    // probe either.
    auto memoryReport = std::vector<juce::uint8> (65, 0x5a);
    memoryReport[0] = 0;
    memoryReport[1] = 0x01;
    unit->sendRawReport (memoryReport);

    // Eight junk reports and one memory report make nine. The probe must still be waiting after
    // all of them.
    ASSERT_TRUE (pumpUntil ([&] { return unit->getNumReportsSent() == 9; }));
    pumpMessages (50);
    EXPECT_TRUE (m.isProbing());

    unit->sendReport (HidReportKind::status);
    // The two bytes of 0x0102 differ, so a swapped order would show: 513 instead of 258.
    ASSERT_TRUE (pumpUntil ([&] { return allFreeAndClosed (1) && serialsKnown ({ 0x0102 }); }));
}

TEST_F (DeviceManagerTest, AnUnpluggedLentUnitIsToldAndCanBeLentAgainWhenItReturns)
{
    auto unit = sim->addUnit (42);

    auto& m = start();
    ASSERT_TRUE (pumpUntil ([&] { return allFreeAndClosed (1); }));

    auto& bridge = newListener();
    ASSERT_TRUE (m.attachToDevice (42, &bridge));
    ASSERT_TRUE (pumpUntil ([&] { return bridge.numReports > 0; }));

    sim->unplug (unit);
    ASSERT_TRUE (pumpUntil ([&] { return bridge.numDisconnects == 1 && list().empty(); }));
    m.detachListener (&bridge);   // its slot is gone: nothing happens
    EXPECT_EQ (bridge.numDisconnects, 1);

    sim->plug (unit);
    ASSERT_TRUE (pumpUntil ([&] { return allFreeAndClosed (1); }));

    auto& next = newListener();
    ASSERT_TRUE (m.attachToDevice (42, &next));
    ASSERT_TRUE (pumpUntil ([&] { return next.numReports > 0; }));
}

TEST_F (DeviceManagerTest, AUnitGoneFromTheListIsNotLentBeforeItsSlotIsDropped)
{
    auto a = sim->addUnit (1);
    auto b = sim->addUnit (2);

    auto& m = start();
    ASSERT_TRUE (pumpUntil ([&] { return allFreeAndClosed (2); }));

    auto& bridge = newListener();
    juce::int64 serial = 0;

    sim->unplug (a);
    m.rescanDevices();   // the device is gone, but its slot lives until the list settles

    // The message loop does not run between the rescan and the lending below, so these calls meet
    // the slot of the unplugged unit before it is dropped.
    EXPECT_FALSE (m.attachToDevice (1, &bridge));
    EXPECT_EQ (m.countFreeDevices(), 1);
    EXPECT_EQ (list().size(), 1u);
    ASSERT_TRUE (m.attachToOnlyFreeDevice (&bridge, serial));
    EXPECT_EQ (serial, 2);

    ASSERT_TRUE (pumpUntil ([&] { return bridge.numReports > 0; }));
}

TEST_F (DeviceManagerTest, ACableGlitchOnALentUnitIsNoticedAndTheUnitFoundAgain)
{
    auto unit = sim->addUnit (42);

    auto& m = start();
    ASSERT_TRUE (pumpUntil ([&] { return allFreeAndClosed (1); }));

    auto& bridge = newListener();
    ASSERT_TRUE (m.attachToDevice (42, &bridge));
    ASSERT_TRUE (pumpUntil ([&] { return bridge.numReports > 0; }));

    unit->cutConnections();   // out and back in, faster than any news

    // The old listener is not attached again by itself: it is told of the loss, and the unit
    // returns as a free one for the next listener.
    ASSERT_TRUE (pumpUntil ([&] { return bridge.numDisconnects == 1 && allFreeAndClosed (1); }));
    EXPECT_EQ (unit->getNumOpens(), 3);   // probe, lending, probe again

    auto& next = newListener();
    ASSERT_TRUE (m.attachToDevice (42, &next));
    ASSERT_TRUE (pumpUntil ([&] { return next.numReports > 0; }));
}

TEST_F (DeviceManagerTest, ABurstOfDeviceChangesGivesOneListNotice)
{
    // Ten minutes, so no probe of the silent units runs out during the test and adds a notice of
    // its own.
    auto& m = start (600000);
    pumpMessages (200);
    ASSERT_EQ (listListener.numChanges, 0);

    std::vector<std::shared_ptr<SimulatedUnit>> units;
    for (int serial = 1; serial <= 3; ++serial)
    {
        // Created unplugged, so that the three are plugged in below in one go, without the message
        // loop running in between.
        units.push_back (sim->addUnit (serial, false));
        units.back()->setSendsStatus (false);   // no serial numbers: no further notices
    }

    for (auto& unit : units)
        sim->plug (unit);

    ASSERT_TRUE (pumpUntil ([&] { return list().size() == 3; }));
    pumpMessages (300);
    EXPECT_EQ (listListener.numChanges, 1);

    for (auto& unit : units)
        sim->unplug (unit);

    // The list can be empty before its notice has come, so both are waited for. The total of 2 is
    // one notice for the plugging and one for the unplugging.
    ASSERT_TRUE (pumpUntil ([&] { return list().empty() && listListener.numChanges > 1; }));
    pumpMessages (300);
    EXPECT_EQ (listListener.numChanges, 2);
    juce::ignoreUnused (m);
}

TEST_F (DeviceManagerTest, TheLastReleaseEndsTheManagerAndTellsTheListeners)
{
    auto unit = sim->addUnit (42);

    auto& m = start();
    m.retain();
    ASSERT_EQ (m.getUseCount(), 2);
    ASSERT_TRUE (pumpUntil ([&] { return allFreeAndClosed (1); }));

    auto& bridge = newListener();
    ASSERT_TRUE (m.attachToDevice (42, &bridge));
    ASSERT_TRUE (pumpUntil ([&] { return bridge.numReports > 0; }));

    // From 2 uses to 1: the manager stays and the lent unit is not disturbed.
    m.release();
    EXPECT_EQ (LumentropeHidManager::getExistingInstance(), manager);
    EXPECT_EQ (bridge.numDisconnects, 0);

    manager->removeConnectionListListener (&listListener);
    manager->release();
    // Keeps TearDown() away from the ended manager if a check below stops the test.
    manager = nullptr;

    EXPECT_EQ (LumentropeHidManager::getExistingInstance(), nullptr);
    // Checked without running the message loop: the listener is told and the unit closed before
    // release() returns.
    EXPECT_EQ (bridge.numDisconnects, 1);
    EXPECT_FALSE (unit->isOpen());

    const auto reports = bridge.numReports.load();
    pumpMessages (50);
    EXPECT_EQ (bridge.numReports.load(), reports);

    // A fresh manager scans again and has no slots until its first list settles.
    auto& fresh = start();
    EXPECT_NE (&fresh, nullptr);
    EXPECT_TRUE (fresh.getConnectionList().empty());
    ASSERT_TRUE (pumpUntil ([&] { return allFreeAndClosed (1); }));
    // The first manager's probe, the lending, and the fresh manager's probe: serial numbers are
    // not carried over from one manager to the next.
    EXPECT_EQ (unit->getNumOpens(), 3);
}

TEST_F (DeviceManagerTest, NoUnitMeansNothingToLend)
{
    auto& m = start();
    pumpMessages (200);

    auto& bridge = newListener();
    juce::int64 serial = 0;
    EXPECT_TRUE (m.getConnectionList().empty());
    EXPECT_EQ (m.countFreeDevices(), 0);
    EXPECT_FALSE (m.attachToDevice (1, &bridge));
    EXPECT_FALSE (m.attachToOnlyFreeDevice (&bridge, serial));
    // Detaching a listener that holds no unit does nothing, so it hears of no disconnection.
    m.detachListener (&bridge);
    EXPECT_EQ (bridge.numDisconnects, 0);
}
