/*
 * Lists, identifies and opens FTDI devices through libftdi1, asking libusb directly for their
 * descriptors. createDeviceList comes first, since getDeviceList and openByIndex work on the list
 * it leaves. The driver owns that list and the context it came from; a successful open hands the
 * context to the new LibFtdiDevice and drops the list, so a further open needs a fresh
 * createDeviceList. Failures from the library are passed on with its own negative codes.
 */
#include "platform/ftdi/LibFtdiDriver.h"

#include <ftdi.h>
#include <libusb.h>

#include <chrono>
#include <thread>

namespace {

constexpr int kInvalidArgument = -1;

// An opened FTDI device with a context of its own: the libusb context its
// device came from, kept alive as long as the device is.
class LibFtdiDevice final : public UsbSerialDevice {
public:
    // Takes over the context, which the destructor frees; a copy would free it a second time,
    // hence the deleted copy operations.
    explicit LibFtdiDevice(ftdi_context* context) : context_(context) {}
    ~LibFtdiDevice() override { ftdi_free(context_); }
    LibFtdiDevice(const LibFtdiDevice&) = delete;
    LibFtdiDevice& operator=(const LibFtdiDevice&) = delete;

    int setDataCharacteristics(int wordLength, int stopBitsCode, int parity) override
    {
        // The interface's codes equal libftdi's enumerators (8 is BITS_8, 2 is STOP_BIT_2), so
        // casts are enough.
        return ftdi_set_line_property2(context_, static_cast<ftdi_bits_type>(wordLength),
                                       static_cast<ftdi_stopbits_type>(stopBitsCode),
                                       static_cast<ftdi_parity_type>(parity), BREAK_OFF);
    }

    int setFlowControl(int flowCode, std::uint8_t xon, std::uint8_t xoff) override
    {
        // The two characters matter in this mode only; the other codes go to the library as they
        // are.
        if (flowCode == SIO_XON_XOFF_HS) return ftdi_setflowctrl_xonxoff(context_, xon, xoff);
        return ftdi_setflowctrl(context_, flowCode);
    }

    // The sizes are set one after the other: when the second call fails, the new read size stays
    // in force.
    int setTransferSizes(int inBytes, int outBytes) override
    {
        if (inBytes < 0 || outBytes < 0) return kInvalidArgument;
        if (inBytes > 0) {
            const int result = ftdi_read_data_set_chunksize(context_, static_cast<unsigned>(inBytes));
            if (result < 0) return result;
        }
        if (outBytes > 0) return ftdi_write_data_set_chunksize(context_, static_cast<unsigned>(outBytes));
        return 0;
    }

    int setBaudRate(int baudRate) override { return ftdi_set_baudrate(context_, baudRate); }

    int setTimeouts(int readMs, int writeMs) override
    {
        if (readMs < 0 || writeMs < 0) return kInvalidArgument;
        context_->usb_read_timeout = readMs;
        context_->usb_write_timeout = writeMs;
        // The time-out is kept twice: libftdi applies its own to a USB transfer, while this one
        // bounds the whole of read(), which may take several.
        readTimeout_ = std::chrono::milliseconds(readMs);
        return 0;
    }

    // The deprecated purge calls clear the opposite direction; tciflush/tcoflush do not.
    int purge(int mask) override
    {
        if (mask & kPurgeReceive) {
            const int result = ftdi_tciflush(context_);
            if (result < 0) return result;
        }
        if (mask & kPurgeTransmit) return ftdi_tcoflush(context_);
        return 0;
    }

    // libftdi returns at once with what has arrived; the unit's reader expects
    // the whole count or the read time-out, as a serial driver waits.
    int read(void* buffer, int count, int& bytesRead) override
    {
        bytesRead = 0;
        if (count < 0) return kInvalidArgument;
        auto* bytes = static_cast<unsigned char*>(buffer);
        const auto deadline = std::chrono::steady_clock::now() + readTimeout_;
        while (bytesRead < count) {
            const int result = ftdi_read_data(context_, bytes + bytesRead, count - bytesRead);
            // Bytes that came before the error stay counted in bytesRead.
            if (result < 0) return result;
            bytesRead += result;
            // The clock is looked at after a read, so a time-out of 0 still reads once. With 64
            // bytes wanted and 62 come, the next round asks for 2 at offset 62.
            if (bytesRead == count || std::chrono::steady_clock::now() >= deadline) break;
            // Keeps an idle wait from spinning; after a partial read the next one follows at once.
            if (result == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return 0;
    }

    int write(const void* buffer, int count, int& bytesWritten) override
    {
        bytesWritten = 0;
        const int result = ftdi_write_data(context_, static_cast<const unsigned char*>(buffer), count);
        if (result < 0) return result;
        bytesWritten = result;
        return 0;
    }

    int close() override { return ftdi_usb_close(context_); }

private:
    ftdi_context* context_;
    std::chrono::milliseconds readTimeout_{0};
};

}  // namespace

LibFtdiDriver::~LibFtdiDriver()
{
    freeList();
}

// The list goes before its context, as its devices belong to that context's libusb. The pointers
// are then cleared, so a repeated call does nothing.
void LibFtdiDriver::freeList()
{
    if (list_) ftdi_list_free(&list_);
    if (listContext_) ftdi_free(listContext_);
    list_ = nullptr;
    listContext_ = nullptr;
    listCount_ = 0;
}

int LibFtdiDriver::createDeviceList(int& count)
{
    count = 0;
    freeList();
    listContext_ = ftdi_new();  // null when libusb cannot start
    if (!listContext_) return kNoUsb;
    const int found = ftdi_usb_find_all(listContext_, &list_, 0, 0);  // 0, 0: the library's default ids
    if (found < 0) {
        freeList();
        return found;
    }
    listCount_ = found;
    count = found;
    return 0;
}

// Without a list this succeeds with no identifiers; a descriptor that fails ends the walk, leaving
// those gathered so far.
int LibFtdiDriver::getDeviceList(std::vector<std::uint32_t>& identifiers)
{
    identifiers.clear();
    for (ftdi_device_list* entry = list_; entry; entry = entry->next) {
        libusb_device_descriptor descriptor{};
        const int result = libusb_get_device_descriptor(entry->dev, &descriptor);
        if (result < 0) return result;
        // Vendor 0x0403 with product 0x6001 gives 0x04036001.
        identifiers.push_back(static_cast<std::uint32_t>(descriptor.idVendor) << 16 | descriptor.idProduct);
    }
    return 0;
}

std::unique_ptr<UsbSerialDevice> LibFtdiDriver::openByIndex(int index, int& result)
{
    ftdi_device_list* entry = list_;
    for (int i = 0; entry && i < index; ++i)
        entry = entry->next;
    // An index past the end has run entry to null; a negative one skips the loop, so it needs its
    // own test. The list survives a bad index.
    if (index < 0 || !entry) {
        result = kInvalidArgument;
        return nullptr;
    }
    result = ftdi_usb_open_dev(listContext_, entry->dev);
    if (result < 0) {
        // A failed open drops the list too, so a retry starts with createDeviceList.
        freeList();
        return nullptr;
    }
    // The opened device keeps the list's context, whose libusb context its handle belongs to.
    ftdi_list_free(&list_);
    auto device = std::make_unique<LibFtdiDevice>(listContext_);
    // The device owns the context now; cleared here, it escapes the freeList below.
    listContext_ = nullptr;
    freeList();
    return device;
}
