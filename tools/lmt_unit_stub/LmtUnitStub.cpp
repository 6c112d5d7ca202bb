// The hidapi functions the plug-in calls, served by simulated units instead of hidraw nodes.
// Preloaded into a host (LD_PRELOAD), it makes the plug-in find and attach units on a machine
// that has none, and lets a script turn their knobs, switch their memories and pull their
// cables through a control FIFO.
//
// Environment:
//   LMT_UNIT_STUB_SERIALS   serial numbers of the units, decimal (0042 is 42), comma separated
//                           (default "4660"); an entry that is none is left out, said on stderr
//   LMT_UNIT_STUB_CONTROL   path of the control FIFO (created when missing; none when unset)
//   LMT_UNIT_STUB_LOG       file that every command and its outcome, every open ("open SERIAL")
//                           and close ("close SERIAL") of a unit, and every byte an answer of
//                           the plug-in changed ("set SERIAL S|A|B BYTE VALUE", S the status
//                           report, A and B the memories), and the first answer after each open
//                           ("answered SERIAL"), and the first report of each kind the plug-in
//                           reads after an answer of that kind, which carries the answer back
//                           ("echo SERIAL S|A|B") is appended to (optional). Every line ends in
//                           " | SECONDS s | round N": when it was written, in seconds of the
//                           system's monotonic clock (std::chrono::steady_clock, as CLOCK_MONOTONIC
//                           counts them) to the millisecond, and the round last set ("round N")
//   LMT_UNIT_STUB_DENIED    serial numbers of units that refuse to be opened, as a hidraw node
//                           without the udev rule does (EACCES), comma separated (optional)
//
// Control lines (one per write; "@SERIAL " in front picks a unit, else the first one):
//   knob BYTE VALUE         sets one byte of the active memory, as turning its knob does
//   switch BYTE MASK on|off sets or clears the bits of a switch in the active memory
//   ab A|B                  the front panel's memory switch
//   level INDEX WORD        one of the sixteen level words (0-7 input, 8-15 output)
//   interval MS             time between two rounds of reports (default 10 ms)
//   unplug / plug           pulls the cable / plugs it back
//   deny / allow            makes opening the unit fail as without permission / work again
//   dump FILE               writes the unit's status, memory A and memory B reports as hex
//   lose N                  the next N answers of the plug-in are lost on the way ("lost SERIAL
//                           S|A|B" in the log), 0 to 100
//   round N                 the round that every line logged from now on names (0 to
//                           999999999; 0 before the first), so that a log tells which round of a
//                           script each line belongs to
//   late MS                 the next answer reaches the unit MS milliseconds late (1 to 10000),
//                           whatever memory is active by then; "late SERIAL S|A|B" is logged
//                           when it is taken; "late 0" drops one that no answer has met yet, and
//                           its outcome says which ("ok, dropped: ..." or "ok, none waiting")

#include "support/SimulatedUnit.h"
#include "tools/lmt_unit_stub/StubSerials.h"

