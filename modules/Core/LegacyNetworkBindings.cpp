// SorviEngine.Network, NetworkPlayer and MasterServer: the connection side of
// the legacy networking over the manager in slot 13 and the master server
// client in slot 14. Without a manager, getters answer neutral values and
// setters change nothing.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Mono/Runtime/ScriptingObjectBridge.h"
#include "Runtime/Net/Legacy/MasterServerInterface.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Net/Legacy/NetworkManager.h"
#include "Runtime/Net/Legacy/Sockets.h"
#include "modules/Core/CoreBindingFunctions.h"
#include "modules/Core/CoreBindingHelpers.h"

namespace
{
// Fetched anew for each call and not cached, so the bindings notice when the manager appears or
// goes away between two script calls.
NetworkManager* Manager()
{
    return GetNetworkManagerPointer();
}

// With a network manager its own master server client is used, and the slot is not tried even if
// that pointer is null. Without one the client comes straight from its global slot, so the
// MasterServer calls do not depend on a network manager. Either route may give null, which the
// callers have to test.
MasterServerInterface* Master()
{
    NetworkManager* manager = Manager();
    return manager != nullptr
               ? manager->GetMasterServer()
               : ObjectCast<MasterServerInterface>(GlobalManagerSlots::GetManager(kMasterServerInterfaceSlot));
}

// A script's address text: "localhost" names the loopback address.
String AddressText(ScriptingStringPtr text)
{
    String address = ScriptingStringToUTF8(text);
    return address == "localhost" ? String("127.0.0.1") : address;
}

// Runs a getter on the manager, or returns none without one. The default none is a
// value-initialised Result: 0, false or an empty String. Calls for which that would look like a
// real answer pass their own value, such as -1 or kConnectionFailed. Result comes first in the
// template list so that it can be named while the lambda's type is deduced.
template <class Result, class Get> Result Ask(Get get, Result none = Result())
{
    NetworkManager* manager = Manager();
    return manager != nullptr ? get(*manager) : none;
}

// The setter side of Ask. The lambda runs before Tell returns, so capturing the caller's
// parameters by reference is sound. Without a manager it does not run at all, and neither do the
// string conversions and pointer reads inside it.
template <class Set> void Tell(Set set)
{
    if (NetworkManager* manager = Manager())
        set(*manager);
}

ScriptingStringPtr Text(const String& text)
{
    return NewScriptingString(text);
}
} // namespace

// SorviEngine.NetworkPlayer
ScriptingStringPtr NetworkPlayer_Internal_GetIPAddress(int32_t player)
{
    // The String is fetched first and turned into a script string afterwards, so the case without
    // a manager takes the same path with an empty text.
    return Text(Ask<String>([&](NetworkManager& m) { return m.GetIPAddress(player); }));
}
int32_t NetworkPlayer_Internal_GetPort(int32_t player)
{
    return Ask<int32_t>([&](NetworkManager& m) { return m.GetPort(player); });
}
ScriptingStringPtr NetworkPlayer_Internal_GetExternalIP()
{
    return Text(Ask<String>([](NetworkManager& m) { return m.GetExternalIP(); }));
}
int32_t NetworkPlayer_Internal_GetExternalPort()
{
    return Ask<int32_t>([](NetworkManager& m) { return m.GetExternalPort(); });
}
ScriptingStringPtr NetworkPlayer_Internal_GetLocalIP()
{
    // Asks the socket layer directly, so it has an answer even without a network manager.
    return Text(GetLocalIP());
}
int32_t NetworkPlayer_Internal_GetLocalPort()
{
    return Ask<int32_t>([](NetworkManager& m) { return m.GetLocalPort(); });
}
ScriptingStringPtr NetworkPlayer_Internal_GetGUID(int32_t player)
{
    return Text(Ask<String>([&](NetworkManager& m) { return m.GetGUID(player); }));
}
ScriptingStringPtr NetworkPlayer_Internal_GetLocalGUID()
{
    return Text(Ask<String>([](NetworkManager& m) { return m.GetLocalGUID(); }));
}
int32_t Network_Internal_GetPlayer()
{
    // The default of 0 would look like an id, so a missing manager is reported as -1.
    return Ask<int32_t>([](NetworkManager& m) { return m.GetPlayerID(); }, -1);
}

