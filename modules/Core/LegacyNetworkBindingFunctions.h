/*
 * Declares the free functions behind the script calls for hosting, connecting, connection settings
 * and the master server's host list. Strings and arrays cross as scripting handles, and players as
 * int32_t ids. The INTERNAL_CALL variants take the id by pointer, while the NetworkPlayer getters
 * take it by value. No state is kept at this level: the definitions forward to a network manager
 * and a master server client, so a value set by one call is seen by another only through those
 * objects.
 */
#pragma once

#include <cstdint>

#include "Runtime/Mono/Runtime/ScriptingAPI.h"

// The connection side of the legacy networking: SorviEngine.Network,
// NetworkPlayer and MasterServer (LegacyNetworkBindings.cpp).
ScriptingStringPtr NetworkPlayer_Internal_GetIPAddress(int32_t player);
int32_t NetworkPlayer_Internal_GetPort(int32_t player);
ScriptingStringPtr NetworkPlayer_Internal_GetExternalIP();
int32_t NetworkPlayer_Internal_GetExternalPort();
ScriptingStringPtr NetworkPlayer_Internal_GetLocalIP();
int32_t NetworkPlayer_Internal_GetLocalPort();
ScriptingStringPtr NetworkPlayer_Internal_GetGUID(int32_t player);
ScriptingStringPtr NetworkPlayer_Internal_GetLocalGUID();
// Answers -1 when there is no network manager.
int32_t Network_Internal_GetPlayer();
// Answers kConnectionFailed when there is no manager, as the three Connect calls below do.
int32_t Network_InitializeServer(int32_t connections, int32_t listenPort, bool useNat);
// Has no NAT parameter and behaves as Network_InitializeServer with useNat false.
int32_t Network_Internal_InitializeServerDeprecated(int32_t connections, int32_t listenPort);
void Network_InitializeSecurity();
int32_t Network_Internal_ConnectToSingleIP(ScriptingStringPtr address, int32_t remotePort, int32_t localPort,
                                           ScriptingStringPtr password);
int32_t Network_Internal_ConnectToIPs(ScriptingArrayPtr addresses, int32_t remotePort, int32_t localPort,
                                      ScriptingStringPtr password);
int32_t Network_Internal_ConnectToGuid(ScriptingStringPtr guid, ScriptingStringPtr password);
void Network_Disconnect(int32_t timeout);
// The id is read through the pointer as soon as a manager exists, so it must not be null.
void Network_INTERNAL_CALL_CloseConnection(const int32_t* player, bool sendDisconnectionNotification);
bool Network_get_isClient();
bool Network_get_isServer();
int32_t Network_get_peerType();
ScriptingArrayPtr Network_get_connections();
// Gives -1 without a manager, which keeps that case apart from an average of 0.
int32_t Network_INTERNAL_CALL_GetAveragePing(const int32_t* player);
float Network_get_sendRate();
void Network_set_sendRate(float rate);
bool Network_get_isMessageQueueRunning();
void Network_set_isMessageQueueRunning(bool running);
void Network_INTERNAL_CALL_SetReceivingEnabled(const int32_t* player, int32_t group, bool enabled);
void Network_Internal_SetSendingGlobal(int32_t group, bool enabled);
void Network_INTERNAL_CALL_Internal_SetSendingSpecific(const int32_t* player, int32_t group, bool enabled);
// The time is written through the pointer, as 0.0 when there is no manager.
void Network_Internal_GetTime(double* time);
int32_t Network_get_minimumAllocatableViewIDs();
void Network_set_minimumAllocatableViewIDs(int32_t count);
bool Network_get_useNat();
void Network_set_useNat(bool useNat);
ScriptingStringPtr Network_get_natFacilitatorIP();
void Network_set_natFacilitatorIP(ScriptingStringPtr address);
int32_t Network_get_natFacilitatorPort();
void Network_set_natFacilitatorPort(int32_t port);
// This and the NAT variant give -1 without a manager.
int32_t Network_TestConnection(bool forceTest);
int32_t Network_TestConnectionNAT(bool forceTest);
// The tester's address and port are set one at a time here but stored as a pair, so each setter
// keeps the other half.
ScriptingStringPtr Network_get_connectionTesterIP();
void Network_set_connectionTesterIP(ScriptingStringPtr address);
int32_t Network_get_connectionTesterPort();
void Network_set_connectionTesterPort(int32_t port);
bool Network_HavePublicAddress();
int32_t Network_get_maxConnections();
void Network_set_maxConnections(int32_t count);
int32_t Network_get_logLevel();
void Network_set_logLevel(int32_t level);
ScriptingStringPtr Network_get_incomingPassword();
void Network_set_incomingPassword(ScriptingStringPtr password);
ScriptingStringPtr Network_get_proxyIP();
void Network_set_proxyIP(ScriptingStringPtr address);
// Only the low 16 bits of the port given to the setter are kept.
int32_t Network_get_proxyPort();
void Network_set_proxyPort(int32_t port);
bool Network_get_useProxy();
void Network_set_useProxy(bool useProxy);
ScriptingStringPtr Network_get_proxyPassword();
void Network_set_proxyPassword(ScriptingStringPtr password);
ScriptingStringPtr MasterServer_get_ipAddress();
void MasterServer_set_ipAddress(ScriptingStringPtr address);
int32_t MasterServer_get_port();
void MasterServer_set_port(int32_t port);
int32_t MasterServer_get_updateRate();
void MasterServer_set_updateRate(int32_t rate);
bool MasterServer_get_dedicatedServer();
void MasterServer_set_dedicatedServer(bool dedicated);
void MasterServer_RequestHostList(ScriptingStringPtr gameType);
void MasterServer_RegisterHost(ScriptingStringPtr gameType, ScriptingStringPtr gameName, ScriptingStringPtr comment);
void MasterServer_UnregisterHost();
void MasterServer_ClearHostList();
// Builds a new array of HostData objects on each call, with no elements if there is no master
// server client.
ScriptingArrayPtr MasterServer_PollHostList();
