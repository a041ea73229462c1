/*
 * Checks the USB transport against a fake driver: which settings open() hands over, which code
 * each failure returns, and which device is chosen when it opens again. The setters only store
 * values and open() passes them on, so a test sets, opens and then reads what the driver received.
 * Each step that can fail has a code of its own between -10201 and -10217, returned in place of
 * the driver's. Calls on a transport with no open device must fail without reaching the driver.
 */
#include "devices/FTDIConnection.h"

#include <gtest/gtest.h>

#include <vector>

#include "devices/ErgoDevice.h"
#include "unit-sim/FakeUsbDriver.h"

namespace ftdi_connection_test {

namespace {

using unitsim::FakeUsbDriver;
using Call = FakeUsbDriver::Call;

// Builds one frame at the zero level. Each channel takes two bytes after the first two, with its
// tag in the upper four bits: channel 0 gives 0x18, 0x00, that is tag 1 and code 0x800 = 2048.
std::vector<std::uint8_t> oneFrame()
{
    std::vector<std::uint8_t> frame(ErgoDevice::kFrameBytes, 0);
    for (int k = 0; k < ErgoDevice::kChannelCount; ++k)
        frame[static_cast<std::size_t>(2 + 2 * k)] = static_cast<std::uint8_t>((k + 1) << 4 | 0x08);
    return frame;
}

class FTDIConnectionTest : public ::testing::Test {
protected:
    // The acquisition unit's settings, as the main window gives them.
    void configureForTheUnit()
    {
        connection_.setWordLength(8);
        connection_.setStopBits(1);
        connection_.setFlowControl(0);
        connection_.setParity(0);
        connection_.setBaudRate(312500);
        connection_.setUSBParameters(512, 0);
        // The two time-outs differ so that a swap of read and write would show in the driver's
        // settings.
        connection_.setReadTimeout(50);
        connection_.setWriteTimeout(60);
    }

