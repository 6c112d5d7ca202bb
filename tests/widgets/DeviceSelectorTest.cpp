// The device selector with simulated units: its rows, CONNECT and DISCONNECT, a unit that
// another instance took meanwhile, a unit that cannot be opened, and the USB icon.

#include "support/HardwareLinkRig.h"
#include "support/TemporaryHome.h"
#include "widgets/DeviceComponent.h"
#include "widgets/LumentropeAudioProcessorEditor.h"

#include <gtest/gtest.h>

using namespace lmt::test;

namespace
{
    struct DeviceSelector : ::testing::Test
    {
        ~DeviceSelector() override
        {
            editors.clear();
            instances.clear();
            pumpMessages (20);
        }

        LumentropePluginInstance& addInstance()
        {
            instances.push_back (makeInstance());
            return *instances.back();
        }

        MainMenu& openEditor (LumentropePluginInstance& instance)
        {
            editors.emplace_back (dynamic_cast<LumentropeAudioProcessorEditor*> (instance.createEditor()));
            pumpMessages (20);
            return editors.back()->getMainMenu();
        }

        /** The selector's rows as it would open now. */
        std::vector<DeviceComponent*> rows (MainMenu& menu)
        {
            menu.openDeviceSelector();
            std::vector<DeviceComponent*> result;

            for (juce::PopupMenu::MenuItemIterator it (*menu.getDeviceMenu()); it.next();)
                if (auto* row = dynamic_cast<DeviceComponent*> (it.getItem().customComponent.get()))
                    result.push_back (row);

            return result;
        }

        DeviceComponent* rowOf (MainMenu& menu, juce::int64 serial)
        {
            for (auto* row : rows (menu))
                if (row->serialNumber == serial)
                    return row;

            return nullptr;
        }

        /** Waits until these units' serial numbers are known and none of them is being opened or
            closed (the serial number is read by opening the unit once). */
        bool unitsKnown (std::initializer_list<juce::int64> serials)
        {
            return pumpUntil ([&]
            {
                auto list = LumentropeHidManager::getInstance()->getConnectionList();
                for (auto serial : serials)
                    if (std::none_of (list.begin(), list.end(), [serial] (auto& u)
                                      { return u.serialNumber == serial && u.status != LumentropeHidManager::busy; }))
                        return false;
                return true;
            });
        }

        /** A unit plugged in whose node the system will not let the plug-in open. */
        std::shared_ptr<SimulatedUnit> plugRefusedUnit (int serial, const HidOpenFailure& failure)
        {
            auto unit = session->addUnit (serial, false);
            session->setOpenFailure (unit, failure);
            session->plug (unit);
            return unit;
        }

        TemporaryHome home;
        SimulatedHidSession session;
        std::vector<std::unique_ptr<LumentropePluginInstance>> instances;
        std::vector<std::unique_ptr<LumentropeAudioProcessorEditor>> editors;
    };

    constexpr juce::uint32 grey = 0xffa0a0a0, blue = 0xff0092ff;
}

TEST_F (DeviceSelector, TwoFreeUnitsShowTwoConnectRowsAndTheHeldUnitABlueDisconnect)
{
    auto a = session->addUnit (42);
    auto b = session->addUnit (512);
    auto& instance = addInstance();
    auto& menu = openEditor (instance);
    ASSERT_TRUE (unitsKnown ({ 42, 512 }));

    auto list = rows (menu);
    ASSERT_EQ (list.size(), 2u);
    EXPECT_EQ (menu.getDeviceMenuLook().rowCount, 2);

    for (auto* row : list)
    {
        EXPECT_TRUE (row->selectable);
        EXPECT_TRUE (row->getButton().isVisible());
        EXPECT_EQ (row->getButton().getButtonText(), "CONNECT");
        EXPECT_FALSE (row->getButton().getToggleState());
        EXPECT_EQ (row->getTextColour (false), juce::Colour (grey).withAlpha ((juce::uint8) 0xbf));
        EXPECT_EQ (row->getTextColour (true), juce::Colour (grey));

        int w = 0, h = 0;
        row->getIdealSize (w, h);
        EXPECT_EQ (w, 270);
        EXPECT_EQ (h, 24);
    }

    EXPECT_EQ (list[0]->getText(), "KV Lumentrope, sn: 0042");
    EXPECT_EQ (list[1]->getText(), "KV Lumentrope, sn: 0512");

    // CONNECT on 512.
    list[1]->getButton().triggerClick();
    pumpMessages (5);
    EXPECT_TRUE (waitUntilRunning (instance));
    EXPECT_TRUE (b->isOpen());
    EXPECT_EQ ((juce::int64) instance.getParams().getNonAutomatableParam (CONNECTED_DEV_SN), 512);
    EXPECT_TRUE ((bool) instance.getParams().getNonAutomatableParam (SHOULD_BE_CONNECTED));

    auto* held = rowOf (menu, 512);
    ASSERT_NE (held, nullptr);
    EXPECT_EQ (held->getButton().getButtonText(), "DISCONNECT");
    EXPECT_TRUE (held->getButton().getToggleState());
    EXPECT_EQ (held->getTextColour (false), juce::Colour (blue).withAlpha ((juce::uint8) 0xbf));
    EXPECT_EQ (held->getTextColour (true), juce::Colour (blue));

    // CONNECT on the other unit lets this one go and takes that one in the same click.
    rowOf (menu, 42)->getButton().triggerClick();
    pumpMessages (5);
    EXPECT_EQ ((juce::int64) instance.getParams().getNonAutomatableParam (CONNECTED_DEV_SN), 42);
    EXPECT_NE (instance.getHidBridge(), nullptr);
    EXPECT_FALSE (instance.isReconnectTimerRunning());
    EXPECT_TRUE (pumpUntil ([&] { return a->isOpen() && ! b->isOpen() && isConnected (instance); }));
    EXPECT_EQ (session->getMostOpenAtOnce(), 1);
}

