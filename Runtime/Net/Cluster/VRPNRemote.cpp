/*
 * Reports travel from whoever pushes them to a remote's handlers through one process-wide source.
 * A push appends to the queue kept under the device name; the remote's mainloop takes that whole
 * queue and calls its handlers on the calling thread. One mutex guards the queues and the set of
 * connected servers, and it is released before handlers run. Connected state is set by callers and
 * does not hold back the delivery of reports.
 */
#include "Runtime/Net/Cluster/VRPNRemote.h"

namespace
{
// The server part of "<device>@<server>".
std::string ServerOf(const std::string& name)
{
    // Splits at the first '@': "wand@host" gives "host", and a name without '@' gives an empty
    // server name.
    const size_t at = name.find('@');
    return at == std::string::npos ? std::string() : name.substr(at + 1);
}

template <typename Report>
void Push(std::mutex& lock, std::map<std::string, std::deque<Report>>& queues, const std::string& name,
          const Report& report)
{
    std::lock_guard<std::mutex> guard(lock);
    queues[name].push_back(report);
}

template <typename Report>
std::deque<Report> Take(std::mutex& lock, std::map<std::string, std::deque<Report>>& queues, const std::string& name)
{
    std::lock_guard<std::mutex> guard(lock);
    // The swap empties the queue under the lock without copying reports, and the erase leaves no
    // entry behind for an idle device. An unknown name yields an empty deque.
    std::deque<Report> taken;
    if (auto found = queues.find(name); found != queues.end())
    {
        taken.swap(found->second);
        queues.erase(found);
    }
    return taken;
}
} // namespace

void VRPNReportSource::PushAnalog(const std::string& name, const vrpn_ANALOGCB& report)
{
    Push(m_Lock, m_Analog, name, report);
}

void VRPNReportSource::PushButton(const std::string& name, const vrpn_BUTTONCB& report)
{
    Push(m_Lock, m_Button, name, report);
}

void VRPNReportSource::PushTracker(const std::string& name, const vrpn_TRACKERCB& report)
{
    Push(m_Lock, m_Tracker, name, report);
}

std::deque<vrpn_ANALOGCB> VRPNReportSource::TakeAnalog(const std::string& name)
{
    return Take(m_Lock, m_Analog, name);
}

std::deque<vrpn_BUTTONCB> VRPNReportSource::TakeButton(const std::string& name)
{
    return Take(m_Lock, m_Button, name);
}

std::deque<vrpn_TRACKERCB> VRPNReportSource::TakeTracker(const std::string& name)
{
    return Take(m_Lock, m_Tracker, name);
}

void VRPNReportSource::SetServerConnected(const std::string& server, bool connected)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (connected)
        m_Connected.insert(server);
    else
        m_Connected.erase(server);
}

bool VRPNReportSource::IsServerConnected(const std::string& server)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Connected.count(server) != 0;
}

void VRPNReportSource::Clear()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Analog.clear();
    m_Button.clear();
    m_Tracker.clear();
    m_Connected.clear();
}

VRPNReportSource& GetVRPNReportSource()
{
    static VRPNReportSource s_Source;
    return s_Source;
}

// The connection is built from m_Name, so m_Name has to stay declared before m_Connection in the
// class. A null name becomes an empty one.
vrpn_BaseRemote::vrpn_BaseRemote(const char* name) : m_Name(name != nullptr ? name : ""), m_Connection(ServerOf(m_Name))
{
}

int vrpn_Analog_Remote::register_change_handler(void* userdata, vrpn_ANALOGCHANGEHANDLER handler)
{
    m_Handlers.emplace_back(userdata, handler);
    return 0;
}

void vrpn_Analog_Remote::mainloop()
{
    // The taken reports belong to this loop, so a handler may push to the same device; such a
    // report waits for the next mainloop. A handler must not register another on this remote,
    // since that can reallocate the vector being walked. Without handlers the reports are taken
    // and dropped.
    for (const vrpn_ANALOGCB& report : GetVRPNReportSource().TakeAnalog(m_Name))
        for (const auto& [userdata, handler] : m_Handlers)
            handler(userdata, report);
}

int vrpn_Button_Remote::register_change_handler(void* userdata, vrpn_BUTTONCHANGEHANDLER handler)
{
    m_Handlers.emplace_back(userdata, handler);
    return 0;
}

void vrpn_Button_Remote::mainloop()
{
    for (const vrpn_BUTTONCB& report : GetVRPNReportSource().TakeButton(m_Name))
        for (const auto& [userdata, handler] : m_Handlers)
            handler(userdata, report);
}

int vrpn_Tracker_Remote::register_change_handler(void* userdata, vrpn_TRACKERCHANGEHANDLER handler, int32_t sensor)
{
    m_Handlers.push_back({userdata, handler, sensor});
    return 0;
}

void vrpn_Tracker_Remote::mainloop()
{
    for (const vrpn_TRACKERCB& report : GetVRPNReportSource().TakeTracker(m_Name))
        for (const Handler& entry : m_Handlers)
            if (entry.sensor == -1 || entry.sensor == report.sensor)
                entry.handler(entry.userdata, report);
}