// SorviEngine.Network: connections
int32_t Network_InitializeServer(int32_t connections, int32_t listenPort, bool useNat)
{
    // kConnectionFailed replaces the default of 0, so a missing manager is reported to the script
    // as a failed start.
    return Ask<int32_t>([&](NetworkManager& m) { return m.InitializeServer(connections, listenPort, useNat); },
                        kConnectionFailed);
}
int32_t Network_Internal_InitializeServerDeprecated(int32_t connections, int32_t listenPort)
{
    // Goes through the three-argument call, so both share the same answer when there is no
    // manager.
    return Network_InitializeServer(connections, listenPort, false);
}
void Network_InitializeSecurity()
{
    Tell([](NetworkManager& m) { m.InitializeSecurity(); });
}
int32_t Network_Internal_ConnectToSingleIP(ScriptingStringPtr address, int32_t remotePort, int32_t localPort,
                                           ScriptingStringPtr password)
{
    // The address and password are converted inside the lambda, only once a manager is known to
    // exist. AddressText lets a script pass "localhost" here.
    return Ask<int32_t>(
        [&](NetworkManager& m)
        { return m.ConnectToAddress(AddressText(address), remotePort, localPort, ScriptingStringToUTF8(password)); },
        kConnectionFailed);
}
int32_t Network_Internal_ConnectToIPs(ScriptingArrayPtr addresses, int32_t remotePort, int32_t localPort,
                                      ScriptingStringPtr password)
{
    // The script array is copied into native strings before the manager is looked up, so it is
    // read even when the result will be kConnectionFailed.
    std::vector<String> list;
    ScriptingStringArrayToVector(addresses, list);
    return Ask<int32_t>(
        [&](NetworkManager& m)
        { return m.ConnectToAddressList(list, remotePort, localPort, ScriptingStringToUTF8(password)); },
        kConnectionFailed);
}
int32_t Network_Internal_ConnectToGuid(ScriptingStringPtr guid, ScriptingStringPtr password)
{
    // The fixed 0 fills the second argument, for which this script call has no value of its own.
    return Ask<int32_t>([&](NetworkManager& m)
                        { return m.ConnectToGuid(ScriptingStringToUTF8(guid), 0, ScriptingStringToUTF8(password)); },
                        kConnectionFailed);
}
void Network_Disconnect(int32_t timeout)
{
    // The second argument is always true; a script can choose only the timeout.
    Tell([&](NetworkManager& m) { m.Disconnect(timeout, true); });
}
void Network_INTERNAL_CALL_CloseConnection(const int32_t* player, bool sendDisconnectionNotification)
{
    // The id is dereferenced inside the lambda, so the pointer is not touched without a manager.
    Tell([&](NetworkManager& m) { m.CloseConnection(*player, sendDisconnectionNotification); });
}
bool Network_get_isClient()
{
    return Ask<bool>([](NetworkManager& m) { return m.IsClient(); });
}
bool Network_get_isServer()
{
    return Ask<bool>([](NetworkManager& m) { return m.IsServer(); });
}
int32_t Network_get_peerType()
{
    return Ask<int32_t>([](NetworkManager& m) { return m.GetPeerType(); });
}
// A player marked as leaving is no longer listed, also while its scripts
// hear of it.
ScriptingArrayPtr Network_get_connections()
{
    // Stays empty without a manager, so the script then gets an array of length 0.
    std::vector<int32_t> players;
    Tell(
        [&](NetworkManager& m)
        {
            for (const int player : m.GetConnections())
                players.push_back(player);
        });
    // The ids are handed over as the raw elements of a NetworkPlayer array, so the managed struct
    // has to consist of exactly one 32-bit integer. A field added on the script side would break
    // this.
    return NewScriptingValueArray(EngineClass("SorviEngine", "NetworkPlayer"), players.data(), players.size());
}
int32_t Network_INTERNAL_CALL_GetAveragePing(const int32_t* player)
{
    // -1 keeps a missing manager apart from an average ping of 0.
    return Ask<int32_t>([&](NetworkManager& m) { return m.GetAveragePing(*player); }, -1);
}

