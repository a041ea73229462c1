/*
 * Opens and closes a connection through the real driver and expects an error code from each when
 * no unit is attached, skipping on machines where that cannot be tested.
 */
#include "platform/ftdi/LibFtdiDriver.h"

#include <gtest/gtest.h>

#include "devices/FTDIConnection.h"

namespace lib_ftdi_driver_test {

namespace {

TEST(LibFtdiDriver, WithoutAUnitOpenFindsNoDeviceAndCloseFailsCleanly)
{
    LibFtdiDriver driver;
    FTDIConnection connection(driver);
    const int result = connection.open();
    if (result == -10206) GTEST_SKIP() << "libusb cannot start on this machine";
    if (result == 0) {
        connection.close();
        GTEST_SKIP() << "an FTDI device is attached to this machine";
    }
    EXPECT_EQ(result, -10201);
    // Closing after a failed open returns an error of its own.
    EXPECT_EQ(connection.close(), -10211);
}

}  // namespace

}  // namespace lib_ftdi_driver_test
