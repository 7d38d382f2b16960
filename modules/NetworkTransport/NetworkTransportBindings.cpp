// The script bindings of the message transport. They only forward to the
// process-wide manager; every operation but the start, stop, started and
// scene id calls raises in the calling script while no manager exists. The
// configuration records live natively, each owned by its managed object
// (the record pointer in its "m_Ptr" field).
#include "modules/NetworkTransport/NetworkTransportBindings.h"

#include <cstring>
#include <iterator>

#include "Runtime/Mono/Bindings/ManagedRecordHandles.h"
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"
#include "Runtime/Mono/Runtime/ScriptingAPI.h"
#include "Runtime/Net/Transport/SNetManager.h"
#include "Runtime/Objects/ModuleRegistration.h"

namespace
{
// The callers still test the result after the raise and return a neutral value such as 0, false or
// null, so no manager call is reached through a null pointer. On that path their error output is
// left as the script passed it, because the manager is what fills it in.
SNetManager* ManagerOrRaise()
{
    SNetManager* manager = GetSNetManager();
    if (manager == nullptr)
        RaiseNullReferenceExceptionFormat("%s", kSNetNotInitialisedMessage);
    return manager;
}

// A null script string and an empty one both come out as an empty String. A caller that must tell
// them apart has to look at the script pointer itself, as AddHostOf does.
String TextOf(ScriptingStringPtr text)
{
    return text != nullptr ? ScriptingStringToUTF8(text) : String();
}

// The bytes of a script array the call may read or write: null for no array;
// a size past the array's end raises instead of reaching beyond it.
uint8_t* BytesOf(ScriptingArrayPtr array, int size)
{
    if (array == nullptr)
        return nullptr;
    // The sign is tested before the cast to an unsigned type. For an array of 8 bytes, sizes 0 to
    // 8 pass, while 9 and -1 raise.
    if (size < 0 || static_cast<uintptr_t>(size) > ScriptingArrayLength(array))
    {
        RaiseArgumentOutOfRangeException("size %d is outside the buffer's %d bytes", size,
                                         static_cast<int>(ScriptingArrayLength(array)));
        return nullptr;
    }
    // The element size given is 1, so the array's length is taken as its byte count. The pointer
    // leads straight into the script array's storage, which is how the receive calls fill the
    // script's buffer without a copy.
    return static_cast<uint8_t*>(ScriptingArrayElementPtr(array, 0, 1));
}

// GlobalConfigInternal, ConnectionConfigInternal, HostTopologyInternal,
// ConnectionSimulatorConfig

// Each configuration object owns its native record: its create binding
// makes the record, Dispose frees it, and every other binding reaches it
// through the handle rule ("GetRef" when there is none).
template <class Record> Record* RecordOf(ScriptingObjectPtr self)
{
    return ManagedRecordOf<Record>(self);
}
// The record of a configuration argument; null for a null argument.
template <class Record> Record* ArgumentRecord(ScriptingObjectPtr object)
{
    // Null comes back both for an object without a slot and for one whose slot was cleared by
    // Dispose. Nothing is raised here, so the caller decides what null means: the topology
    // bindings raise, while InitWithParameters passes it on.
    void** slot = ManagedRecordSlot(object);
    return slot != nullptr ? static_cast<Record*>(*slot) : nullptr;
}
// Takes ownership of the record in every case: it ends up either in the object's slot or
// destroyed. Callers must not use or free the pointer afterwards.
template <class Record> void StoreRecord(ScriptingObjectPtr self, Record* record)
{
    void** slot = ManagedRecordSlot(self);
    if (slot == nullptr)
    {
        // With no object to hold the record, nobody could free it later, so it is destroyed at
        // once.
        DestroyManagedRecord(record);
        return;
    }
    // The record held so far is freed before the slot is overwritten; otherwise initialising the
    // same object twice would leak the first record.
    DestroyManagedRecord(static_cast<Record*>(*slot));
    *slot = record;
}
template <class Record> void InitWrapper(ScriptingObjectPtr self)
{
    // The record is made with its default constructor, so fields the script does not set through
    // the Init bindings keep their defaults.
    StoreRecord(self, CreateManagedRecord<Record>());
}
// The slot is cleared after the record is destroyed. A second Dispose then finds null instead of a
// freed pointer, and a later use of the object as an argument is seen as having no record.
template <class Record> void Dispose(ScriptingObjectPtr self)
{
    if (void** slot = ManagedRecordSlot(self))
    {
        DestroyManagedRecord(static_cast<Record*>(*slot));
        *slot = nullptr;
    }
}
// The plain setters store their argument in the record's field.
template <class Record, class Type, Type Record::*Field> void InitField(ScriptingObjectPtr self, Type value)
{
    // When the object has no record the lookup has already raised, so the value is simply dropped.
    if (Record* record = RecordOf<Record>(self))
        record->*Field = value;
}

// Bound separately from the plain field setters because the record may refuse the value. Its false
// result is turned into a script exception here; a missing record has already raised, so the null
// test keeps a second exception from being added.
void Connection_InitPacketSize(ScriptingObjectPtr self, uint16_t size)
{
    SNetConnectionConfig* config = RecordOf<SNetConnectionConfig>(self);
    if (config != nullptr && !config->InitPacketSize(size))
        RaiseOutOfRangeException("PacketSize is too small");
}

// The flag is set through the record's own method and not by InitField, so any change to how the
// record handles it belongs in that method.
void Connection_InitIsAcksLong(ScriptingObjectPtr self, bool isAcksLong)
{
    if (SNetConnectionConfig* config = RecordOf<SNetConnectionConfig>(self))
        config->InitIsAcksLong(isAcksLong);
}

// The channel kind arrives as an int and is handed to the record as a byte. The 0 returned without
// a record goes with the raised exception and does not name a new channel.
uint8_t Connection_AddChannel(ScriptingObjectPtr self, int kind)
{
    SNetConnectionConfig* config = RecordOf<SNetConnectionConfig>(self);
    return config != nullptr ? config->AddChannel(static_cast<uint8_t>(kind)) : 0;
}

uint8_t Connection_GetChannel(ScriptingObjectPtr self, int channelId)
{
    SNetConnectionConfig* config = RecordOf<SNetConnectionConfig>(self);
    if (config == nullptr)
        return 0;
    // The range is checked on the full int, before the cast to a byte below. Done the other way
    // round, 256 would become 0 and pass as the first channel. With two channels, ids 0 and 1 are
    // accepted, while 2 and -1 raise.
    if (channelId < 0 || static_cast<size_t>(channelId) >= config->Channels.size())
    {
        RaiseOutOfRangeException("requested channel greater than channel size");
        return 0;
    }
    return config->GetChannel(static_cast<uint8_t>(channelId));
}

// Gives the bound that GetChannel checks against: valid ids run from 0 to this count minus one.
// Without a record the result is 0.
uint8_t Connection_get_ChannelSize(ScriptingObjectPtr self)
{
    SNetConnectionConfig* config = RecordOf<SNetConnectionConfig>(self);
    return config != nullptr ? static_cast<uint8_t>(config->Channels.size()) : 0;
}

// A topology cannot exist without a default connection configuration, so this takes the place of
// the generic InitWrapper, which passes no arguments to the record's constructor.
void Topology_InitWrapper(ScriptingObjectPtr self, ScriptingObjectPtr managedConfig, int defaultConnectionCount)
{
    SNetConnectionConfig* defaultConfig = ArgumentRecord<SNetConnectionConfig>(managedConfig);
    if (defaultConfig == nullptr)
    {
        // Raised for a null configuration and for one already disposed. The return comes before
        // anything is created, so the topology object keeps whatever record it had.
        RaiseNullReferenceExceptionFormat("GetRef");
        return;
    }
    SNetHostTopology* topology =
        CreateManagedRecord<SNetHostTopology>(*defaultConfig, static_cast<uint16_t>(defaultConnectionCount));
    // From here the managed topology owns the record and frees it through Dispose.
    StoreRecord(self, topology);
}

// Both objects are looked up without raising and then tested together, so a missing configuration
// and a missing topology give the script the same exception. The topology is not touched until
// both are known to exist. The 0 returned on failure is a placeholder beside the exception.
uint16_t Topology_AddSpecialConnectionConfigWrapper(ScriptingObjectPtr self, ScriptingObjectPtr managedConfig)
{
    SNetConnectionConfig* config = ArgumentRecord<SNetConnectionConfig>(managedConfig);
    SNetHostTopology* topology = ArgumentRecord<SNetHostTopology>(self);
    if (config == nullptr || topology == nullptr)
    {
        RaiseNullReferenceExceptionFormat("GetRef");
        return 0;
    }
    return static_cast<uint16_t>(topology->AddSpecialConnectionConfig(*config));
}

// Bound to the managed constructor itself, so the native record is made while the script object is
// being constructed and no separate InitWrapper call is needed.
void Simulator_ctor(ScriptingObjectPtr self, int outMinDelay, int outAvgDelay, int inMinDelay, int inAvgDelay,
                    float packetLossPercentage)
{
    // The record is filled before StoreRecord attaches it. The values below are given by position,
    // so their order has to follow the order of the fields in SNetSimulatorConfig.
    SNetSimulatorConfig* config = CreateManagedRecord<SNetSimulatorConfig>();
    *config = SNetSimulatorConfig{outMinDelay, outAvgDelay, inMinDelay, inAvgDelay, packetLossPercentage};
    StoreRecord(self, config);
}

// NetworkTransport: lifecycle and hosts

// The process-wide scene id counter.
int s_NextSceneId = 1;

// An id above the counter moves the counter past it. With the counter at 1, id 5 sets it to 6 and
// returns 6, while id 1 comes back unchanged and leaves the counter at 1.
int Transport_AddSceneId(int id)
{
    if (id > s_NextSceneId)
    {
        s_NextSceneId = id + 1;
        return s_NextSceneId;
    }
    return id;
}

// Returns the counter's value from before the increment: the first call in a fresh process gives 1
// and leaves 2 for the next.
int Transport_GetNextSceneId()
{
    return s_NextSceneId++;
}

ScriptingStringPtr Transport_GetAssetId(ScriptingObjectPtr)
{
    return ScriptingStringNewUTF8("");
}

// The statistics this transport does not keep: always 0, with or without it.
int Transport_Zero()
{
    return 0;
}
int Transport_ZeroForConnection(int, int, uint8_t* error)
{
    // The error is cleared although nothing was queried, so a script that tests it after the call
    // does not read a value left from an earlier one.
    if (error != nullptr)
        *error = 0;
    return 0;
}

void Transport_Init()
{
    SNetInit();
}
void Transport_InitWithParameters(ScriptingObjectPtr config)
{
    // A null or disposed configuration reaches SNetInit as a null pointer and does not raise here.
    SNetInit(ArgumentRecord<SNetGlobalConfig>(config));
}
void Transport_Shutdown()
{
    SNetShutdown();
}
bool Transport_IsStarted()
{
    return SNetIsStarted();
}

// The limit is read from the running manager, so a script can ask for it only after the transport
// has been started; before that it gets the exception and 0.
int Transport_GetMaxPacketSize()
{
    SNetManager* manager = ManagerOrRaise();
    return manager != nullptr ? manager->GetMaxPacketSize() : 0;
}

// A UDP or the WebSocket host of a script topology, at ip (null for any address).
using AddHostOperation = int (SNetManager::*)(const SNetHostTopology&, const char*, int);
// The four host bindings share this function and differ only in the member function they pass and
// in whether they have an address. The manager is checked before the topology, so when both are
// missing the script is told that the transport is not initialised. The result is -1 on both
// failures, since 0 could be read as a host id.
int AddHostOf(AddHostOperation operation, ScriptingObjectPtr managedTopology, ScriptingStringPtr ip, int port)
{
    SNetManager* manager = ManagerOrRaise();
    if (manager == nullptr)
        return -1;
    const SNetHostTopology* topology = ArgumentRecord<SNetHostTopology>(managedTopology);
    if (topology == nullptr)
    {
        RaiseNullReferenceExceptionFormat("topology is not defined");
        return -1;
    }
    // The local String owns the characters that CStr points to, so it has to live until the
    // manager call returns.
    const String address = TextOf(ip);
    // The script pointer is tested again because TextOf turns null into an empty text. Passing
    // null keeps "any address" distinct from an address that was given but is empty.
    return (manager->*operation)(*topology, ip != nullptr ? address.CStr() : nullptr, port);
}

// The time-out arguments of the script call are not used.
int Transport_AddHostWrapper(ScriptingObjectPtr managedTopology, ScriptingStringPtr ip, int port, int, int)
{
    return AddHostOf(&SNetManager::AddHost, managedTopology, ip, port);
}

// A null address takes the same path as the binding with an ip and asks for a host on any address.
int Transport_AddHostWrapperWithoutIp(ScriptingObjectPtr managedTopology, int port, int, int)
{
    return AddHostOf(&SNetManager::AddHost, managedTopology, nullptr, port);
}

int Transport_AddWsHostWrapper(ScriptingObjectPtr managedTopology, ScriptingStringPtr ip, int port)
{
    return AddHostOf(&SNetManager::AddWsHost, managedTopology, ip, port);
}

int Transport_AddWsHostWrapperWithoutIp(ScriptingObjectPtr managedTopology, int port)
{
    return AddHostOf(&SNetManager::AddWsHost, managedTopology, nullptr, port);
}

bool Transport_RemoveHost(int hostId)
{
    // A missing manager gives false through the short circuit, so the member call is not reached
    // after the raise. The other bool bindings written in this form rely on the same order.
    SNetManager* manager = ManagerOrRaise();
    return manager != nullptr && manager->RemoveHost(hostId);
}

// Connections

int Transport_Connect(int hostId, ScriptingStringPtr address, int port, int exceptionConnectionId, uint8_t* error)
{
    SNetManager* manager = ManagerOrRaise();
    if (manager == nullptr)
        return 0;
    // A null address is passed on as an empty string, unlike in AddHostOf, where null has a
    // meaning of its own. The local keeps the text alive for the duration of the call.
    const String text = TextOf(address);
    return manager->Connect(hostId, text.CStr(), port, exceptionConnectionId, error);
}

// Through a relay server: the host's own registration and a peer behind it.
int Transport_ConnectToNetworkPeer(int hostId, ScriptingStringPtr address, int port, int exceptionConnectionId,
                                   int relaySlotId, uint64_t networkId, uint64_t sourceId, uint16_t nodeId,
                                   int bytesPerSecond, float bucketSizeFactor, uint8_t* error)
{
    SNetManager* manager = ManagerOrRaise();
    if (manager == nullptr)
        return 0;
    const String text = TextOf(address);
    return manager->ConnectToNetworkPeer(hostId, text.CStr(), port, exceptionConnectionId, relaySlotId, networkId,
                                         sourceId, nodeId, bytesPerSecond, bucketSizeFactor, error);
}

// There is no return value, so the script learns the manager's outcome through the error output
// alone.
void Transport_ConnectAsNetworkHost(int hostId, ScriptingStringPtr address, int port, uint64_t networkId,
                                    uint64_t sourceId, uint16_t nodeId, uint8_t* error)
{
    SNetManager* manager = ManagerOrRaise();
    if (manager == nullptr)
        return;
    const String text = TextOf(address);
    manager->ConnectAsNetworkHost(hostId, text.CStr(), port, networkId, sourceId, nodeId, error);
}

// The address is given as raw bytes of a script array and not as text, so its length goes through
// the same bounds check as a message buffer.
int Transport_ConnectEndPoint(int hostId, ScriptingArrayPtr address, int length, int exceptionConnectionId,
                              uint8_t* error)
{
    SNetManager* manager = ManagerOrRaise();
    if (manager == nullptr)
        return 0;
    const uint8_t* bytes = BytesOf(address, length);
    // BytesOf returns null for two reasons. With an array present it means the length was refused
    // and an exception raised, so the call stops; with no array it is not an error here, and the
    // null is passed on for the manager to judge.
    if (address != nullptr && bytes == nullptr)
        return 0;
    return manager->ConnectEndPoint(hostId, bytes, length, exceptionConnectionId, error);
}

// The last argument, the script's simulator object, is unnamed and not read. The manager receives
// the same five arguments as in Connect.
int Transport_ConnectWithSimulator(int hostId, ScriptingStringPtr address, int port, int exceptionConnectionId,
                                   uint8_t* error, ScriptingObjectPtr)
{
    SNetManager* manager = ManagerOrRaise();
    if (manager == nullptr)
        return 0;
    const String text = TextOf(address);
    return manager->ConnectWithSimulator(hostId, text.CStr(), port, exceptionConnectionId, error);
}

void Transport_Disconnect(int hostId, int connectionId, uint8_t* error)
{
    if (SNetManager* manager = ManagerOrRaise())
        manager->Disconnect(hostId, connectionId, error);
}

void Transport_DisconnectNetworkHost(int hostId, uint8_t* error)
{
    if (SNetManager* manager = ManagerOrRaise())
        manager->DisconnectNetworkHost(hostId, error);
}

ScriptingStringPtr Transport_GetConnectionInfo(int hostId, int connectionId, int* port, uint64_t* network,
                                               uint16_t* node, uint8_t* error)
{
    SNetManager* manager = ManagerOrRaise();
    if (manager == nullptr)
        return nullptr;
    // The text is turned into a script string within one expression, so a String returned by value
    // is still alive while CStr is read. The port, network, node and error outputs are written by
    // the manager directly into the script's variables.
    return ScriptingStringNewUTF8(manager->GetConnectionInfo(hostId, connectionId, port, network, node, error).CStr());
}

// The sender of the host's current announcement and the port it announced.
ScriptingStringPtr Transport_GetBroadcastConnectionInfo(int hostId, int* port, uint8_t* error)
{
    SNetManager* manager = ManagerOrRaise();
    if (manager == nullptr)
        return nullptr;
    return ScriptingStringNewUTF8(manager->GetBroadcastConnectionInfo(hostId, port, error).CStr());
}

// Sending

// The manager and the bytes of a script's send; null when it raised. A size
// outside the array raises; the transport refuses the sizes it cannot send.
SNetManager* SendArguments(ScriptingArrayPtr buffer, int size, const uint8_t** bytes)
{
    SNetManager* manager = ManagerOrRaise();
    if (manager == nullptr)
        return nullptr;
    *bytes = BytesOf(buffer, size);
    // The condition groups as (buffer given and no bytes) ? null : manager. A null buffer
    // therefore still yields the manager, with null bytes, and only a refused size stops the send.
    // Callers can test the manager alone to cover both failures.
    return buffer != nullptr && *bytes == nullptr ? nullptr : manager;
}

// Queues the message without asking for a flush; SendQueuedMessages is the separate call for that.
// The bytes point into the script's array, which is passed on without a copy made here.
bool Transport_QueueMessageForSending(int hostId, int connectionId, int channelId, ScriptingArrayPtr buffer, int size,
                                      uint8_t* error)
{
    const uint8_t* bytes = nullptr;
    SNetManager* manager = SendArguments(buffer, size, &bytes);
    return manager != nullptr && manager->QueueMessageForSending(hostId, connectionId, channelId, bytes, size, error);
}

bool Transport_SendQueuedMessages(int hostId, int connectionId, uint8_t* error)
{
    SNetManager* manager = ManagerOrRaise();
    return manager != nullptr && manager->SendQueuedMessages(hostId, connectionId, error);
}

// The manager's Send: the WebSocket host has nothing to flush.
bool Transport_Send(int hostId, int connectionId, int channelId, ScriptingArrayPtr buffer, int size, uint8_t* error)
{
    // Set to null first because SendArguments returns before writing it when there is no manager.
    const uint8_t* bytes = nullptr;
    SNetManager* manager = SendArguments(buffer, size, &bytes);
    return manager != nullptr && manager->Send(hostId, connectionId, channelId, bytes, size, error);
}

// One message queued, shared, to many connections of a host.
bool Transport_StartSendMulticast(int hostId, int channelId, ScriptingArrayPtr buffer, int size, uint8_t* error)
{
    // Opens a multicast: the message is given once here, SendMulticast then names one connection
    // per call, and FinishSendMulticast closes it. The script has to keep to that order, since the
    // later two calls carry no message of their own.
    SNetManager* manager = ManagerOrRaise();
    if (manager == nullptr)
        return false;
    const uint8_t* bytes = BytesOf(buffer, size);
    if (buffer != nullptr && bytes == nullptr)
        return false;
    return manager->StartSendMulticast(hostId, channelId, bytes, size, error);
}

// Takes no channel or buffer: these were fixed by StartSendMulticast for the same host, and this
// call adds just the connection.
bool Transport_SendMulticast(int hostId, int connectionId, uint8_t* error)
{
    SNetManager* manager = ManagerOrRaise();
    return manager != nullptr && manager->SendMulticast(hostId, connectionId, error);
}

// Names only the host, so the multicast it ends is identified by the host and not by a message
// handle.
bool Transport_FinishSendMulticast(int hostId, uint8_t* error)
{
    SNetManager* manager = ManagerOrRaise();
    return manager != nullptr && manager->FinishSendMulticast(hostId, error);
}

// 1 when the sendable call is armed, 0 when the transport refused (the error says why).
int Transport_NotifyConnectionSendable(int hostId, int connectionId, uint8_t* error)
{
    SNetManager* manager = ManagerOrRaise();
    if (manager == nullptr)
        return 0;
    // The manager's method is not asked for a result, so success is read back from the error it
    // writes. The script's error reference therefore has to be a real variable, as it is
    // dereferenced without a test.
    manager->NotifyConnectionSendable(hostId, connectionId, error);
    return *error == ErrNone ? 1 : 0;
}

// Receiving

int Transport_Receive(int* hostId, int* connectionId, int* channelId, ScriptingArrayPtr buffer, int bufferSize,
                      int* receivedSize, uint8_t* error)
{
    // On this path the host, connection, channel and size outputs are not written. EventNothing
    // tells a polling loop that there is no event to read from them.
    SNetManager* manager = ManagerOrRaise();
    if (manager == nullptr)
        return EventNothing;
    uint8_t* bytes = BytesOf(buffer, bufferSize);
    if (buffer != nullptr && bytes == nullptr)
        return EventNothing;
    // Without an array the size is passed as 0 whatever the script gave. A call with a null buffer
    // and size 1024 thus reaches the manager as null and 0, and no length is promised for memory
    // that does not exist.
    return manager->Receive(hostId, connectionId, channelId, bytes, bytes != nullptr ? bufferSize : 0, receivedSize,
                            error);
}

// Here the host id is an input that selects the host to poll, whereas Receive takes a pointer and
// reports which host the event came from. Buffer checks and failure results are the same.
int Transport_ReceiveFromHost(int hostId, int* connectionId, int* channelId, ScriptingArrayPtr buffer, int bufferSize,
                              int* receivedSize, uint8_t* error)
{
    SNetManager* manager = ManagerOrRaise();
    if (manager == nullptr)
        return EventNothing;
    uint8_t* bytes = BytesOf(buffer, bufferSize);
    if (buffer != nullptr && bytes == nullptr)
        return EventNothing;
    return manager->ReceiveFromHost(hostId, connectionId, channelId, bytes, bytes != nullptr ? bufferSize : 0,
                                    receivedSize, error);
}

// Broadcast discovery

bool Transport_StartBroadcastDiscoveryWithData(int hostId, int broadcastPort, int key, int version, int subversion,
                                               ScriptingArrayPtr buffer, int size, int timeoutMs, uint8_t* error)
{
    // The manager comes first and the buffer second, as in the sending calls, so a script that has
    // not started the transport hears about that before a bad size.
    SNetManager* manager = ManagerOrRaise();
    if (manager == nullptr)
        return false;
    const uint8_t* bytes = BytesOf(buffer, size);
    if (buffer != nullptr && bytes == nullptr)
        return false;
    // A null buffer is allowed and announces no data: its size is forced to 0, which makes the
    // call equal to the variant without data below.
    return manager->StartBroadcastDiscovery(hostId, broadcastPort, key, version, subversion, bytes,
                                            bytes != nullptr ? size : 0, timeoutMs, error);
}

// Uses the same manager operation as the variant with data, passing null and 0 for the payload, so
// both follow one path inside the transport.
bool Transport_StartBroadcastDiscoveryWithoutData(int hostId, int broadcastPort, int key, int version, int subversion,
                                                  int timeoutMs, uint8_t* error)
{
    SNetManager* manager = ManagerOrRaise();
    return manager != nullptr && manager->StartBroadcastDiscovery(hostId, broadcastPort, key, version, subversion,
                                                                  nullptr, 0, timeoutMs, error);
}

// Takes no host id, unlike the start calls: the manager stops the discovery as a whole.
void Transport_StopBroadcastDiscovery()
{
    if (SNetManager* manager = ManagerOrRaise())
        manager->StopBroadcastDiscovery();
}

bool Transport_IsBroadcastDiscoveryRunning()
{
    SNetManager* manager = ManagerOrRaise();
    return manager != nullptr && manager->IsBroadcastDiscoveryRunning();
}

bool Transport_SetBroadcastCredentials(int hostId, int key, int version, int subversion, uint8_t* error)
{
    SNetManager* manager = ManagerOrRaise();
    if (manager == nullptr)
        return false;
    // Reports through the error output only, so the comparison below supplies the script's bool.
    // The output is dereferenced and must not be null.
    manager->SetBroadcastCredentials(hostId, key, version, subversion, error);
    return *error == ErrNone;
}

// The received size is set to 0 before the first check, so a script reads 0 and not an old length
// when the manager is missing or the buffer size is refused.
bool Transport_GetBroadcastConnectionMessage(int hostId, ScriptingArrayPtr buffer, int size, int* receivedSize,
                                             uint8_t* error)
{
    *receivedSize = 0;
    SNetManager* manager = ManagerOrRaise();
    if (manager == nullptr)
        return false;
    uint8_t* bytes = BytesOf(buffer, size);
    if (buffer != nullptr && bytes == nullptr)
        return false;
    // The copied length comes back in receivedSize and the outcome in error; a null buffer is
    // passed with size 0, so there is no room claimed for a copy.
    manager->GetBroadcastConnectionMessage(hostId, bytes, bytes != nullptr ? size : 0, receivedSize, error);
    return *error == ErrNone;
}

// Statistics: the per-connection queries share one shape.

template <class Result, Result (SNetManager::*Query)(int, int, uint8_t*)>
Result Transport_ConnectionStat(int hostId, int connectionId, uint8_t* error)
{
    // The query is a template argument and not a parameter, so each statistic becomes an ordinary
    // function with the script's signature, whose address can go into the table. Result() is 0 for
    // the int and uint32_t results used there.
    SNetManager* manager = ManagerOrRaise();
    return manager != nullptr ? (manager->*Query)(hostId, connectionId, error) : Result();
}

// The counterpart for statistics of a whole host, where the query takes no connection id. A new
// int statistic of this shape needs just a table entry.
template <int (SNetManager::*Query)(int, uint8_t*)> int Transport_HostStat(int hostId, uint8_t* error)
{
    SNetManager* manager = ManagerOrRaise();
    return manager != nullptr ? (manager->*Query)(hostId, error) : 0;
}

// Written out by hand because the extra remoteTime argument does not fit the query shape of
// Transport_ConnectionStat.
int Transport_GetRemoteDelayTimeMS(int hostId, int connectionId, int remoteTime, uint8_t* error)
{
    SNetManager* manager = ManagerOrRaise();
    return manager != nullptr ? manager->GetRemoteDelayTimeMS(hostId, connectionId, remoteTime, error) : 0;
}

// Returns an event code and not a count, so the fallback is EventNothing, the same answer as from
// the other receive calls.
int Transport_ReceiveRelayEventFromHost(int hostId, uint8_t* error)
{
    SNetManager* manager = ManagerOrRaise();
    return manager != nullptr ? manager->ReceiveRelayEventFromHost(hostId, error) : EventNothing;
}

// Sums over hosts and so takes neither a host id nor an error output. The manager's count is
// converted to the int that the binding returns.
int Transport_GetIncomingPacketDropCountForAllHosts()
{
    SNetManager* manager = ManagerOrRaise();
    return manager != nullptr ? static_cast<int>(manager->GetIncomingPacketDropCountForAllHosts()) : 0;
}

int Transport_GetIncomingPacketCountForAllHosts()
{
    SNetManager* manager = ManagerOrRaise();
    return manager != nullptr ? static_cast<int>(manager->GetIncomingPacketCountForAllHosts()) : 0;
}

int Transport_GetNetworkTimestamp()
{
    // GetNetworkTimestamp is static and needs no manager object. The check is there so that the
    // call raises before the transport starts, like its neighbours.
    return ManagerOrRaise() != nullptr ? SNetManager::GetNetworkTimestamp() : 0;
}

void Transport_SetPacketStat(int direction, int statId, int messageCount, int byteCount)
{
    if (SNetManager* manager = ManagerOrRaise())
        manager->SetPacketStat(direction, statId, messageCount, byteCount);
}

// These prefixes join with the literal that follows them at compile time: TOPOLOGY "Dispose"
// becomes "SorviEngine.Networking.HostTopologyInternal::Dispose". The joined text must match the
// managed class and method exactly, because the call is registered under that name.
#define TRANSPORT "SorviEngine.Networking.NetworkTransport::"
#define GLOBAL "SorviEngine.Networking.GlobalConfigInternal::"
#define CONNECTION "SorviEngine.Networking.ConnectionConfigInternal::"
#define TOPOLOGY "SorviEngine.Networking.HostTopologyInternal::"
#define SIMULATOR "SorviEngine.Networking.ConnectionSimulatorConfig::"
// The cast drops the function's type, so the compiler cannot compare a signature with the managed
// declaration; parameters, their order and the return type have to be kept in step by hand.
// Template functions with several arguments are wrapped in parentheses in the table, since their
// commas would otherwise be read as separating macro arguments.
#define BINDING(name, function)                                                                                        \
    {                                                                                                                  \
        name, reinterpret_cast<const void*>(&function)                                                                 \
    }

// Holds two plain pointers and owns neither. The names are string literals and the functions are
// part of the program, so both stay valid for the life of the process.
struct Binding
{
    const char* name;
    const void* function;
};

// The field list is included twice, with a different macro defined before each inclusion, and adds
// one "Init" entry per listed field to the connection and global classes. Settings that need more
// than a store, such as PacketSize, have entries of their own. Some statistics appear under two
// names: GetCurrentRTT and GetCurrentRtt reach the same query, as do GetIncomingPacketLossCount
// and GetNetworkLostPacketNum.
const Binding kBindings[] = {
    BINDING(SIMULATOR ".ctor", Simulator_ctor),
    BINDING(SIMULATOR "Dispose", Dispose<SNetSimulatorConfig>),
    BINDING(CONNECTION "InitWrapper", InitWrapper<SNetConnectionConfig>),
    BINDING(CONNECTION "Dispose", Dispose<SNetConnectionConfig>),
#define SNET_CONNECTION_FIELD(field, type)                                                                             \
    BINDING(CONNECTION "Init" #field, (InitField<SNetConnectionConfig, type, &SNetConnectionConfig::field>)),
#include "modules/NetworkTransport/NetworkTransportConfigFields.def"
#undef SNET_CONNECTION_FIELD
    BINDING(CONNECTION "InitPacketSize", Connection_InitPacketSize),
    BINDING(CONNECTION "InitIsAcksLong", Connection_InitIsAcksLong),
    BINDING(CONNECTION "AddChannel", Connection_AddChannel),
    BINDING(CONNECTION "GetChannel", Connection_GetChannel),
    BINDING(CONNECTION "get_ChannelSize", Connection_get_ChannelSize),
    BINDING(TOPOLOGY "InitWrapper", Topology_InitWrapper),
    BINDING(TOPOLOGY "Dispose", Dispose<SNetHostTopology>),
    BINDING(TOPOLOGY "AddSpecialConnectionConfigWrapper", Topology_AddSpecialConnectionConfigWrapper),
    BINDING(TOPOLOGY "InitReceivedPoolSize",
            (InitField<SNetHostTopology, uint16_t, &SNetHostTopology::ReceivedPoolSize>)),
    BINDING(TOPOLOGY "InitSentMessagePoolSize",
            (InitField<SNetHostTopology, uint16_t, &SNetHostTopology::SentMessagePoolSize>)),
    BINDING(TOPOLOGY "InitMessagePoolSizeGrowthFactor",
            (InitField<SNetHostTopology, float, &SNetHostTopology::MessagePoolSizeGrowthFactor>)),
    BINDING(GLOBAL "InitWrapper", InitWrapper<SNetGlobalConfig>),
    BINDING(GLOBAL "Dispose", Dispose<SNetGlobalConfig>),
#define SNET_GLOBAL_FIELD(field, type)                                                                                 \
    BINDING(GLOBAL "Init" #field, (InitField<SNetGlobalConfig, type, &SNetGlobalConfig::field>)),
#include "modules/NetworkTransport/NetworkTransportConfigFields.def"
#undef SNET_GLOBAL_FIELD
    BINDING(TRANSPORT "InitWithNoParameters", Transport_Init),
    BINDING(TRANSPORT "InitWithParameters", Transport_InitWithParameters),
    BINDING(TRANSPORT "Shutdown", Transport_Shutdown),
    BINDING(TRANSPORT "get_IsStarted", Transport_IsStarted),
    BINDING(TRANSPORT "GetMaxPacketSize", Transport_GetMaxPacketSize),
    BINDING(TRANSPORT "AddHostWrapper", Transport_AddHostWrapper),
    BINDING(TRANSPORT "AddHostWrapperWithoutIp", Transport_AddHostWrapperWithoutIp),
    BINDING(TRANSPORT "AddWsHostWrapper", Transport_AddWsHostWrapper),
    BINDING(TRANSPORT "AddWsHostWrapperWithoutIp", Transport_AddWsHostWrapperWithoutIp),
    BINDING(TRANSPORT "RemoveHost", Transport_RemoveHost),
    BINDING(TRANSPORT "Connect", Transport_Connect),
    BINDING(TRANSPORT "ConnectToNetworkPeer", Transport_ConnectToNetworkPeer),
    BINDING(TRANSPORT "ConnectAsNetworkHost", Transport_ConnectAsNetworkHost),
    BINDING(TRANSPORT "Internal_ConnectEndPoint", Transport_ConnectEndPoint),
    BINDING(TRANSPORT "ConnectWithSimulator", Transport_ConnectWithSimulator),
    BINDING(TRANSPORT "Disconnect", Transport_Disconnect),
    BINDING(TRANSPORT "DisconnectNetworkHost", Transport_DisconnectNetworkHost),
    BINDING(TRANSPORT "GetConnectionInfo", Transport_GetConnectionInfo),
    BINDING(TRANSPORT "GetBroadcastConnectionInfo", Transport_GetBroadcastConnectionInfo),
    BINDING(TRANSPORT "QueueMessageForSendingWrapper", Transport_QueueMessageForSending),
    BINDING(TRANSPORT "SendQueuedMessages", Transport_SendQueuedMessages),
    BINDING(TRANSPORT "SendWrapper", Transport_Send),
    BINDING(TRANSPORT "StartSendMulticast", Transport_StartSendMulticast),
    BINDING(TRANSPORT "SendMulticast", Transport_SendMulticast),
    BINDING(TRANSPORT "FinishSendMulticast", Transport_FinishSendMulticast),
    BINDING(TRANSPORT "NotifyConnectionSendable", Transport_NotifyConnectionSendable),
    BINDING(TRANSPORT "Receive", Transport_Receive),
    BINDING(TRANSPORT "ReceiveFromHost", Transport_ReceiveFromHost),
    BINDING(TRANSPORT "StartBroadcastDiscoveryWithData", Transport_StartBroadcastDiscoveryWithData),
    BINDING(TRANSPORT "StartBroadcastDiscoveryWithoutData", Transport_StartBroadcastDiscoveryWithoutData),
    BINDING(TRANSPORT "StopBroadcastDiscovery", Transport_StopBroadcastDiscovery),
    BINDING(TRANSPORT "IsBroadcastDiscoveryRunning", Transport_IsBroadcastDiscoveryRunning),
    BINDING(TRANSPORT "SetBroadcastCredentials", Transport_SetBroadcastCredentials),
    BINDING(TRANSPORT "GetBroadcastConnectionMessage", Transport_GetBroadcastConnectionMessage),
    BINDING(TRANSPORT "GetCurrentRTT", (Transport_ConnectionStat<int, &SNetManager::GetCurrentRTT>)),
    BINDING(TRANSPORT "GetIncomingPacketLossCount",
            (Transport_ConnectionStat<int, &SNetManager::GetIncomingPacketLossCount>)),
    BINDING(TRANSPORT "GetIncomingPacketCount", (Transport_ConnectionStat<int, &SNetManager::GetIncomingPacketCount>)),
    BINDING(TRANSPORT "GetOutgoingPacketNetworkLossPercent",
            (Transport_ConnectionStat<int, &SNetManager::GetOutgoingPacketNetworkLossPercent>)),
    BINDING(TRANSPORT "GetOutgoingPacketOverflowLossPercent",
            (Transport_ConnectionStat<int, &SNetManager::GetOutgoingPacketOverflowLossPercent>)),
    BINDING(TRANSPORT "GetMaxAllowedBandwidth",
            (Transport_ConnectionStat<uint32_t, &SNetManager::GetMaxAllowedBandwidth>)),
    BINDING(TRANSPORT "GetAckBufferCount", (Transport_ConnectionStat<int, &SNetManager::GetAckBufferCount>)),
    BINDING(TRANSPORT "GetIncomingMessageQueueSize", Transport_HostStat<&SNetManager::GetIncomingMessageQueueSize>),
    BINDING(TRANSPORT "GetOutgoingMessageQueueSize", Transport_HostStat<&SNetManager::GetOutgoingMessageQueueSize>),
    BINDING(TRANSPORT "GetRemoteDelayTimeMS", Transport_GetRemoteDelayTimeMS),
    BINDING(TRANSPORT "ReceiveRelayEventFromHost", Transport_ReceiveRelayEventFromHost),
    BINDING(TRANSPORT "GetIncomingPacketDropCountForAllHosts", Transport_GetIncomingPacketDropCountForAllHosts),
    BINDING(TRANSPORT "GetIncomingPacketCountForAllHosts", Transport_GetIncomingPacketCountForAllHosts),
    BINDING(TRANSPORT "GetNetworkTimestamp", Transport_GetNetworkTimestamp),
    BINDING(TRANSPORT "SetPacketStat", Transport_SetPacketStat),
    BINDING(TRANSPORT "AddSceneId", Transport_AddSceneId),
    BINDING(TRANSPORT "GetNextSceneId", Transport_GetNextSceneId),
    BINDING(TRANSPORT "GetAssetId", Transport_GetAssetId),
    BINDING(TRANSPORT "GetCurrentRtt", (Transport_ConnectionStat<int, &SNetManager::GetCurrentRTT>)),
    BINDING(TRANSPORT "GetNetworkLostPacketNum",
            (Transport_ConnectionStat<int, &SNetManager::GetIncomingPacketLossCount>)),
    BINDING(TRANSPORT "GetCurrentIncomingMessageAmount", Transport_Zero),
    BINDING(TRANSPORT "GetCurrentOutgoingMessageAmount", Transport_Zero),
    BINDING(TRANSPORT "GetPacketSentRate", Transport_ZeroForConnection),
    BINDING(TRANSPORT "GetPacketReceivedRate", Transport_ZeroForConnection),
    BINDING(TRANSPORT "GetRemotePacketReceivedRate", Transport_ZeroForConnection),
    BINDING(TRANSPORT "GetNetIOTimeuS", Transport_Zero),
};
#undef BINDING
#undef SIMULATOR
#undef TOPOLOGY
#undef CONNECTION
#undef GLOBAL
#undef TRANSPORT
} // namespace

// Walks the table once and registers the entries in table order. The loop takes its length from
// the array, so a new binding needs no change here. It has to run before a script calls one of
// these methods, as this is what ties the managed names to native code.
void RegisterNetworkTransportBindings()
{
    for (const Binding& binding : kBindings)
        ScriptingAddInternalCall(binding.name, binding.function);
}
