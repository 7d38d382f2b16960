#pragma once

// A small VRPN-shaped client layer of our own: the three remote device
// classes cluster input uses, with their change handlers, mainloop and the
// connected query of their connection. No VRPN network client exists in this
// player; reports come from one process-wide report source, which tests and
// native callers feed. A remote is named "<device>@<server>"; the source
// queues reports under that name and mainloop hands a remote the reports
// queued for it, in order.

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct vrpn_ANALOGCB
{
    int32_t num_channel;
    double channel[128];
};

struct vrpn_BUTTONCB
{
    int32_t button;
    int32_t state;
};

struct vrpn_TRACKERCB
{
    int32_t sensor;
    double pos[3];
    double quat[4]; // x, y, z, w
};

using vrpn_ANALOGCHANGEHANDLER = void (*)(void* userdata, const vrpn_ANALOGCB info);
using vrpn_BUTTONCHANGEHANDLER = void (*)(void* userdata, const vrpn_BUTTONCB info);
using vrpn_TRACKERCHANGEHANDLER = void (*)(void* userdata, const vrpn_TRACKERCB info);

// The reports waiting for remotes, and which servers count as connected.
class VRPNReportSource
{
public:
    void PushAnalog(const std::string& name, const vrpn_ANALOGCB& report);
    void PushButton(const std::string& name, const vrpn_BUTTONCB& report);
    void PushTracker(const std::string& name, const vrpn_TRACKERCB& report);
    void SetServerConnected(const std::string& server, bool connected);
    bool IsServerConnected(const std::string& server);
    // Drops every queued report and connection state.
    void Clear();

    // The remote's side: the reports queued under the name, taken in order.
    std::deque<vrpn_ANALOGCB> TakeAnalog(const std::string& name);
    std::deque<vrpn_BUTTONCB> TakeButton(const std::string& name);
    std::deque<vrpn_TRACKERCB> TakeTracker(const std::string& name);

private:
    std::mutex m_Lock;
    std::map<std::string, std::deque<vrpn_ANALOGCB>> m_Analog;
    std::map<std::string, std::deque<vrpn_BUTTONCB>> m_Button;
    std::map<std::string, std::deque<vrpn_TRACKERCB>> m_Tracker;
    std::set<std::string> m_Connected;
};

VRPNReportSource& GetVRPNReportSource();

// The connection a remote shares with the others of its server.
class vrpn_Connection
{
public:
    explicit vrpn_Connection(std::string server) : m_Server(std::move(server)) {}
    bool connected() const { return GetVRPNReportSource().IsServerConnected(m_Server); }

private:
    std::string m_Server;
};

class vrpn_BaseRemote
{
public:
    explicit vrpn_BaseRemote(const char* name);
    virtual ~vrpn_BaseRemote() = default;
    virtual void mainloop() = 0;
    vrpn_Connection* connectionPtr() { return &m_Connection; }
    const std::string& name() const { return m_Name; }

protected:
    std::string m_Name;
    vrpn_Connection m_Connection;
};

class vrpn_Analog_Remote : public vrpn_BaseRemote
{
public:
    explicit vrpn_Analog_Remote(const char* name) : vrpn_BaseRemote(name) {}
    int register_change_handler(void* userdata, vrpn_ANALOGCHANGEHANDLER handler);
    void mainloop() override;

private:
    std::vector<std::pair<void*, vrpn_ANALOGCHANGEHANDLER>> m_Handlers;
};

class vrpn_Button_Remote : public vrpn_BaseRemote
{
public:
    explicit vrpn_Button_Remote(const char* name) : vrpn_BaseRemote(name) {}
    int register_change_handler(void* userdata, vrpn_BUTTONCHANGEHANDLER handler);
    void mainloop() override;

private:
    std::vector<std::pair<void*, vrpn_BUTTONCHANGEHANDLER>> m_Handlers;
};

class vrpn_Tracker_Remote : public vrpn_BaseRemote
{
public:
    explicit vrpn_Tracker_Remote(const char* name) : vrpn_BaseRemote(name) {}
    // A sensor of -1 hears every sensor.
    int register_change_handler(void* userdata, vrpn_TRACKERCHANGEHANDLER handler, int32_t sensor = -1);
    void mainloop() override;

private:
    struct Handler
    {
        void* userdata;
        vrpn_TRACKERCHANGEHANDLER handler;
        int32_t sensor;
    };
    std::vector<Handler> m_Handlers;
};
