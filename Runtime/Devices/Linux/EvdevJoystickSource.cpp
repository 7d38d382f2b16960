/*
 * Reads game controllers from the event device files through libevdev without blocking. Open
 * returns a handle that is an index into m_Devices, Read uses it to drain what has arrived, and
 * Close frees the slot for a later Open. A handle must therefore not be used after Close, as it
 * may come to mean another device. Events are passed on as items in arrival order, with a sync
 * item at the end of each report.
 */
#include "Runtime/Devices/Linux/EvdevJoystickSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

namespace
{
// Codes below BTN_MISC and those from KEY_OK up to BTN_TRIGGER_HAPPY are rejected; KEY_MAX itself
// is still included.
bool IsButtonCode(unsigned code)
{
    // The joystick, game pad and extra trigger ranges; keyboard keys are not buttons.
    return (code >= BTN_MISC && code < KEY_OK) || (code >= BTN_TRIGGER_HAPPY && code <= KEY_MAX);
}

void ReadCapabilities(libevdev* device, JoystickCapabilities& caps)
{
    // libevdev can return null for a missing string, and a std::string must not be assigned from
    // null, so missing ones become empty.
    caps.name = libevdev_get_name(device) != nullptr ? libevdev_get_name(device) : "";
    caps.uniqueId = libevdev_get_uniq(device) != nullptr ? libevdev_get_uniq(device) : "";
    caps.vendor = libevdev_get_id_vendor(device);
    caps.product = libevdev_get_id_product(device);
    caps.version = libevdev_get_id_version(device);
    // The ascending order matters, because JoystickDevice numbers buttons by their position in
    // this list.
    for (unsigned code = BTN_MISC; code <= KEY_MAX; ++code)
        if (IsButtonCode(code) && libevdev_has_event_code(device, EV_KEY, code))
            caps.buttons.push_back(int32_t(code));
    // Multi-touch axes (from ABS_MT_SLOT on) are not controller axes.
    for (unsigned code = 0; code < ABS_MT_SLOT; ++code)
    {
        const input_absinfo* info = libevdev_get_abs_info(device, code);
        if (info != nullptr && libevdev_has_event_code(device, EV_ABS, code))
            caps.axes.push_back({int32_t(code), info->minimum, info->maximum});
    }
    caps.gamepad = libevdev_has_event_code(device, EV_KEY, BTN_GAMEPAD);
    // A game pad or joystick button code is enough. Otherwise the device needs an X axis and at
    // least one button, and must have neither touch nor pen codes, which keeps touch screens and
    // tablets out.
    caps.joystick =
        caps.gamepad || libevdev_has_event_code(device, EV_KEY, BTN_JOYSTICK) ||
        (libevdev_has_event_code(device, EV_ABS, ABS_X) && !caps.buttons.empty() &&
         !libevdev_has_event_code(device, EV_KEY, BTN_TOUCH) && !libevdev_has_event_code(device, EV_KEY, BTN_TOOL_PEN));
}

void AppendEvent(const input_event& event, std::vector<JoystickInputItem>& items)
{
    // Only SYN_REPORT ends a report; other sync events are dropped. The event type is passed on
    // unchanged, so the joystick handlers match only if their item types have the values of EV_KEY
    // and EV_ABS.
    if (event.type == EV_SYN && event.code == SYN_REPORT)
        items.push_back({kJoystickItemSync, 0, 0});
    else if (event.type == EV_KEY || event.type == EV_ABS)
        items.push_back({int32_t(event.type), int32_t(event.code), event.value});
}
} // namespace

EvdevJoystickSource::EvdevJoystickSource(std::string folder) : m_Folder(std::move(folder)) {}

EvdevJoystickSource::~EvdevJoystickSource()
{
    // Slots already closed hold no device and no descriptor, so closing them again releases
    // nothing.
    for (size_t i = 0; i < m_Devices.size(); ++i)
        Close(int(i));
}

