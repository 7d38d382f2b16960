// The script side of the message transport: the static NetworkTransport
// and the configuration records it is started and given hosts with. Each
// configuration object owns its native record (its first field).
using System;
using System.Runtime.CompilerServices;

namespace SorviEngine.Networking
{
    public sealed class GlobalConfigInternal : IDisposable
    {
        internal IntPtr m_Ptr;

        public GlobalConfigInternal() { InitWrapper(); }
        ~GlobalConfigInternal() { Dispose(); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Dispose();

        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitWrapper();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitThreadAwakeTimeout(uint value);
        public uint ThreadAwakeTimeout { set { InitThreadAwakeTimeout(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitReactorModel(byte value);
        public byte ReactorModel { set { InitReactorModel(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitReactorMaximumReceivedMessages(ushort value);
        public ushort ReactorMaximumReceivedMessages { set { InitReactorMaximumReceivedMessages(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitReactorMaximumSentMessages(ushort value);
        public ushort ReactorMaximumSentMessages { set { InitReactorMaximumSentMessages(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitMaxPacketSize(ushort value);
        public ushort MaxPacketSize { set { InitMaxPacketSize(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitMaxHosts(ushort value);
        public ushort MaxHosts { set { InitMaxHosts(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitThreadPoolSize(byte value);
        public byte ThreadPoolSize { set { InitThreadPoolSize(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitMinTimerTimeout(uint value);
        public uint MinTimerTimeout { set { InitMinTimerTimeout(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitMaxTimerTimeout(uint value);
        public uint MaxTimerTimeout { set { InitMaxTimerTimeout(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitMinNetSimulatorTimeout(uint value);
        public uint MinNetSimulatorTimeout { set { InitMinNetSimulatorTimeout(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitMaxNetSimulatorTimeout(uint value);
        public uint MaxNetSimulatorTimeout { set { InitMaxNetSimulatorTimeout(value); } }
    }

    public sealed partial class ConnectionConfigInternal : IDisposable
    {
        internal IntPtr m_Ptr;

        public ConnectionConfigInternal() { InitWrapper(); }
        ~ConnectionConfigInternal() { Dispose(); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Dispose();

        [MethodImpl(MethodImplOptions.InternalCall)] public extern byte AddChannel(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern byte GetChannel(int i);
        public extern byte ChannelSize { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public int ChannelCount { get { return ChannelSize; } }
        public ushort PacketSize { set { InitPacketSize(value); } }
        public bool IsAcksLong { set { InitIsAcksLong(value); } }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitWrapper();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitPacketSize(ushort value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitIsAcksLong(bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitFragmentSize(ushort value);
        public ushort FragmentSize { set { InitFragmentSize(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitResendTimeout(uint value);
        public uint ResendTimeout { set { InitResendTimeout(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitDisconnectTimeout(uint value);
        public uint DisconnectTimeout { set { InitDisconnectTimeout(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitConnectTimeout(uint value);
        public uint ConnectTimeout { set { InitConnectTimeout(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitPingTimeout(uint value);
        public uint PingTimeout { set { InitPingTimeout(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitReducedPingTimeout(uint value);
        public uint ReducedPingTimeout { set { InitReducedPingTimeout(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitAllCostTimeout(uint value);
        public uint AllCostTimeout { set { InitAllCostTimeout(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitUsePlatformSpecificProtocols(byte value);
        public byte UsePlatformSpecificProtocols { set { InitUsePlatformSpecificProtocols(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitNetworkDropThreshold(byte value);
        public byte NetworkDropThreshold { set { InitNetworkDropThreshold(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitOverflowDropThreshold(byte value);
        public byte OverflowDropThreshold { set { InitOverflowDropThreshold(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitMaxConnectionAttempt(byte value);
        public byte MaxConnectionAttempt { set { InitMaxConnectionAttempt(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitAckDelay(uint value);
        public uint AckDelay { set { InitAckDelay(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitSendDelay(uint value);
        public uint SendDelay { set { InitSendDelay(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitMinUpdateTimeout(uint value);
        public uint MinUpdateTimeout { set { InitMinUpdateTimeout(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitMaxCombinedReliableMessageSize(ushort value);
        public ushort MaxCombinedReliableMessageSize { set { InitMaxCombinedReliableMessageSize(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitMaxCombinedReliableMessageCount(ushort value);
        public ushort MaxCombinedReliableMessageCount { set { InitMaxCombinedReliableMessageCount(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitMaxSentMessageQueueSize(ushort value);
        public ushort MaxSentMessageQueueSize { set { InitMaxSentMessageQueueSize(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitInitialBandwidth(uint value);
        public uint InitialBandwidth { set { InitInitialBandwidth(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitBandwidthPeakFactor(float value);
        public float BandwidthPeakFactor { set { InitBandwidthPeakFactor(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitWebSocketReceiveBufferMaxSize(ushort value);
        public ushort WebSocketReceiveBufferMaxSize { set { InitWebSocketReceiveBufferMaxSize(value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitUdpSocketReceiveBufferMaxSize(uint value);
        public uint UdpSocketReceiveBufferMaxSize { set { InitUdpSocketReceiveBufferMaxSize(value); } }
    }

    public sealed class HostTopologyInternal : IDisposable
    {
        internal IntPtr m_Ptr;

        public HostTopologyInternal(ConnectionConfigInternal defaultConfig, int defaultConnectionCount) { InitWrapper(defaultConfig, defaultConnectionCount); }
        ~HostTopologyInternal() { Dispose(); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Dispose();

        public int AddSpecialConnectionConfig(ConnectionConfigInternal config)
        {
            return AddSpecialConnectionConfigWrapper(config);
        }
        public ushort ReceivedPoolSize { set { InitReceivedPoolSize(value); } }
        public ushort SentMessagePoolSize { set { InitSentMessagePoolSize(value); } }
        public float MessagePoolSizeGrowthFactor { set { InitMessagePoolSizeGrowthFactor(value); } }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitWrapper(ConnectionConfigInternal config, int maxDefaultConnections);
        [MethodImpl(MethodImplOptions.InternalCall)] extern ushort AddSpecialConnectionConfigWrapper(ConnectionConfigInternal config);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitReceivedPoolSize(ushort value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitSentMessagePoolSize(ushort value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitMessagePoolSizeGrowthFactor(float value);
    }

    public sealed class ConnectionSimulatorConfig : IDisposable
    {
        internal IntPtr m_Ptr;

        [MethodImpl(MethodImplOptions.InternalCall)] public extern ConnectionSimulatorConfig(int outMinDelay, int outAvgDelay, int inMinDelay, int inAvgDelay, float packetLossPercentage);
        ~ConnectionSimulatorConfig() { Dispose(); }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Dispose();


    }

    public static class NetworkTransport
    {
        public static void Init(GlobalConfigInternal config) { InitWithParameters(config); }
        public static int AddHost(HostTopologyInternal topology, int port, string ip)
        {
            return AddHostWrapper(topology, ip, port, 0, 0);
        }
        public static int AddHost(HostTopologyInternal topology, int port)
        {
            return AddHostWrapperWithoutIp(topology, port, 0, 0);
        }

        public static int AddWebsocketHost(HostTopologyInternal topology, int port, string ip)
        {
            return ip != null ? AddWsHostWrapper(topology, ip, port) : AddWsHostWrapperWithoutIp(topology, port);
        }
        public static bool StartBroadcastDiscovery(int hostId, int broadcastPort, int key, int version, int subversion, byte[] buffer, int size, int timeout, out byte error)
        {
            return buffer != null
                ? StartBroadcastDiscoveryWithData(hostId, broadcastPort, key, version, subversion, buffer, size, timeout, out error)
                : StartBroadcastDiscoveryWithoutData(hostId, broadcastPort, key, version, subversion, timeout, out error);
        }

        public static void Init() { InitWithNoParameters(); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitWithNoParameters();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitWithParameters(GlobalConfigInternal config);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Shutdown();
        public static extern bool IsStarted { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetMaxPacketSize();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int AddHostWrapper(HostTopologyInternal topology, string ip, int port, int minTimeout, int maxTimeout);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int AddHostWrapperWithoutIp(HostTopologyInternal topology, int port, int minTimeout, int maxTimeout);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int AddWsHostWrapper(HostTopologyInternal topology, string ip, int port);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int AddWsHostWrapperWithoutIp(HostTopologyInternal topology, int port);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool RemoveHost(int hostId);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int Connect(int hostId, string address, int port, int exceptionConnectionId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int ConnectToNetworkPeer(int hostId, string address, int port, int exceptionConnectionId, int relaySlotId, ulong network, ulong source, ushort node, int bytesPerSec, float bucketSizeFactor, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ConnectAsNetworkHost(int hostId, string address, int port, ulong network, ulong source, ushort node, out byte error);
        public static int ConnectEndPoint(int hostId, byte[] sockAddr, int length, int exceptionConnectionId, out byte error) { return Internal_ConnectEndPoint(hostId, sockAddr, length, exceptionConnectionId, out error); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_ConnectEndPoint(int hostId, byte[] sockAddr, int length, int exceptionConnectionId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int ConnectWithSimulator(int hostId, string address, int port, int exceptionConnectionId, out byte error, ConnectionSimulatorConfig conf);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Disconnect(int hostId, int connectionId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void DisconnectNetworkHost(int hostId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string GetConnectionInfo(int hostId, int connectionId, out int port, out ulong network, out ushort dstNode, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string GetBroadcastConnectionInfo(int hostId, out int port, out byte error);
        public static bool QueueMessageForSending(int hostId, int connectionId, int channelId, byte[] buffer, int size, out byte error) { return QueueMessageForSendingWrapper(hostId, connectionId, channelId, buffer, size, out error); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool QueueMessageForSendingWrapper(int hostId, int connectionId, int channelId, byte[] buffer, int size, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool SendQueuedMessages(int hostId, int connectionId, out byte error);
        public static bool Send(int hostId, int connectionId, int channelId, byte[] buffer, int size, out byte error) { return SendWrapper(hostId, connectionId, channelId, buffer, size, out error); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool SendWrapper(int hostId, int connectionId, int channelId, byte[] buffer, int size, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool StartSendMulticast(int hostId, int channelId, byte[] buffer, int size, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool SendMulticast(int hostId, int connectionId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool FinishSendMulticast(int hostId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int NotifyConnectionSendable(int hostId, int connectionId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int Receive(out int hostId, out int connectionId, out int channelId, byte[] buffer, int bufferSize, out int receivedSize, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int ReceiveFromHost(int hostId, out int connectionId, out int channelId, byte[] buffer, int bufferSize, out int receivedSize, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool StartBroadcastDiscoveryWithData(int hostId, int broadcastPort, int key, int version, int subversion, byte[] buffer, int size, int timeout, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool StartBroadcastDiscoveryWithoutData(int hostId, int broadcastPort, int key, int version, int subversion, int timeout, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void StopBroadcastDiscovery();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool IsBroadcastDiscoveryRunning();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool SetBroadcastCredentials(int hostId, int key, int version, int subversion, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GetBroadcastConnectionMessage(int hostId, byte[] buffer, int size, out int receivedSize, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetCurrentRTT(int hostId, int connectionId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetIncomingPacketLossCount(int hostId, int connectionId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetIncomingPacketCount(int hostId, int connectionId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetOutgoingPacketNetworkLossPercent(int hostId, int connectionId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetOutgoingPacketOverflowLossPercent(int hostId, int connectionId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetMaxAllowedBandwidth(int hostId, int connectionId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetAckBufferCount(int hostId, int connectionId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetIncomingMessageQueueSize(int hostId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetOutgoingMessageQueueSize(int hostId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetRemoteDelayTimeMS(int hostId, int connectionId, int remoteTime, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int ReceiveRelayEventFromHost(int hostId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetIncomingPacketDropCountForAllHosts();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetIncomingPacketCountForAllHosts();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetNetworkTimestamp();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetPacketStat(int direction, int packetStatId, int numMsgs, int numBytes);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int AddSceneId(int id);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetNextSceneId();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string GetAssetId(GameObject go);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetCurrentRtt(int hostId, int connectionId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetNetworkLostPacketNum(int hostId, int connectionId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetCurrentIncomingMessageAmount();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetCurrentOutgoingMessageAmount();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetPacketSentRate(int hostId, int connectionId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetPacketReceivedRate(int hostId, int connectionId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetRemotePacketReceivedRate(int hostId, int connectionId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetNetIOTimeuS();
    }
}