TEST_F (DeviceSelector, SerialNumbersShowFourDigits)
{
    const struct { juce::int64 serial; const char* text; } cases[] { { 7, "0007" }, { 42, "0042" }, { 512, "0512" }, { 1234, "1234" }, { 65535, "65535" } };

    for (auto c : cases)
        EXPECT_EQ (DeviceComponent (c.serial, false, true, nullptr).getText(), juce::String ("KV Lumentrope, sn: ") + c.text);
}

TEST_F (DeviceSelector, AUnitHeldElsewhereIsGreyWithoutAButton)
{
    auto unit = session->addUnit (77);
    auto& other = addInstance();
    ASSERT_TRUE (waitUntilRunning (other));

    auto& instance = addInstance();
    auto& menu = openEditor (instance);
    auto* row = rowOf (menu, 77);
    ASSERT_NE (row, nullptr);
    EXPECT_FALSE (row->selectable);
    EXPECT_FALSE (row->getButton().isVisible());
    EXPECT_EQ (row->getTextColour (false), juce::Colour (grey).withAlpha ((juce::uint8) 0x80));
    EXPECT_EQ (row->getTextColour (true), juce::Colour (grey).withAlpha ((juce::uint8) 0x80));
    EXPECT_TRUE (row->getNote().isEmpty());
}

TEST_F (DeviceSelector, ConnectOnAUnitAnotherInstanceTookKeepsTheCurrentUnitAndSaysItIsBusy)
{
    auto a = session->addUnit (21);
    auto b = session->addUnit (22);
    auto& first = addInstance();
    auto& menu = openEditor (first);
    ASSERT_TRUE (unitsKnown ({ 21, 22 }));

    ASSERT_TRUE (first.connectToDevice (21));
    ASSERT_TRUE (waitUntilRunning (first));

    // The selector was opened with 22 free; a second instance takes it meanwhile. The selector
    // rebuilds its rows once it hears of it: the click came first, on the row as it was.
    auto* stale = rowOf (menu, 22);
    ASSERT_NE (stale, nullptr);
    ASSERT_TRUE (stale->selectable);
    const juce::ReferenceCountedObjectPtr<juce::PopupMenu::CustomComponent> clickedRow (stale);
    auto& second = addInstance();
    ASSERT_TRUE (second.connectToDevice (22));
    ASSERT_TRUE (waitUntilRunning (second));

    const auto* bridge = first.getHidBridge();
    stale->getButton().triggerClick();
    pumpMessages (50);

    // The first instance keeps its unit and its choice.
    EXPECT_EQ (first.getHidBridge(), bridge);
    EXPECT_TRUE (isConnected (first));
    EXPECT_TRUE (a->isOpen());
    EXPECT_EQ ((juce::int64) first.getParams().getNonAutomatableParam (CONNECTED_DEV_SN), 21);
    EXPECT_EQ (first.getHidBridge()->getLinkState(), LumentropeHidBridge::running);

    // The selector shows again, with the unit marked busy.
    EXPECT_EQ (menu.getBusySerialNumber(), 22);
    DeviceComponent* busy = nullptr;
    for (juce::PopupMenu::MenuItemIterator it (*menu.getDeviceMenu()); it.next();)
        if (auto* row = dynamic_cast<DeviceComponent*> (it.getItem().customComponent.get()); row != nullptr && row->serialNumber == 22)
            busy = row;

    ASSERT_NE (busy, nullptr);
    EXPECT_EQ (busy->getNote(), "busy");
    EXPECT_FALSE (busy->selectable);
    EXPECT_TRUE (rowOf (menu, 21)->connectedHere);

    // The second instance still has its unit.
    EXPECT_TRUE (isConnected (second));
    EXPECT_TRUE (b->isOpen());
}