void EvdevJoystickSource::ListDevicePaths(std::vector<std::string>& paths)
{
    // Cleared before the folder is opened, so an unreadable folder gives an empty list rather than
    // the previous one.
    paths.clear();
    DIR* folder = opendir(m_Folder.c_str());
    if (folder == nullptr)
        return;
    while (const dirent* entry = readdir(folder))
        if (std::strncmp(entry->d_name, "event", 5) == 0)
            paths.push_back(m_Folder + "/" + entry->d_name);
    closedir(folder);
    // readdir promises no order, so sorting makes the result repeatable. The order is textual:
    // event10 comes before event2.
    std::sort(paths.begin(), paths.end());
}

int EvdevJoystickSource::Open(const std::string& path, JoystickCapabilities& caps, int& errorCode, std::string& error)
{
    // Remains 0 for a permission failure, which tells JoystickDevice::Open to fail without
    // logging.
    errorCode = 0;
    // Non-blocking, so that Read gets -EAGAIN when nothing is waiting instead of stalling the
    // caller. O_CLOEXEC keeps the descriptor out of programs started with exec.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        // A device this user may not read is simply not ours.
        if (errno != EACCES && errno != EPERM)
        {
            errorCode = errno;
            error = std::strerror(errno);
        }
        return -1;
    }
    libevdev* device = nullptr;
    const int rc = libevdev_new_from_fd(fd, &device);
    if (rc < 0)
    {
        // libevdev returns the error as a negative errno value and does not go through errno.
        errorCode = -rc;
        error = std::strerror(-rc);
        // No libevdev object was made, so the descriptor is all there is to release.
        close(fd);
        return -1;
    }
    ReadCapabilities(device, caps);
    // Takes the first free slot: with 0, 1 and 2 open, closing 1 makes the next Open return 1. The
    // other handles keep their meaning.
    for (size_t i = 0; i < m_Devices.size(); ++i)
    {
        if (m_Devices[i].fd < 0)
        {
            m_Devices[i] = {fd, device};
            return int(i);
        }
    }
    m_Devices.push_back({fd, device});
    return int(m_Devices.size() - 1);
}

JoystickReadResult EvdevJoystickSource::Read(int handle, std::vector<JoystickInputItem>& items, std::string& error)
{
    // A closed slot is still inside the vector, so the range check alone would let its null device
    // through.
    if (handle < 0 || size_t(handle) >= m_Devices.size() || m_Devices[size_t(handle)].device == nullptr)
    {
        error = "no such device";
        return kJoystickReadFailed;
    }
    libevdev* device = m_Devices[size_t(handle)].device;
    // The flag selects between live events and the replay after an overrun. In normal mode -EAGAIN
    // means nothing is left and ends the loop.
    unsigned flags = LIBEVDEV_READ_FLAG_NORMAL;
    for (;;)
    {
        input_event event;
        const int rc = libevdev_next_event(device, flags, &event);
        if (rc == LIBEVDEV_READ_STATUS_SUCCESS)
            AppendEvent(event, items);
        else if (rc == LIBEVDEV_READ_STATUS_SYNC)
        {
            // Events were dropped: the device's state is replayed.
            AppendEvent(event, items);
            flags = LIBEVDEV_READ_FLAG_SYNC;
        }
        else if (rc == -EAGAIN)
        {
            if (flags == LIBEVDEV_READ_FLAG_NORMAL)
                return kJoystickReadOk;
            // In sync mode -EAGAIN means the replay is complete, so reading goes on with the live
            // events that followed it.
            flags = LIBEVDEV_READ_FLAG_NORMAL;
        }
        else if (rc == -ENODEV)
            return kJoystickReadDisconnected;
        else
        {
            error = std::strerror(-rc);
            return kJoystickReadFailed;
        }
    }
}

void EvdevJoystickSource::Close(int handle)
{
    if (handle < 0 || size_t(handle) >= m_Devices.size())
        return;
    OpenDevice& open = m_Devices[size_t(handle)];
    // libevdev_free does not close the descriptor, so that is done separately below.
    if (open.device != nullptr)
        libevdev_free(open.device);
    if (open.fd >= 0)
        close(open.fd);
    // Back to a descriptor of -1, the mark Open looks for when it reuses a slot.
    open = OpenDevice{};
}
