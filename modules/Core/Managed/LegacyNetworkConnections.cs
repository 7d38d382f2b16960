// The connection side of the legacy networking: the peer as server or
// client, its players, settings and services, and the master server's host
// lists.
using System;
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public enum NetworkPeerType { Disconnected = 0, Server = 1, Client = 2, Connecting = 3 }

    public partial struct NetworkPlayer
    {
        public string ipAddress { get { return Internal_GetIPAddress(index); } }
        public int port { get { return Internal_GetPort(index); } }
        public string guid { get { return Internal_GetGUID(index); } }
        public string externalIP { get { return Internal_GetExternalIP(); } }
        public int externalPort { get { return Internal_GetExternalPort(); } }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Internal_GetIPAddress(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetPort(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Internal_GetExternalIP();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetExternalPort();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern string Internal_GetLocalIP();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int Internal_GetLocalPort();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern string Internal_GetGUID(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern string Internal_GetLocalGUID();
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern int Internal_GetPlayerIndex();
    }

    public partial struct NetworkMessageInfo
    {
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern NetworkView NullNetworkView();
    }

    public partial class Network
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int InitializeServer(int connections, int listenPort, bool useNat);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_InitializeServerDeprecated(int connections, int listenPort);
        public static int InitializeServer(int connections, int listenPort)
        {
            return Internal_InitializeServerDeprecated(connections, listenPort);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void InitializeSecurity();
        public static int Connect(string IP, int remotePort) { return Connect(IP, remotePort, ""); }
        public static int Connect(string IP, int remotePort, string password)
        {
            return Internal_ConnectToSingleIP(IP, remotePort, 0, password);
        }
        public static int Connect(string[] IPs, int remotePort) { return Connect(IPs, remotePort, ""); }
        public static int Connect(string[] IPs, int remotePort, string password)
        {
            return Internal_ConnectToIPs(IPs, remotePort, 0, password);
        }
        public static int Connect(string GUID) { return Connect(GUID, ""); }
        public static int Connect(string GUID, string password) { return Internal_ConnectToGuid(GUID, password); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_ConnectToSingleIP(string IP, int remotePort, int localPort, string password);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_ConnectToIPs(string[] IPs, int remotePort, int localPort, string password);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_ConnectToGuid(string guid, string password);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Disconnect(int timeout);
        public static void Disconnect() { Disconnect(200); }
        public static void CloseConnection(NetworkPlayer target, bool sendDisconnectionNotification)
        {
            INTERNAL_CALL_CloseConnection(ref target, sendDisconnectionNotification);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_CloseConnection(ref NetworkPlayer target, bool sendDisconnectionNotification);
        public static NetworkPlayer player { get { NetworkPlayer p; p.index = Internal_GetPlayer(); return p; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_GetPlayer();
        public static extern bool isClient { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool isServer { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern NetworkPeerType peerType { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern NetworkPlayer[] connections { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static int GetAveragePing(NetworkPlayer player) { return INTERNAL_CALL_GetAveragePing(ref player); }
        public static int GetLastPing(NetworkPlayer player) { return INTERNAL_CALL_GetLastPing(ref player); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_GetAveragePing(ref NetworkPlayer player);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int INTERNAL_CALL_GetLastPing(ref NetworkPlayer player);
        public static extern float sendRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern bool isMessageQueueRunning
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static void SetReceivingEnabled(NetworkPlayer player, int group, bool enabled)
        {
            INTERNAL_CALL_SetReceivingEnabled(ref player, group, enabled);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetReceivingEnabled(ref NetworkPlayer player, int group, bool enabled);
        public static void SetSendingEnabled(int group, bool enabled) { Internal_SetSendingGlobal(group, enabled); }
        public static void SetSendingEnabled(NetworkPlayer player, int group, bool enabled)
        {
            INTERNAL_CALL_Internal_SetSendingSpecific(ref player, group, enabled);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetSendingGlobal(int group, bool enabled);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Internal_SetSendingSpecific(ref NetworkPlayer player, int group, bool enabled);
        public static double time { get { double t; Internal_GetTime(out t); return t; } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_GetTime(out double t);
        public static extern int minimumAllocatableViewIDs
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern bool useNat
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern string natFacilitatorIP
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern int natFacilitatorPort
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int TestConnection(bool forceTest);
        public static int TestConnection() { return TestConnection(false); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int TestConnectionNAT(bool forceTest);
        public static int TestConnectionNAT() { return TestConnectionNAT(false); }
        public static extern string connectionTesterIP
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern int connectionTesterPort
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool HavePublicAddress();
        public static extern int maxConnections
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern int logLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern string incomingPassword
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern string proxyIP
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern int proxyPort
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern bool useProxy
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern string proxyPassword
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }

    public sealed partial class MasterServer
    {
        public static extern string ipAddress
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern int port
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern int updateRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern bool dedicatedServer
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RequestHostList(string gameTypeName);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern HostData[] PollHostList();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RegisterHost(string gameTypeName, string gameName, string comment);
        public static void RegisterHost(string gameTypeName, string gameName) { RegisterHost(gameTypeName, gameName, ""); }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void UnregisterHost();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ClearHostList();
    }
}