TEST_F (DeviceSelector, DisconnectLetsTheUnitGoAndTheUsbIconBlinks)
{
    auto unit = session->addUnit (31);
    auto& instance = addInstance();
    auto& menu = openEditor (instance);
    ASSERT_TRUE (waitUntilRunning (instance));

    auto& usb = menu.getUsbButton();
    EXPECT_TRUE (pumpUntil ([&] { return usb.isConnected(); }));
    EXPECT_FALSE (usb.isBlinking());

    rowOf (menu, 31)->getButton().triggerClick();
    pumpMessages (50);
    EXPECT_FALSE ((bool) instance.getParams().getNonAutomatableParam (SHOULD_BE_CONNECTED));
    EXPECT_TRUE (pumpUntil ([&] { return ! isConnected (instance) && ! unit->isOpen(); }));
    EXPECT_TRUE (usb.isBlinking());

    // It stays detached.
    pumpMessages (1500);
    EXPECT_FALSE (isConnected (instance));

    // The unit goes: steady off.
    session->unplug (unit);
    EXPECT_TRUE (pumpUntil ([&] { return ! usb.isBlinking(); }, 60000));
    EXPECT_EQ (usb.offColour, KvColourScheme().itemOff);
}

TEST_F (DeviceSelector, AUnitThatCannotBeOpenedShowsWhyAndTheFix)
{
    auto good = session->addUnit (11);
    auto locked = plugRefusedUnit (12, { "no permission to open it", "Install the udev rule 70-kv-lumentrope.rules as the README says, then replug the unit." });

    auto& instance = addInstance();
    auto& menu = openEditor (instance);
    ASSERT_TRUE (unitsKnown ({ 11 }));

    DeviceComponent* problem = nullptr;
    ASSERT_TRUE (pumpUntil ([&]
    {
        for (auto* row : rows (menu))
            if (row->getText().contains ("no permission"))
                problem = row;
        return problem != nullptr;
    }));

    EXPECT_EQ (problem->getText(), "KV Lumentrope: no permission to open it");
    EXPECT_TRUE (problem->getFix().contains ("udev rule 70-kv-lumentrope.rules"));
    EXPECT_FALSE (problem->selectable);
    EXPECT_FALSE (problem->getButton().isVisible());

    int w = 0, h = 0;
    problem->getIdealSize (w, h);
    EXPECT_GT (h, 24);

    // The fix is drawn under the reason.
    problem->setSize (w, h);
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        problem->paintEntireComponent (g, true);
    }
    int inked = 0;
    for (int y = 30; y < h; ++y)
        for (int x = 0; x < w; ++x)
            inked += image.getPixelAt (x, y).getAlpha() > 0x40 ? 1 : 0;
    EXPECT_GT (inked, 200);

    // Nothing else changes: the unit that opens is there, and being the only one that can be
    // chosen, it is taken.
    auto* free = rowOf (menu, 11);
    ASSERT_NE (free, nullptr);
    EXPECT_TRUE (free->selectable);
    EXPECT_TRUE (waitUntilRunning (instance));
    EXPECT_TRUE (good->isOpen());

    // Once it may be opened, it is found like any unit.
    session->setOpenFailure (locked, {});
    EXPECT_TRUE (unitsKnown ({ 12 }));
    EXPECT_EQ (rows (menu).size(), 2u);
}

// A unit the system will not open is no candidate: the one unit that opens is taken as if it
// were alone, and an instance left with only the refused unit does not ask for the selector
// once a second (it pops up over the user's work and offers nothing to choose).
TEST_F (DeviceSelector, AUnitThatCannotBeOpenedNeitherKeepsTheOtherFromBeingTakenNorAsksForTheSelector)
{
    auto good = session->addUnit (11);
    auto locked = plugRefusedUnit (12, { "no permission to open it", "Install the udev rule." });

    auto& first = addInstance();
    ASSERT_TRUE (waitUntilRunning (first));
    EXPECT_TRUE (good->isOpen());
    EXPECT_EQ ((juce::int64) first.getParams().getNonAutomatableParam (CONNECTED_DEV_SN), 11);

    auto& second = addInstance();
    auto& menu = openEditor (second);
    pumpMessages (2500);
    EXPECT_EQ (menu.getNumDeviceSelectorRequests(), 0);
    EXPECT_FALSE (isConnected (second));
    EXPECT_FALSE (locked->isOpen());

    // The selector, opened by the user, still tells why the refused unit is not offered.
    auto* problem = rowOf (menu, -1);
    for (auto* row : rows (menu))
        if (row->getText().contains ("no permission"))
            problem = row;
    ASSERT_NE (problem, nullptr);
    EXPECT_FALSE (problem->selectable);
}
