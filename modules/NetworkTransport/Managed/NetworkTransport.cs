// The script side of the message transport: the static NetworkTransport
// and the configuration records it is started and given hosts with. Each
// record keeps its native record's address and passes it to every call.
using System;
using System.Runtime.CompilerServices;

namespace SorviEngine.Networking
{
    public sealed class GlobalConfigInternal : IDisposable
    {
        internal IntPtr m_Ptr;

        public GlobalConfigInternal() { m_Ptr = InternalCreate(); }
        ~GlobalConfigInternal() { Dispose(); }
        public void Dispose()
        {
            if (m_Ptr != IntPtr.Zero)
                InternalDestroy(m_Ptr);
            m_Ptr = IntPtr.Zero;
            GC.SuppressFinalize(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern IntPtr InternalCreate();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InternalDestroy(IntPtr record);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitThreadAwakeTimeout(IntPtr config, uint value);
        public uint ThreadAwakeTimeout { set { InitThreadAwakeTimeout(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitReactorModel(IntPtr config, byte value);
        public byte ReactorModel { set { InitReactorModel(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitReactorMaximumReceivedMessages(IntPtr config, ushort value);
        public ushort ReactorMaximumReceivedMessages { set { InitReactorMaximumReceivedMessages(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitReactorMaximumSentMessages(IntPtr config, ushort value);
        public ushort ReactorMaximumSentMessages { set { InitReactorMaximumSentMessages(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitMaxPacketSize(IntPtr config, ushort value);
        public ushort MaxPacketSize { set { InitMaxPacketSize(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitMaxHosts(IntPtr config, ushort value);
        public ushort MaxHosts { set { InitMaxHosts(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitThreadPoolSize(IntPtr config, byte value);
        public byte ThreadPoolSize { set { InitThreadPoolSize(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitMinTimerTimeout(IntPtr config, uint value);
        public uint MinTimerTimeout { set { InitMinTimerTimeout(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitMaxTimerTimeout(IntPtr config, uint value);
        public uint MaxTimerTimeout { set { InitMaxTimerTimeout(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitMinNetSimulatorTimeout(IntPtr config, uint value);
        public uint MinNetSimulatorTimeout { set { InitMinNetSimulatorTimeout(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitMaxNetSimulatorTimeout(IntPtr config, uint value);
        public uint MaxNetSimulatorTimeout { set { InitMaxNetSimulatorTimeout(m_Ptr, value); } }
    }

    public sealed class ConnectionConfigInternal : IDisposable
    {
        internal IntPtr m_Ptr;

        public ConnectionConfigInternal() { m_Ptr = InternalCreate(); }
        ~ConnectionConfigInternal() { Dispose(); }
        public void Dispose()
        {
            if (m_Ptr != IntPtr.Zero)
                InternalDestroy(m_Ptr);
            m_Ptr = IntPtr.Zero;
            GC.SuppressFinalize(this);
        }

        public byte AddChannel(int kind) { return AddChannel(m_Ptr, kind); }
        public byte GetChannel(int channelId) { return GetChannel(m_Ptr, channelId); }
        public int ChannelCount { get { return GetChannelCount(m_Ptr); } }
        public ushort PacketSize { set { InitPacketSize(m_Ptr, value); } }
        public bool IsAcksLong { set { InitIsAcksLong(m_Ptr, value); } }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern IntPtr InternalCreate();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InternalDestroy(IntPtr record);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern byte AddChannel(IntPtr config, int kind);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern byte GetChannel(IntPtr config, int channelId);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetChannelCount(IntPtr config);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitPacketSize(IntPtr config, ushort value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitIsAcksLong(IntPtr config, bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitFragmentSize(IntPtr config, ushort value);
        public ushort FragmentSize { set { InitFragmentSize(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitResendTimeout(IntPtr config, uint value);
        public uint ResendTimeout { set { InitResendTimeout(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitDisconnectTimeout(IntPtr config, uint value);
        public uint DisconnectTimeout { set { InitDisconnectTimeout(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitConnectTimeout(IntPtr config, uint value);
        public uint ConnectTimeout { set { InitConnectTimeout(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitPingTimeout(IntPtr config, uint value);
        public uint PingTimeout { set { InitPingTimeout(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitReducedPingTimeout(IntPtr config, uint value);
        public uint ReducedPingTimeout { set { InitReducedPingTimeout(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitAllCostTimeout(IntPtr config, uint value);
        public uint AllCostTimeout { set { InitAllCostTimeout(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitUsePlatformSpecificProtocols(IntPtr config, byte value);
        public byte UsePlatformSpecificProtocols { set { InitUsePlatformSpecificProtocols(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitNetworkDropThreshold(IntPtr config, byte value);
        public byte NetworkDropThreshold { set { InitNetworkDropThreshold(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitOverflowDropThreshold(IntPtr config, byte value);
        public byte OverflowDropThreshold { set { InitOverflowDropThreshold(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitMaxConnectionAttempt(IntPtr config, byte value);
        public byte MaxConnectionAttempt { set { InitMaxConnectionAttempt(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitAckDelay(IntPtr config, uint value);
        public uint AckDelay { set { InitAckDelay(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitSendDelay(IntPtr config, uint value);
        public uint SendDelay { set { InitSendDelay(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitMinUpdateTimeout(IntPtr config, uint value);
        public uint MinUpdateTimeout { set { InitMinUpdateTimeout(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitMaxCombinedReliableMessageSize(IntPtr config, ushort value);
        public ushort MaxCombinedReliableMessageSize { set { InitMaxCombinedReliableMessageSize(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitMaxCombinedReliableMessageCount(IntPtr config, ushort value);
        public ushort MaxCombinedReliableMessageCount { set { InitMaxCombinedReliableMessageCount(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitMaxSentMessageQueueSize(IntPtr config, ushort value);
        public ushort MaxSentMessageQueueSize { set { InitMaxSentMessageQueueSize(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitInitialBandwidth(IntPtr config, uint value);
        public uint InitialBandwidth { set { InitInitialBandwidth(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitBandwidthPeakFactor(IntPtr config, float value);
        public float BandwidthPeakFactor { set { InitBandwidthPeakFactor(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitWebSocketReceiveBufferMaxSize(IntPtr config, ushort value);
        public ushort WebSocketReceiveBufferMaxSize { set { InitWebSocketReceiveBufferMaxSize(m_Ptr, value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitUdpSocketReceiveBufferMaxSize(IntPtr config, uint value);
        public uint UdpSocketReceiveBufferMaxSize { set { InitUdpSocketReceiveBufferMaxSize(m_Ptr, value); } }
    }

    public sealed class HostTopologyInternal : IDisposable
    {
        internal IntPtr m_Ptr;

        public HostTopologyInternal(ConnectionConfigInternal defaultConfig, int defaultConnectionCount) { m_Ptr = InternalCreate(defaultConfig != null ? defaultConfig.m_Ptr : IntPtr.Zero, defaultConnectionCount); }
        ~HostTopologyInternal() { Dispose(); }
        public void Dispose()
        {
            if (m_Ptr != IntPtr.Zero)
                InternalDestroy(m_Ptr);
            m_Ptr = IntPtr.Zero;
            GC.SuppressFinalize(this);
        }

        public int AddSpecialConnectionConfig(ConnectionConfigInternal config)
        {
            return AddSpecialConnectionConfig(m_Ptr, config != null ? config.m_Ptr : IntPtr.Zero);
        }
        public ushort ReceivedPoolSize { set { InitReceivedPoolSize(m_Ptr, value); } }
        public ushort SentMessagePoolSize { set { InitSentMessagePoolSize(m_Ptr, value); } }
        public float MessagePoolSizeGrowthFactor { set { InitMessagePoolSizeGrowthFactor(m_Ptr, value); } }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern IntPtr InternalCreate(IntPtr defaultConfig, int defaultConnectionCount);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InternalDestroy(IntPtr record);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int AddSpecialConnectionConfig(IntPtr topology, IntPtr config);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitReceivedPoolSize(IntPtr topology, ushort value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitSentMessagePoolSize(IntPtr topology, ushort value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitMessagePoolSizeGrowthFactor(IntPtr topology, float value);
    }

    public sealed class ConnectionSimulatorConfig : IDisposable
    {
        internal IntPtr m_Ptr;

        public ConnectionSimulatorConfig(int outMinDelay, int outAvgDelay, int inMinDelay, int inAvgDelay, float packetLossPercentage) { m_Ptr = InternalCreate(outMinDelay, outAvgDelay, inMinDelay, inAvgDelay, packetLossPercentage); }
        ~ConnectionSimulatorConfig() { Dispose(); }
        public void Dispose()
        {
            if (m_Ptr != IntPtr.Zero)
                InternalDestroy(m_Ptr);
            m_Ptr = IntPtr.Zero;
            GC.SuppressFinalize(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern IntPtr InternalCreate(int outMinDelay, int outAvgDelay, int inMinDelay, int inAvgDelay, float packetLossPercentage);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InternalDestroy(IntPtr record);

    }

    public static class NetworkTransport
    {
        public static void Init(GlobalConfigInternal config) { InitWithParameters(config != null ? config.m_Ptr : IntPtr.Zero); }
        public static int AddHost(HostTopologyInternal topology, int port, string ip)
        {
            return AddHostWrapper(topology != null ? topology.m_Ptr : IntPtr.Zero, ip, port, 0, 0);
        }
        public static int AddHost(HostTopologyInternal topology, int port)
        {
            return AddHostWrapperWithoutIp(topology != null ? topology.m_Ptr : IntPtr.Zero, port, 0, 0);
        }
        public static int ConnectWithSimulator(int hostId, string address, int port, int exceptionConnectionId, out byte error, ConnectionSimulatorConfig conf)
        {
            return ConnectWithSimulator(hostId, address, port, exceptionConnectionId, out error, conf != null ? conf.m_Ptr : IntPtr.Zero);
        }

        public static void Init() { InitWithNoParameters(); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitWithNoParameters();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void InitWithParameters(IntPtr config);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Shutdown();
        public static extern bool IsStarted { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetMaxPacketSize();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int AddHostWrapper(IntPtr topology, string ip, int port, int minTimeout, int maxTimeout);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int AddHostWrapperWithoutIp(IntPtr topology, int port, int minTimeout, int maxTimeout);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool RemoveHost(int hostId);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int Connect(int hostId, string address, int port, int exceptionConnectionId, out byte error);
        public static int ConnectEndPoint(int hostId, byte[] sockAddr, int length, int exceptionConnectionId, out byte error) { return Internal_ConnectEndPoint(hostId, sockAddr, length, exceptionConnectionId, out error); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int Internal_ConnectEndPoint(int hostId, byte[] sockAddr, int length, int exceptionConnectionId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int ConnectWithSimulator(int hostId, string address, int port, int exceptionConnectionId, out byte error, IntPtr conf);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void Disconnect(int hostId, int connectionId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string GetConnectionInfo(int hostId, int connectionId, out int port, out ulong network, out ushort dstNode, out byte error);
        public static bool QueueMessageForSending(int hostId, int connectionId, int channelId, byte[] buffer, int size, out byte error) { return QueueMessageForSendingWrapper(hostId, connectionId, channelId, buffer, size, out error); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool QueueMessageForSendingWrapper(int hostId, int connectionId, int channelId, byte[] buffer, int size, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool SendQueuedMessages(int hostId, int connectionId, out byte error);
        public static bool Send(int hostId, int connectionId, int channelId, byte[] buffer, int size, out byte error) { return SendWrapper(hostId, connectionId, channelId, buffer, size, out error); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool SendWrapper(int hostId, int connectionId, int channelId, byte[] buffer, int size, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void NotifyConnectionSendable(int hostId, int connectionId, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int Receive(out int hostId, out int connectionId, out int channelId, byte[] buffer, int bufferSize, out int receivedSize, out byte error);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int ReceiveFromHost(int hostId, out int connectionId, out int channelId, byte[] buffer, int bufferSize, out int receivedSize, out byte error);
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