#include <hidapi.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
    using lmt::test::SimulatedUnit;

    struct StubUnit
    {
        std::shared_ptr<SimulatedUnit> unit;
        std::string path;
        bool plugged = true;
        bool denied = false;
        int answersToLose = 0;
        int nextAnswerLateMs = 0;
        bool answeredSinceRead[3] {};   // status, memory A, memory B
    };

    /** What becomes of the next answer on its way to a unit. */
    struct AnswerFate
    {
        bool lost = false;
        int lateMs = 0;
    };

    /** The units and the control FIFO, made on first use and kept for the process's life
        (a host may call hid_exit and hid_init again; the units stay as they are). */
    class Stub
    {
    public:
        static Stub& get()
        {
            // Never destroyed: the HID thread may still read while the process exits.
            static auto* stub = new Stub();
            return *stub;
        }

        std::vector<std::string> pathsOfPluggedUnits (unsigned short vendorId, unsigned short productId)
        {
            const std::lock_guard<std::mutex> sl (lock);
            std::vector<std::string> paths;

            for (auto& u : units)
                if (u.plugged && (vendorId == 0 || vendorId == u.unit->getVendorId())
                              && (productId == 0 || productId == u.unit->getProductId()))
                    paths.push_back (u.path);

            return paths;
        }

        /** Whether opening the unit at that path is refused as without permission. */
        bool isDenied (const std::string& path)
        {
            const std::lock_guard<std::mutex> sl (lock);

            for (auto& u : units)
                if (u.path == path)
                    return u.denied;

            return false;
        }

        /** The unit at that path (only when plugged in, if asked), or null. */
        std::shared_ptr<SimulatedUnit> unitAt (const std::string& path, bool pluggedOnly)
        {
            const std::lock_guard<std::mutex> sl (lock);

            for (auto& u : units)
                if (u.path == path && (u.plugged || ! pluggedOnly))
                    return u.unit;

            return {};
        }

        bool isLogging() const noexcept     { return ! logPath.empty(); }

        /** Takes the fate of the next answer to that unit: lost, late or on time. */
        AnswerFate nextAnswerFate (const SimulatedUnit& unit)
        {
            const std::lock_guard<std::mutex> sl (lock);
            AnswerFate fate;

            for (auto& u : units)
            {
                if (u.unit.get() != &unit)
                    continue;

                if (u.answersToLose > 0)
                {
                    --u.answersToLose;
                    fate.lost = true;
                }
                else if (u.nextAnswerLateMs > 0)
                {
                    fate.lateMs = u.nextAnswerLateMs;
                    u.nextAnswerLateMs = 0;
                }
            }

            return fate;
        }

        /** An answer of that kind (0 status, 1 memory A, 2 memory B) reached the unit. */
        void answerTaken (const SimulatedUnit& unit, int kind)
        {
            const std::lock_guard<std::mutex> sl (lock);

            for (auto& u : units)
                if (u.unit.get() == &unit && kind >= 0 && kind < 3)
                    u.answeredSinceRead[kind] = true;
        }

        /** A report of that kind was read: true for the first one after an answer of its kind,
            which sends the answer's values back (the plug-in's confirmation of what it wrote). */
        bool reportCarriesAnswer (const SimulatedUnit& unit, int kind)
        {
            const std::lock_guard<std::mutex> sl (lock);

            for (auto& u : units)
                if (u.unit.get() == &unit && kind >= 0 && kind < 3)
                    return std::exchange (u.answeredSinceRead[kind], false);

            return false;
        }

        /** Appends a line to the log, when there is one, with the time and the round (any thread). */
        void log (const std::string& line)
        {
            if (logPath.empty())
                return;

            const std::lock_guard<std::mutex> sl (logLock);
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();

            if (auto* f = std::fopen (logPath.c_str(), "a"))
            {
                std::fprintf (f, "%s | %lld.%03lld s | round %lld\n", line.c_str(), (long long) (ms / 1000), (long long) (ms % 1000),
                              (long long) round.load());
                std::fclose (f);
            }
        }

    private:
        Stub()
        {
            std::string list = "4660";

            if (auto* s = std::getenv ("LMT_UNIT_STUB_SERIALS"); s != nullptr && *s != 0)
                list = s;

            // A bad entry is said on stderr: a host started with it would otherwise just
            // show fewer units, or other ones.
            std::string served;

            for (auto serial : lmt::stub::parseSerialList (list, "LMT_UNIT_STUB_SERIALS", std::cerr))
            {
                StubUnit u;
                u.unit = std::make_shared<SimulatedUnit> (serial);
                u.path = "/dev/lmt-unit-stub-" + std::to_string (serial);
                units.push_back (std::move (u));
                served += (served.empty() ? "" : ",") + std::to_string (serial);
            }

            if (auto* d = std::getenv ("LMT_UNIT_STUB_DENIED"); d != nullptr && *d != 0)
                for (auto serial : lmt::stub::parseSerialList (d, "LMT_UNIT_STUB_DENIED", std::cerr))
                    for (auto& u : units)
                        if (u.unit->getSerialNumber() == serial)
                            u.denied = true;

            if (auto* l = std::getenv ("LMT_UNIT_STUB_LOG"); l != nullptr && *l != 0)
                logPath = l;

            if (auto* c = std::getenv ("LMT_UNIT_STUB_CONTROL"); c != nullptr && *c != 0)
            {
                controlPath = c;
                std::thread ([this] { readControl(); }).detach();
            }

            log ("units: " + served);
        }

        void readControl()
        {
            if (mkfifo (controlPath.c_str(), 0600) != 0 && errno != EEXIST)
            {
                log ("cannot make control FIFO " + controlPath + ": " + std::strerror (errno));
                return;
            }

            // Opened for reading and writing, so that the last writer closing it is no end of file.
            const auto fd = open (controlPath.c_str(), O_RDWR);

            if (fd < 0)
            {
                log ("cannot open control FIFO " + controlPath + ": " + std::strerror (errno));
                return;
            }

            // A plain file there (a command written before the FIFO was made) would be read
            // once, and no command after it.
            struct stat info {};

            if (fstat (fd, &info) != 0 || ! S_ISFIFO (info.st_mode))
            {
                log ("control path " + controlPath + " is no FIFO: no commands are taken");
                close (fd);
                return;
            }

            std::string pending;
            char buffer[256];

            for (;;)
            {
                const auto n = read (fd, buffer, sizeof (buffer));

                if (n < 0 && errno == EINTR)
                    continue;

                if (n <= 0)
                    break;

                pending.append (buffer, (size_t) n);

                for (auto newline = pending.find ('\n'); newline != std::string::npos; newline = pending.find ('\n'))
                {
                    const auto line = pending.substr (0, newline);
                    pending.erase (0, newline + 1);
                    log (line + " -> " + run (line));
                }
            }

            close (fd);
        }

        std::string run (const std::string& line)
        {
            std::istringstream words (line);
            std::string command;
            words >> command;

            const std::lock_guard<std::mutex> sl (lock);

            // Not a unit's: the round names every line logged after this one's outcome.
            if (long long n = 0; command == "round")
            {
                if (! (words >> n) || n < 0 || n > 999999999)
                    return "not understood";

                round = n;
                return "ok";
            }

            if (units.empty())
                return "no unit";

            auto* target = &units.front();

            if (! command.empty() && command[0] == '@')
            {
                const auto serial = lmt::stub::parseSerial (command.substr (1));
                target = nullptr;

                for (auto& u : units)
                    if (serial && u.unit->getSerialNumber() == *serial)
                        target = &u;

                if (target == nullptr)
                    return "no unit " + command.substr (1);

                words >> command;
            }

            auto& unit = *target->unit;
            int a = 0, b = 0;
            std::string word;

            if (command == "knob" && (words >> a >> b) && a > 0 && a < HidReport::size && b >= 0 && b <= 255)
                unit.turnKnob (a, (juce::uint8) b);
            else if (command == "switch" && (words >> a >> b >> word) && a > 0 && a < HidReport::size)
                unit.setSwitch (a, (juce::uint8) b, word == "on" || word == "1");
            else if (command == "ab" && (words >> word) && (word == "A" || word == "B"))
                unit.setActiveMemory (word == "B" ? 1 : 0);
            else if (command == "level" && (words >> a >> b) && a >= 0 && a < 16)
                unit.setLevelWord (a, b);
            else if (command == "interval" && (words >> a) && a > 0 && a <= 10000)
                unit.setReportIntervalMs (a);
            else if (command == "unplug")
            {
                target->plugged = false;
                unit.cutConnections();
            }
            else if (command == "plug")
                target->plugged = true;
            else if (command == "deny" || command == "allow")
                target->denied = command == "deny";
            else if (command == "dump" && (words >> word))
                return dump (unit, word);
            else if (command == "lose" && (words >> a) && a >= 0 && a <= 100)
                target->answersToLose = a;
            else if (command == "late" && (words >> a) && a >= 0 && a <= 10000)
            {
                // "late 0" tells whether the answer it was set for had gone out (and is late
                // on its way) or none had come yet.
                const auto waiting = target->nextAnswerLateMs > 0;
                target->nextAnswerLateMs = a;

                if (a == 0)
                    return waiting ? "ok, dropped: no answer had taken it" : "ok, none waiting";
            }
            else
                return "not understood";

            return "ok";
        }

        static std::string dump (const SimulatedUnit& unit, const std::string& file)
        {
            auto* f = std::fopen (file.c_str(), "w");

            if (f == nullptr)
                return std::string ("cannot write: ") + std::strerror (errno);

            for (const auto& report : { unit.getStatusReport(), unit.getMemoryReport (0), unit.getMemoryReport (1) })
            {
                for (int i = 0; i < HidReport::size; ++i)
                    std::fprintf (f, "%02x%s", report[i], i + 1 < HidReport::size ? " " : "\n");
            }

            std::fclose (f);
            return "ok";
        }

        std::mutex lock, logLock;
        std::vector<StubUnit> units;
        std::string controlPath, logPath;
        std::atomic<long long> round { 0 };
    };

    std::wstring widen (const std::string& s)     { return std::wstring (s.begin(), s.end()); }

    /** Hands an answer to the unit and logs every byte it changed, when logging. */
    int applyLogged (SimulatedUnit& unit, int generation, const unsigned char* data, size_t length)
    {
        auto& stub = Stub::get();

        if (! stub.isLogging())
            return unit.write (generation, data, (int) length);

        const HidReport before[] { unit.getStatusReport(), unit.getMemoryReport (0), unit.getMemoryReport (1) };
        const auto result = unit.write (generation, data, (int) length);
        const HidReport after[] { unit.getStatusReport(), unit.getMemoryReport (0), unit.getMemoryReport (1) };

        if (result >= 0 && length > 1)
            stub.answerTaken (unit, data[1] & 0x0f);
        const char* names[] { "S", "A", "B" };

        for (int r = 0; r < 3; ++r)
            for (int b = 1; b < HidReport::size; ++b)
                if (before[r][b] != after[r][b])
                    stub.log ("set " + std::to_string (unit.getSerialNumber()) + " " + names[r] + " "
                                + std::to_string (b) + " " + std::to_string ((int) after[r][b]));

        return result;
    }

    wchar_t* copyOf (const std::wstring& s)
    {
        auto* result = static_cast<wchar_t*> (std::calloc (s.size() + 1, sizeof (wchar_t)));
        if (result != nullptr)
            std::wmemcpy (result, s.c_str(), s.size());
        return result;
    }
}