    // The driver refers to the unit and the connection to the driver, so this order of declaration
    // has to stay.
    unitsim::SimulatedUnit unit_{oneFrame()};
    FakeUsbDriver driver_{unit_};
    FTDIConnection connection_{driver_};
};

TEST_F(FTDIConnectionTest, GivesTheDriverTheUnitsSettings)
{
    configureForTheUnit();
    ASSERT_EQ(connection_.open(), 0);
    const FakeUsbDriver::Settings s = driver_.settings();
    EXPECT_EQ(s.openedIndex, 0);
    EXPECT_EQ(s.wordLength, 8);
    // One stop bit is code 0 for the driver; the count itself is not passed on.
    EXPECT_EQ(s.stopBitsCode, 0);
    EXPECT_EQ(s.parity, 0);
    EXPECT_EQ(s.flowCode, 0x0000);
    EXPECT_EQ(s.xon, 0);
    EXPECT_EQ(s.xoff, 0);
    EXPECT_EQ(s.inTransferSize, 512);
    EXPECT_EQ(s.outTransferSize, 0);
    EXPECT_EQ(s.baudRate, 312500);
    EXPECT_EQ(s.readTimeoutMs, 50);
    EXPECT_EQ(s.writeTimeoutMs, 60);
    // Opening records the device's identifier, which later opens use to find it again.
    EXPECT_EQ(connection_.getRememberedIdentifier(), FakeUsbDriver::kUnitIdentifier);
}

// Nothing is set before open, so these are the values an owner gets by leaving a setter out. The
// baud rate is the one to watch: 9600 here against the 312500 set for the unit.
TEST_F(FTDIConnectionTest, DefaultsForWhatTheOwnerNeverSets)
{
    ASSERT_EQ(connection_.open(), 0);
    const FakeUsbDriver::Settings s = driver_.settings();
    EXPECT_EQ(s.wordLength, 8);
    EXPECT_EQ(s.stopBitsCode, 0);
    EXPECT_EQ(s.parity, 0);
    EXPECT_EQ(s.flowCode, 0);
    EXPECT_EQ(s.baudRate, 9600);
    EXPECT_EQ(s.inTransferSize, 512);
    EXPECT_EQ(s.outTransferSize, 0);
    EXPECT_EQ(s.readTimeoutMs, 3000);
    EXPECT_EQ(s.writeTimeoutMs, 3000);
}

TEST_F(FTDIConnectionTest, MapsTheSettingsToTheDriversCodes)
{
    struct Case {
        int wordLength, stopBits, parity, flowControl;
        int stopBitsCode, flowCode;
    };
    // Stop bits 1 and 2 become 0 and 2, and flow control 0 to 3 becomes 0, 0x0100, 0x0200 and
    // 0x0400. Word length and parity go through unchanged.
    const Case cases[] = {
        {7, 2, 1, 1, 2, 0x0100}, {8, 1, 2, 2, 0, 0x0200}, {8, 2, 3, 3, 2, 0x0400}, {7, 1, 4, 0, 0, 0x0000}};
    for (const Case& c : cases) {
        connection_.setWordLength(c.wordLength);
        connection_.setStopBits(c.stopBits);
        connection_.setParity(c.parity);
        connection_.setFlowControl(c.flowControl);
        ASSERT_EQ(connection_.open(), 0);
        const FakeUsbDriver::Settings s = driver_.settings();
        EXPECT_EQ(s.wordLength, c.wordLength);
        EXPECT_EQ(s.stopBitsCode, c.stopBitsCode);
        EXPECT_EQ(s.parity, c.parity);
        EXPECT_EQ(s.flowCode, c.flowCode);
        // Closed each time so that the next row's settings go through a full open.
        EXPECT_EQ(connection_.close(), 0);
    }
}

TEST_F(FTDIConnectionTest, RefusesASettingOutOfRangeAfterOpeningTheDevice)
{
    struct Case {
        int wordLength, stopBits, parity, flowControl;
        int expected;
    };
    // The rows sit just outside the accepted ranges: word length 7 to 8, stop bits 1 to 2, parity
    // 0 to 4, flow control 0 to 3.
    const Case cases[] = {{9, 1, 0, 0, -10202}, {6, 1, 0, 0, -10202},  {8, 3, 0, 0, -10203}, {8, 0, 0, 0, -10203},
                          {8, 1, 5, 0, -10204}, {8, 1, -1, 0, -10204}, {8, 1, 0, 4, -10205}, {8, 1, 0, -1, -10205}};
    for (const Case& c : cases) {
        // A new driver per row starts its call counts at zero.
        FakeUsbDriver driver(unit_);
        FTDIConnection connection(driver);
        connection.setWordLength(c.wordLength);
        connection.setStopBits(c.stopBits);
        connection.setParity(c.parity);
        connection.setFlowControl(c.flowControl);
        EXPECT_EQ(connection.open(), c.expected);
        EXPECT_EQ(driver.callCount(Call::OpenByIndex), 1);
        // All four settings are checked before the first is sent, so even a bad flow control stops
        // the data characteristics from being set.
        EXPECT_EQ(driver.callCount(Call::SetDataCharacteristics), 0);
    }
}

TEST_F(FTDIConnectionTest, EachFailingDriverCallOfOpenHasItsCode)
{
    struct Case {
        Call call;
        int expected;
    };
    const Case cases[] = {{Call::CreateDeviceList, -10206}, {Call::GetDeviceList, -10207},
                          {Call::OpenByIndex, -10208},      {Call::SetDataCharacteristics, -10214},
                          {Call::SetFlowControl, -10215},   {Call::SetTransferSizes, -10216},
                          {Call::SetBaudRate, -10217},      {Call::SetTimeouts, -10213}};
    for (const Case& c : cases) {
        FakeUsbDriver driver(unit_);
        FTDIConnection connection(driver);
        // The driver's -3 must not come through; the caller sees the code of the step that failed.
        driver.failCall(c.call, -3);
        EXPECT_EQ(connection.open(), c.expected);
    }
}

TEST_F(FTDIConnectionTest, EachFailingDriverCallOfAnOpenTransportHasItsCode)
{
    configureForTheUnit();
    ASSERT_EQ(connection_.open(), 0);
    std::uint8_t byte = 0;
    int count = -1;
    driver_.failCall(Call::Write, -4);
    EXPECT_EQ(connection_.write(&byte, 1, &count), -10209);
    driver_.failCall(Call::Read, -4);
    EXPECT_EQ(connection_.read(&byte, 1, &count), -10210);
    driver_.failCall(Call::Purge, -4);
    EXPECT_EQ(connection_.purgeInput(), -10212);
    EXPECT_EQ(connection_.purgeOutput(), -10212);
    // Close comes last because the calls before it need the device open.
    driver_.failCall(Call::Close, -4);
    EXPECT_EQ(connection_.close(), -10211);
}

TEST_F(FTDIConnectionTest, PurgesReceiveAndTransmitApart)
{
    ASSERT_EQ(connection_.open(), 0);
    EXPECT_EQ(connection_.purgeInput(), 0);
    EXPECT_EQ(connection_.purgeOutput(), 0);
    // The driver's mask is 1 for the receive buffer and 2 for the transmit buffer, so each purge
    // leaves the other direction's data alone.
    EXPECT_EQ(driver_.settings().purgeMasks, (std::vector<int>{1, 2}));
}

TEST_F(FTDIConnectionTest, WithNoDeviceOpenFailsAndNothingCallsTheDriver)
{
    driver_.setDevices({});
    EXPECT_EQ(connection_.open(), -10201);
    EXPECT_EQ(driver_.callCount(Call::OpenByIndex), 0);
    std::uint8_t byte = 0;
    // Starts at -1 so that the 0 expected below proves the failed calls set it.
    int count = -1;
    EXPECT_EQ(connection_.write(&byte, 1, &count), -10209);
    EXPECT_EQ(connection_.read(&byte, 1, &count), -10210);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(connection_.purgeInput(), -10212);
    EXPECT_EQ(connection_.purgeOutput(), -10212);
    EXPECT_EQ(connection_.close(), -10211);
    for (Call call : {Call::Write, Call::Read, Call::Purge, Call::Close})
        EXPECT_EQ(driver_.callCount(call), 0);
}

TEST_F(FTDIConnectionTest, ReopensTheDeviceItOpenedFirst)
{
    constexpr std::uint32_t kOther = 0x04036015;
    driver_.setDevices({FakeUsbDriver::kUnitIdentifier, kOther});
    ASSERT_EQ(connection_.open(), 0);
    ASSERT_EQ(connection_.close(), 0);

    // The same unit now sits second in the list. Index 1 shows that the device is looked up by its
    // remembered identifier and not by its old position.
    driver_.setDevices({kOther, FakeUsbDriver::kUnitIdentifier});
    ASSERT_EQ(connection_.open(), 0);
    EXPECT_EQ(driver_.settings().openedIndex, 1);
    ASSERT_EQ(connection_.close(), 0);

    // Gone from the list: nothing is opened and the settings fail on the unopened device.
    driver_.setDevices({kOther});
    EXPECT_EQ(connection_.open(), -10214);
    // With an invalid stop bit count the range check answers first, so the code changes from
    // -10214 to -10203 although the device is just as absent.
    connection_.setStopBits(3);
    EXPECT_EQ(connection_.open(), -10203);
    // Both counts stay at the two opens that succeeded.
    EXPECT_EQ(driver_.callCount(Call::OpenByIndex), 2);
    EXPECT_EQ(driver_.callCount(Call::SetDataCharacteristics), 2);
    EXPECT_EQ(connection_.close(), -10211);
}

TEST_F(FTDIConnectionTest, AnUnpluggedUnitFailsEveryCallAndClosesWithoutHarm)
{
    configureForTheUnit();
    ASSERT_EQ(connection_.open(), 0);
    unit_.unplug();
    std::uint8_t byte = 0;
    int count = -1;
    EXPECT_EQ(connection_.read(&byte, 1, &count), -10210);
    EXPECT_EQ(connection_.write(&byte, 1, &count), -10209);
    // The first close reaches the driver, fails and still gives up the device; the second returns
    // the same code without a driver call, as the count of 1 shows.
    EXPECT_EQ(connection_.close(), -10211);
    EXPECT_EQ(connection_.close(), -10211);
    EXPECT_EQ(driver_.callCount(Call::Close), 1);
    EXPECT_EQ(connection_.open(), -10201);
}

TEST_F(FTDIConnectionTest, ASilentUnitGivesAShortReadAfterTheReadTimeout)
{
    configureForTheUnit();
    ASSERT_EQ(connection_.open(), 0);
    std::uint8_t bytes[4];
    int count = -1;
    const auto start = std::chrono::steady_clock::now();
    // A time-out is not an error here: read returns 0 with fewer bytes than asked for, so a caller
    // has to look at the count as well.
    EXPECT_EQ(connection_.read(bytes, 4, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

}  // namespace

}  // namespace ftdi_connection_test