// SorviEngine.Network: plain settings
float Network_get_sendRate()
{
    return Ask<float>([](NetworkManager& m) { return m.GetSendRate(); });
}
void Network_set_sendRate(float rate)
{
    Tell([&](NetworkManager& m) { m.SetSendRate(rate); });
}
bool Network_get_isMessageQueueRunning()
{
    return Ask<bool>([](NetworkManager& m) { return m.GetMessageQueueRunning(); });
}
void Network_set_isMessageQueueRunning(bool running)
{
    Tell([&](NetworkManager& m) { m.SetMessageQueueRunning(running); });
}
void Network_INTERNAL_CALL_SetReceivingEnabled(const int32_t* player, int32_t group, bool enabled)
{
    Tell([&](NetworkManager& m) { m.SetReceivingEnabled(*player, group, enabled); });
}
void Network_Internal_SetSendingGlobal(int32_t group, bool enabled)
{
    Tell([&](NetworkManager& m) { m.SetSendingEnabledGlobal(group, enabled); });
}
void Network_INTERNAL_CALL_Internal_SetSendingSpecific(const int32_t* player, int32_t group, bool enabled)
{
    Tell([&](NetworkManager& m) { m.SetSendingEnabled(*player, group, enabled); });
}
// The result leaves through the pointer, which is written in both cases: without a manager the
// caller gets 0.0.
void Network_Internal_GetTime(double* time)
{
    *time = Ask<double>([](NetworkManager& m) { return m.GetTime(); });
}
int32_t Network_get_minimumAllocatableViewIDs()
{
    return Ask<int32_t>([](NetworkManager& m) { return m.GetMinimumAllocatableViewIDs(); });
}
void Network_set_minimumAllocatableViewIDs(int32_t count)
{
    Tell([&](NetworkManager& m) { m.SetMinimumAllocatableViewIDs(count); });
}
bool Network_get_useNat()
{
    return Ask<bool>([](NetworkManager& m) { return m.GetUseNat(); });
}
void Network_set_useNat(bool useNat)
{
    Tell([&](NetworkManager& m) { m.SetUseNat(useNat); });
}
ScriptingStringPtr Network_get_natFacilitatorIP()
{
    return Text(Ask<String>([](NetworkManager& m) { return m.GetFacilitatorIP(); }));
}
void Network_set_natFacilitatorIP(ScriptingStringPtr address)
{
    Tell([&](NetworkManager& m) { m.SetFacilitatorIP(AddressText(address)); });
}
int32_t Network_get_natFacilitatorPort()
{
    return Ask<int32_t>([](NetworkManager& m) { return m.GetFacilitatorPort(); });
}
void Network_set_natFacilitatorPort(int32_t port)
{
    Tell([&](NetworkManager& m) { m.SetFacilitatorPort(port); });
}
int32_t Network_TestConnection(bool forceTest)
{
    // The first argument is what separates this test from the NAT one below, which passes true.
    // Both give -1 without a manager.
    return Ask<int32_t>([&](NetworkManager& m) { return m.TestConnection(false, forceTest); }, -1);
}
int32_t Network_TestConnectionNAT(bool forceTest)
{
    return Ask<int32_t>([&](NetworkManager& m) { return m.TestConnection(true, forceTest); }, -1);
}
ScriptingStringPtr Network_get_connectionTesterIP()
{
    return Text(Ask<String>([](NetworkManager& m) { return m.GetConnectionTesterIP(); }));
}
void Network_set_connectionTesterIP(ScriptingStringPtr address)
{
    // The manager takes the address and port together, so the current port is read back and passed
    // along. Leaving it out would let a change of address disturb the port.
    Tell([&](NetworkManager& m) { m.SetConnectionTesterAddress(AddressText(address), m.GetConnectionTesterPort()); });
}
int32_t Network_get_connectionTesterPort()
{
    return Ask<int32_t>([](NetworkManager& m) { return m.GetConnectionTesterPort(); });
}
void Network_set_connectionTesterPort(int32_t port)
{
    // The mirror of the address setter: the stored address is passed back unchanged. It does not
    // go through AddressText again.
    Tell([&](NetworkManager& m) { m.SetConnectionTesterAddress(m.GetConnectionTesterIP(), port); });
}
bool Network_HavePublicAddress()
{
    // A static call that needs no manager instance, so it does not go through Ask.
    return NetworkManager::HavePublicAddress();
}
int32_t Network_get_maxConnections()
{
    return Ask<int32_t>([](NetworkManager& m) { return m.GetMaxConnections(); });
}
void Network_set_maxConnections(int32_t count)
{
    Tell([&](NetworkManager& m) { m.SetMaxConnections(count); });
}
int32_t Network_get_logLevel()
{
    return Ask<int32_t>([](NetworkManager& m) { return m.GetDebugLevel(); });
}
void Network_set_logLevel(int32_t level)
{
    Tell([&](NetworkManager& m) { m.SetDebugLevel(level); });
}
ScriptingStringPtr Network_get_incomingPassword()
{
    return Text(Ask<String>([](NetworkManager& m) { return m.GetIncomingPassword(); }));
}
void Network_set_incomingPassword(ScriptingStringPtr password)
{
    Tell([&](NetworkManager& m) { m.SetIncomingPassword(ScriptingStringToUTF8(password)); });
}
ScriptingStringPtr Network_get_proxyIP()
{
    return Text(Ask<String>([](NetworkManager& m) { return m.GetProxyIP(); }));
}
void Network_set_proxyIP(ScriptingStringPtr address)
{
    Tell([&](NetworkManager& m) { m.SetProxyIP(AddressText(address)); });
}
int32_t Network_get_proxyPort()
{
    return Ask<int32_t>([](NetworkManager& m) { return m.GetProxyPort(); });
}
void Network_set_proxyPort(int32_t port)
{
    // Keeps the low 16 bits, the range of a port: 8080 stays 8080, 70000 becomes 4464 and -1
    // becomes 65535.
    Tell([&](NetworkManager& m) { m.SetProxyPort(port & 0xFFFF); });
}
bool Network_get_useProxy()
{
    return Ask<bool>([](NetworkManager& m) { return m.GetUseProxy(); });
}
void Network_set_useProxy(bool useProxy)
{
    Tell([&](NetworkManager& m) { m.SetUseProxy(useProxy); });
}
ScriptingStringPtr Network_get_proxyPassword()
{
    return Text(Ask<String>([](NetworkManager& m) { return m.GetProxyPassword(); }));
}
void Network_set_proxyPassword(ScriptingStringPtr password)
{
    Tell([&](NetworkManager& m) { m.SetProxyPassword(ScriptingStringToUTF8(password)); });
}