// What hid_device is to hidapi's callers: an opaque handle.
struct hid_device_
{
    std::shared_ptr<SimulatedUnit> unit;
    int generation = -1;
    bool nonBlocking = false;
    bool answered = false;
};

extern "C"
{
    __attribute__ ((visibility ("default"))) int HID_API_EXPORT_CALL hid_init (void)
    {
        Stub::get();
        return 0;
    }

    __attribute__ ((visibility ("default"))) int HID_API_EXPORT_CALL hid_exit (void)
    {
        return 0;
    }

    __attribute__ ((visibility ("default"))) struct hid_device_info* HID_API_EXPORT_CALL hid_enumerate (unsigned short vendorId, unsigned short productId)
    {
        auto& stub = Stub::get();
        hid_device_info* first = nullptr;
        hid_device_info** next = &first;

        for (const auto& path : stub.pathsOfPluggedUnits (vendorId, productId))
        {
            auto* info = static_cast<hid_device_info*> (std::calloc (1, sizeof (hid_device_info)));

            if (info == nullptr)
                break;

            const auto unit = stub.unitAt (path, false);
            info->path = strdup (path.c_str());
            info->vendor_id = unit != nullptr ? unit->getVendorId() : 0;
            info->product_id = unit != nullptr ? unit->getProductId() : 0;
            info->serial_number = copyOf (L"");
            info->manufacturer_string = copyOf (L"Korvalinder");
            info->product_string = copyOf (widen ("simulated unit"));
            info->interface_number = -1;
            info->bus_type = HID_API_BUS_USB;
            *next = info;
            next = &info->next;
        }

        return first;
    }

    __attribute__ ((visibility ("default"))) void HID_API_EXPORT_CALL hid_free_enumeration (struct hid_device_info* devices)
    {
        while (devices != nullptr)
        {
            auto* next = devices->next;
            std::free (devices->path);
            std::free (devices->serial_number);
            std::free (devices->manufacturer_string);
            std::free (devices->product_string);
            std::free (devices);
            devices = next;
        }
    }

    __attribute__ ((visibility ("default"))) hid_device* HID_API_EXPORT_CALL hid_open_path (const char* path)
    {
        if (path == nullptr)
            return nullptr;

        if (Stub::get().isDenied (path))
        {
            errno = EACCES;
            return nullptr;
        }

        auto unit = Stub::get().unitAt (path, true);

        if (unit == nullptr)
            return nullptr;

        const auto generation = unit->open();

        if (generation < 0)
            return nullptr;

        auto* device = new hid_device();
        device->unit = std::move (unit);
        device->generation = generation;
        Stub::get().log ("open " + std::to_string (device->unit->getSerialNumber()));
        return device;
    }

    __attribute__ ((visibility ("default"))) hid_device* HID_API_EXPORT_CALL hid_open (unsigned short vendorId, unsigned short productId, const wchar_t*)
    {
        const auto paths = Stub::get().pathsOfPluggedUnits (vendorId, productId);
        return paths.empty() ? nullptr : hid_open_path (paths.front().c_str());
    }

    __attribute__ ((visibility ("default"))) void HID_API_EXPORT_CALL hid_close (hid_device* device)
    {
        if (device == nullptr)
            return;

        Stub::get().log ("close " + std::to_string (device->unit->getSerialNumber()));
        device->unit->close (device->generation);
        delete device;
    }

    __attribute__ ((visibility ("default"))) int HID_API_EXPORT_CALL hid_read_timeout (hid_device* device, unsigned char* data, size_t length, int milliseconds)
    {
        if (device == nullptr || data == nullptr)
            return -1;

        // The unit sends its reports behind report id 0; hidapi hands them over without it.
        unsigned char report[SimulatedUnit::reportLengthOnPipe + 1];
        const auto n = device->unit->read (device->generation, report, (int) sizeof (report),
                                           milliseconds < 0 ? 1000 * 60 * 60 : milliseconds);

        if (n <= 1)
            return n < 0 ? -1 : 0;

        const auto payload = std::min ((size_t) (n - 1), length);
        std::memcpy (data, report + 1, payload);

        if (auto& stub = Stub::get(); stub.isLogging() && stub.reportCarriesAnswer (*device->unit, report[1] & 0x0f))
            stub.log ("echo " + std::to_string (device->unit->getSerialNumber()) + " " + ((report[1] & 0x0f) == 0 ? "S" : (report[1] & 0x0f) == 1 ? "A" : "B"));

        return (int) payload;
    }

    __attribute__ ((visibility ("default"))) int HID_API_EXPORT_CALL hid_read (hid_device* device, unsigned char* data, size_t length)
    {
        return hid_read_timeout (device, data, length, device != nullptr && device->nonBlocking ? 0 : -1);
    }

    __attribute__ ((visibility ("default"))) int HID_API_EXPORT_CALL hid_write (hid_device* device, const unsigned char* data, size_t length)
    {
        if (device == nullptr || data == nullptr)
            return -1;

        auto& stub = Stub::get();
        const auto fate = stub.nextAnswerFate (*device->unit);
        const auto serial = std::to_string (device->unit->getSerialNumber());
        const auto kind = length > 1 ? (data[1] & 0x0f) : -1;
        const std::string kindName = kind == 0 ? "S" : kind == 1 ? "A" : kind == 2 ? "B" : "?";

        if (fate.lost)
        {
            stub.log ("lost " + serial + " " + kindName);
            return (int) length;
        }

        if (fate.lateMs > 0)
        {
            // Taken later, on a thread of its own; the answer is copied, the caller's buffer
            // is the plug-in's.
            std::vector<unsigned char> answer (data, data + length);
            std::thread ([unit = device->unit, generation = device->generation, answer, fate, serial, kindName]
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (fate.lateMs));
                applyLogged (*unit, generation, answer.data(), answer.size());
                Stub::get().log ("late " + serial + " " + kindName);
            }).detach();

            return (int) length;
        }

        if (! stub.isLogging())
            return device->unit->write (device->generation, data, (int) length);

        if (! device->answered)
        {
            device->answered = true;
            stub.log ("answered " + serial);
        }

        return applyLogged (*device->unit, device->generation, data, length);
    }

    __attribute__ ((visibility ("default"))) int HID_API_EXPORT_CALL hid_set_nonblocking (hid_device* device, int nonBlock)
    {
        if (device == nullptr)
            return -1;

        device->nonBlocking = nonBlock != 0;
        return 0;
    }

    __attribute__ ((visibility ("default"))) const wchar_t* HID_API_EXPORT_CALL hid_error (hid_device*)
    {
        return nullptr;
    }
}
