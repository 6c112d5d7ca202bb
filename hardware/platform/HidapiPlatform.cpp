/*
 * Finds, opens and talks to HID devices through hidapi. Enumeration yields paths, and opening one
 * gives a connection that owns the library handle and carries the report lengths from the
 * descriptor, or fallback lengths. A failed open leaves its reason in a map keyed by path, guarded
 * by a lock, until a later open of that path succeeds or replaces it. Device changes are not
 * detected here: a timer just prompts the listener to look again, even in a build without hidapi.
 */
#include "hardware/platform/HidapiPlatform.h"
#include "hardware/platform/HidReportDescriptor.h"

#include <juce_events/juce_events.h>

#if LMT_HAVE_HIDAPI
 #include <hidapi.h>
#endif

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace
{
    class RescanNotifier final : public HidDeviceChangeNotifier,
                                 private juce::Timer
    {
    public:
        explicit RescanNotifier (std::function<void()> callback) : onDeviceChange (std::move (callback))
        {
            startTimer (HidapiPlatform::rescanIntervalMs);
        }

        // A JUCE timer must be stopped before the derived object goes, or a tick could reach a
        // callback that is already destroyed.
        ~RescanNotifier() override    { stopTimer(); }

    private:
        void timerCallback() override
        {
            if (onDeviceChange != nullptr)
                onDeviceChange();
        }

        std::function<void()> onDeviceChange;
    };

   #if LMT_HAVE_HIDAPI
    // Takes over an open handle and closes it on destruction, so the handle must have no other
    // owner.
    class HidapiConnection final : public HidConnection
    {
    public:
        HidapiConnection (hid_device* deviceToUse, HidReportDescriptor::ReportLengths lengths)
            : device (deviceToUse), reportLengths (lengths)
        {
        }

        ~HidapiConnection() override    { hid_close (device); }

        int getInputReportLength() const override     { return reportLengths.input; }
        int getOutputReportLength() const override    { return reportLengths.output; }

        int read (juce::uint8* buffer, int capacity, int timeoutMs) override
        {
            // One byte is kept for the report id and at least one is needed for data; a smaller
            // buffer is answered like a failed read.
            if (capacity < 2)
                return -1;

            // hidapi hands over a report of an unnumbered device without its id byte.
            buffer[0] = 0;
            // The library fills from the second byte, so 64 bytes read are returned as 65. A
            // timeout (0) or failure (-1) passes through without counting the id byte.
            const auto numRead = hid_read_timeout (device, buffer + 1, (size_t) capacity - 1, timeoutMs);
            return numRead > 0 ? numRead + 1 : numRead;
        }

        int write (const juce::uint8* data, int numBytes) override
        {
            return hid_write (device, data, (size_t) numBytes);
        }

    private:
        hid_device* device;
        HidReportDescriptor::ReportLengths reportLengths;
    };
   #endif
}

namespace
{
    // A node the user may not open (no udev rule for the unit) is the usual failure; errno may
    // not survive the library's clean-up, so the node's own permissions are asked as well.
    [[maybe_unused]] HidOpenFailure describeOpenFailure (const juce::String& path, int error)
    {
        if (error == EACCES || error == EPERM)
            return HidapiPlatform::permissionDenied();

        const auto* node = path.toRawUTF8();

        // Asking first whether the node exists keeps a device that was just unplugged from being
        // described as a permission problem. The errno tested here is the one set by the second
        // access call, not the error passed in.
        if (::access (node, F_OK) == 0 && ::access (node, R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM))
            return HidapiPlatform::permissionDenied();

        // An error of 0 leaves out the bracketed system text. The empty fix tells the caller that
        // there is no known remedy.
        return { "it cannot be opened" + (error != 0 ? " (" + juce::String (std::strerror (error)) + ")" : juce::String()), {} };
    }
}

// hidapi is one library per process, shared with whatever else the host has loaded that
// uses it: it is initialised once and never torn down with hid_exit, which would free state
// another user of the library may be using at that moment.
HidapiPlatform::HidapiPlatform()
{
   #if LMT_HAVE_HIDAPI
    // The function-local static runs hid_init once per process, even when the backend is destroyed
    // and created again; later instances reuse the first result, including a failure.
    static const bool libraryReady = hid_init() == 0;
    initialised = libraryReady;
   #endif
}

HidapiPlatform::~HidapiPlatform() = default;

juce::StringArray HidapiPlatform::enumerateDevicePaths (juce::uint16 vendorId, juce::uint16 productId)
{
    juce::StringArray paths;

   #if LMT_HAVE_HIDAPI
    if (! initialised)
        return paths;

    auto* devices = hid_enumerate (vendorId, productId);
    // hidapi treats an id of 0 as a wildcard, so the ids are compared again here to accept exact
    // matches only. It can also list one node several times, once per usage, hence the check for
    // duplicate paths.
    for (auto* info = devices; info != nullptr; info = info->next)
        if (info->path != nullptr && info->vendor_id == vendorId && info->product_id == productId)
            paths.addIfNotAlreadyThere (juce::String (info->path));

    // The paths were copied into strings above, so the list can be released now.
    hid_free_enumeration (devices);
   #else
    juce::ignoreUnused (vendorId, productId);
   #endif

    return paths;
}

std::unique_ptr<HidConnection> HidapiPlatform::openDevice (const juce::String& path)
{
   #if LMT_HAVE_HIDAPI
    if (! initialised)
        return {};

    auto* device = hid_open_path (path.toRawUTF8());
    if (device == nullptr)
    {
        // Saved at once, because the calls that follow may overwrite errno.
        const auto error = errno;
        const juce::ScopedLock sl (failureLock);
        openFailures[path] = describeOpenFailure (path, error);
        return {};
    }

    {
        const juce::ScopedLock sl (failureLock);
        openFailures.erase (path);
    }

    // The fallback applies only when neither direction has a length. A device with input reports
    // alone keeps its output length of 0.
    auto lengths = HidReportDescriptor::getReportLengthsOfHidrawNode (path);
    if (lengths.input <= 0 && lengths.output <= 0)
        lengths = { fallbackReportLength, fallbackReportLength };

    return std::make_unique<HidapiConnection> (device, lengths);
   #else
    juce::ignoreUnused (path);
    return {};
   #endif
}

HidOpenFailure HidapiPlatform::getOpenFailure (const juce::String& path)
{
    // The entry is copied out while the lock is held, so a later open cannot change it under the
    // caller.
    const juce::ScopedLock sl (failureLock);
    const auto found = openFailures.find (path);
    return found != openFailures.end() ? found->second : HidOpenFailure();
}

HidOpenFailure HidapiPlatform::permissionDenied()
{
    return { "no permission to open it",
             "Install the udev rule 70-kv-lumentrope.rules as the README says, then replug the unit." };
}

std::unique_ptr<HidDeviceChangeNotifier> HidapiPlatform::createDeviceChangeNotifier (std::function<void()> onDeviceChange)
{
    return std::make_unique<RescanNotifier> (std::move (onDeviceChange));
}