// SorviEngine.MasterServer
ScriptingStringPtr MasterServer_get_ipAddress()
{
    // The master server calls test the pointer themselves because Ask and Tell reach only the
    // network manager, while Master() can find a client without one.
    MasterServerInterface* master = Master();
    return Text(master != nullptr ? master->GetIPAddress() : String());
}
void MasterServer_set_ipAddress(ScriptingStringPtr address)
{
    // The address is converted only if there is a client to take it; otherwise the call has no
    // effect.
    if (MasterServerInterface* master = Master())
        master->SetIPAddress(AddressText(address));
}
int32_t MasterServer_get_port()
{
    MasterServerInterface* master = Master();
    return master != nullptr ? master->GetPort() : 0;
}
void MasterServer_set_port(int32_t port)
{
    if (MasterServerInterface* master = Master())
        master->SetPort(port);
}
int32_t MasterServer_get_updateRate()
{
    MasterServerInterface* master = Master();
    return master != nullptr ? master->GetUpdateRate() : 0;
}
void MasterServer_set_updateRate(int32_t rate)
{
    if (MasterServerInterface* master = Master())
        master->SetUpdateRate(rate);
}
bool MasterServer_get_dedicatedServer()
{
    MasterServerInterface* master = Master();
    // The null test comes first, so a missing client answers false.
    return master != nullptr && master->GetDedicatedServer();
}
void MasterServer_set_dedicatedServer(bool dedicated)
{
    if (MasterServerInterface* master = Master())
        master->SetDedicatedServer(dedicated);
}
void MasterServer_RequestHostList(ScriptingStringPtr gameType)
{
    if (MasterServerInterface* master = Master())
        master->RequestHostList(ScriptingStringToUTF8(gameType));
}
void MasterServer_RegisterHost(ScriptingStringPtr gameType, ScriptingStringPtr gameName, ScriptingStringPtr comment)
{
    // All three texts are turned into native strings before the client sees them, so it holds no
    // script handles from this call.
    if (MasterServerInterface* master = Master())
        master->RegisterHost(ScriptingStringToUTF8(gameType), ScriptingStringToUTF8(gameName),
                             ScriptingStringToUTF8(comment));
}
void MasterServer_UnregisterHost()
{
    if (MasterServerInterface* master = Master())
        master->UnregisterHost();
}
void MasterServer_ClearHostList()
{
    if (MasterServerInterface* master = Master())
        master->ClearHostList();
}
ScriptingArrayPtr MasterServer_PollHostList()
{
    MasterServerInterface* master = Master();
    // The list is held locally while the script objects are built, so its size and order cannot
    // change between sizing the array and filling it.
    const std::vector<HostData> hosts = master != nullptr ? master->PollHostList() : std::vector<HostData>();
    // The same class serves for the array's element type and for each entry, so the two always
    // agree.
    ScriptingClassPtr klass = EngineClass("SorviEngine", "HostData");
    ScriptingArrayPtr array = ScriptingArrayNew(klass, hosts.size());
    // The null test sits in the loop condition, so a failed array allocation skips the filling and
    // null is returned.
    for (size_t i = 0; array != nullptr && i < hosts.size(); ++i)
    {
        const HostData& host = hosts[i];
        // Each host gets an object of its own. The fields are found by name, so the strings below
        // must match the managed HostData class letter for letter.
        ScriptingObjectPtr entry = ScriptingObjectNew(klass);
        // Written as a 32-bit integer, while m_PasswordProtected further down is written as a
        // bool. The template type sets how many bytes are stored and has to match the managed
        // field.
        ScriptingObjectWriteField<int32_t>(entry, "m_Nat", host.useNat);
        // Strings and arrays are references and go through SetManagedReferenceField; plain numbers
        // are written into the object directly.
        SetManagedReferenceField(entry, "m_GameType", NewScriptingString(host.gameType));
        SetManagedReferenceField(entry, "m_GameName", NewScriptingString(host.gameName));
        ScriptingObjectWriteField<int32_t>(entry, "m_ConnectedPlayers", host.connectedPlayers);
        ScriptingObjectWriteField<int32_t>(entry, "m_PlayerLimit", host.playerLimit);
        // A host can have several addresses, so this field holds an array of strings and not a
        // single one.
        SetManagedReferenceField(entry, "m_IP", ScriptingStringArrayFromVector(host.IP));
        ScriptingObjectWriteField<int32_t>(entry, "m_Port", host.port);
        ScriptingObjectWriteField<bool>(entry, "m_PasswordProtected", host.passwordProtected);
        SetManagedReferenceField(entry, "m_Comment", NewScriptingString(host.comment));
        SetManagedReferenceField(entry, "m_GUID", NewScriptingString(host.guid));
        // The entry is stored at its host's index, so the script sees the hosts in the order of
        // the polled list.
        ScriptingArraySetRef(array, i, entry);
    }
    return array;
}
