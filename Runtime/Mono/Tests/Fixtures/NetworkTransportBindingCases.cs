// Cases of the transport bindings: each answers "" when every check holds,
// else the first failed check.
using System;
using System.Threading;
using SorviEngine.Networking;

namespace GameCode
{
    public static class NetworkTransportBindingCases
    {
        const string kNotStarted = "Before using the library you should call Init() and do not forget to call Shutdown() afterwards";

        static string Raised(Action call, string what)
        {
            try
            {
                call();
            }
            catch (NullReferenceException e)
            {
                return e.Message == kNotStarted ? "" : what + ": " + e.Message;
            }
            return what + " did not raise";
        }

        // Every operation but Init, Shutdown and IsStarted needs a started transport.
        public static string BeforeInit()
        {
            if (NetworkTransport.IsStarted)
                return "started";
            byte error;
            int host, connection, channel, size;
            Action[] calls = {
                () => NetworkTransport.GetMaxPacketSize(),
                () => NetworkTransport.Connect(0, "127.0.0.1", 9, 0, out error),
                () => NetworkTransport.Receive(out host, out connection, out channel, new byte[8], 8, out size, out error),
                () => NetworkTransport.AddHost(new HostTopologyInternal(new ConnectionConfigInternal(), 1), 0),
                () => NetworkTransport.GetCurrentRTT(0, 1, out error),
                () => NetworkTransport.GetNetworkTimestamp(),
                () => NetworkTransport.IsBroadcastDiscoveryRunning(),
                () => NetworkTransport.FinishSendMulticast(0, out error),
                () => NetworkTransport.GetIncomingPacketDropCountForAllHosts(),
            };
            for (int i = 0; i < calls.Length; ++i)
            {
                string failed = Raised(calls[i], "call " + i);
                if (failed != "")
                    return failed;
            }
            NetworkTransport.Shutdown();
            return "";
        }

        static string Message(Action action)
        {
            try { action(); return "no exception"; }
            catch (Exception e) { return e.GetType().Name + " " + e.Message; }
        }

        public static ConnectionConfigInternal NewConfig() { return new ConnectionConfigInternal(); }

        public static ConnectionConfigInternal LongAcksConfig()
        {
            ConnectionConfigInternal config = new ConnectionConfigInternal();
            config.IsAcksLong = true;
            config.AddChannel(0);
            config.AddChannel(3); // reliable
            config.AddChannel(4);
            return config;
        }

        public static string Channels(ConnectionConfigInternal config)
        {
            string o = Message(() => config.PacketSize = 29) + "\n";
            o += "kinds " + config.GetChannel(0) + " " + config.GetChannel(1) + " " + config.GetChannel(2) + "\n";
            o += Message(() => config.GetChannel(3)) + "\n";
            return o;
        }

        public static HostTopologyInternal ZeroBandwidthTopology()
        {
            ConnectionConfigInternal config = new ConnectionConfigInternal();
            config.InitialBandwidth = 0;
            config.MinUpdateTimeout = 0;
            return new HostTopologyInternal(config, 4);
        }

        // A disposed configuration has no record left to change or copy.
        public static string Disposed()
        {
            ConnectionConfigInternal config = new ConnectionConfigInternal();
            config.Dispose();
            config.Dispose();
            string o = Message(() => config.PacketSize = 100) + "\n";
            o += Message(() => new HostTopologyInternal(config, 2)) + "\n";
            HostTopologyInternal topology = new HostTopologyInternal(new ConnectionConfigInternal(), 2);
            o += Message(() => topology.AddSpecialConnectionConfig(config)) + "\n";
            return o;
        }

        public static string SceneIds()
        {
            int added = NetworkTransport.AddSceneId(5);
            int first = NetworkTransport.GetNextSceneId();
            int second = NetworkTransport.GetNextSceneId();
            byte error;
            return added + " " + first + " " + second + " " + NetworkTransport.AddSceneId(0) + "\n"
                + "zero " + NetworkTransport.GetCurrentIncomingMessageAmount() + " " + NetworkTransport.GetNetIOTimeuS() + " "
                + NetworkTransport.GetPacketSentRate(0, 1, out error) + " '" + NetworkTransport.GetAssetId(null) + "'\n";
        }

        public static string ShortBuffers()
        {
            NetworkTransport.Init();
            byte[] four = new byte[4];
            byte error;
            int a, b, c, d;
            string o = Message(() => NetworkTransport.Send(0, 1, 0, four, 5, out error)) + "\n";
            o += Message(() => NetworkTransport.QueueMessageForSending(0, 1, 0, four, -1, out error)) + "\n";
            o += Message(() => NetworkTransport.Receive(out a, out b, out c, four, 5, out d, out error)) + "\n";
            o += Message(() => NetworkTransport.ReceiveFromHost(0, out b, out c, four, -2, out d, out error)) + "\n";
            o += Message(() => NetworkTransport.StartSendMulticast(0, 0, four, 5, out error)) + "\n";
            o += Message(() => NetworkTransport.StartBroadcastDiscovery(0, 9, 1, 1, 1, four, -1, 10, out error)) + "\n";
            o += Message(() => NetworkTransport.GetBroadcastConnectionMessage(0, four, 5, out d, out error)) + "\n";
            NetworkTransport.Shutdown();
            o += Message(() => NetworkTransport.GetIncomingMessageQueueSize(0, out error)) + "\n";
            o += "started " + NetworkTransport.IsStarted + "\n";
            return o;
        }

        public static string Configs()
        {
            ConnectionConfigInternal config = new ConnectionConfigInternal();
            for (int i = 0; i < 254; ++i)
                if (config.AddChannel(i % 11) != i)
                    return "channel " + i;
            if (config.AddChannel(0) != 0 || config.ChannelCount != 254)
                return "255th channel";
            if (config.GetChannel(5) != 5)
                return "kind of channel 5";
            try
            {
                config.PacketSize = 29;
                return "packet size 29 taken";
            }
            catch (IndexOutOfRangeException e)
            {
                if (e.Message != "PacketSize is too small")
                    return "packet size message " + e.Message;
            }
            config.Dispose();

            // Every setter reaches its record (a missing binding raises).
            GlobalConfigInternal global = new GlobalConfigInternal();
            global.ThreadAwakeTimeout = 10; global.ReactorModel = 0; global.ReactorMaximumReceivedMessages = 1024;
            global.ReactorMaximumSentMessages = 1024; global.MaxPacketSize = 2000; global.MaxHosts = 16;
            global.ThreadPoolSize = 1; global.MinTimerTimeout = 1; global.MaxTimerTimeout = 12000;
            global.MinNetSimulatorTimeout = 1; global.MaxNetSimulatorTimeout = 12000;
            global.Dispose();
            ConnectionConfigInternal all = new ConnectionConfigInternal();
            all.PacketSize = 1500; all.FragmentSize = 500; all.ResendTimeout = 1200; all.DisconnectTimeout = 2000;
            all.ConnectTimeout = 2000; all.PingTimeout = 500; all.ReducedPingTimeout = 100; all.AllCostTimeout = 20;
            all.IsAcksLong = true; all.UsePlatformSpecificProtocols = 0; all.NetworkDropThreshold = 5;
            all.OverflowDropThreshold = 5; all.MaxConnectionAttempt = 10; all.AckDelay = 33; all.SendDelay = 10;
            all.MinUpdateTimeout = 10; all.MaxCombinedReliableMessageSize = 100; all.MaxCombinedReliableMessageCount = 10;
            all.MaxSentMessageQueueSize = 1024; all.InitialBandwidth = 0; all.BandwidthPeakFactor = 2f;
            all.WebSocketReceiveBufferMaxSize = 0; all.UdpSocketReceiveBufferMaxSize = 0;
            HostTopologyInternal topology = new HostTopologyInternal(all, 2);
            topology.ReceivedPoolSize = 16; topology.SentMessagePoolSize = 16; topology.MessagePoolSizeGrowthFactor = 0.75f;
            if (topology.AddSpecialConnectionConfig(all) != 1)
                return "special config";
            topology.Dispose();
            all.Dispose();
            new ConnectionSimulatorConfig(1, 2, 3, 4, 5f).Dispose();
            return "";
        }

        static int AddHostOnFreePort(HostTopologyInternal topology, out int port)
        {
            int first = 20000 + new Random().Next(30000);
            for (port = first; port < first + 200; ++port)
            {
                int host = NetworkTransport.AddHost(topology, port, "127.0.0.1");
                if (host >= 0)
                    return host;
            }
            return -1;
        }

        // Two hosts on loopback of one topology with a reliable channel.
        static string TwoHosts(out int a, out int portA, out int b, out int portB)
        {
            ConnectionConfigInternal config = new ConnectionConfigInternal();
            config.AddChannel(3);
            HostTopologyInternal topology = new HostTopologyInternal(config, 2);
            a = AddHostOnFreePort(topology, out portA);
            b = AddHostOnFreePort(topology, out portB);
            return a < 0 || b < 0 ? "hosts " + a + " " + b : "";
        }

        static int Wait(int hostId, int type, byte[] buffer, out int connection, out int size)
        {
            byte error;
            int channel;
            for (int round = 0; round < 400; ++round)
            {
                int received = NetworkTransport.ReceiveFromHost(hostId, out connection, out channel, buffer, buffer.Length, out size, out error);
                if (received == type)
                    return error;
                if (received != 3)
                    return 100 + received;
                Thread.Sleep(5);
            }
            connection = 0;
            size = 0;
            return 200;
        }

        static bool WaitUntilStopped()
        {
            for (int round = 0; round < 400 && NetworkTransport.IsBroadcastDiscoveryRunning(); ++round)
                Thread.Sleep(5);
            return !NetworkTransport.IsBroadcastDiscoveryRunning();
        }

        // Over a started transport whose announcements go to loopback: one
        // host announces itself to another, sends one message to a connection
        // as a multicast, and registers with a relay; one WebSocket host opens.
        public static string DiscoveryMulticastAndRelay()
        {
            if (!NetworkTransport.IsStarted)
                return "not started";
            int a, portA, b, portB;
            string hosts = TwoHosts(out a, out portA, out b, out portB);
            if (hosts != "")
                return hosts;
            byte error;
            if (!NetworkTransport.SetBroadcastCredentials(b, 11, 2, 3, out error) || error != 0)
                return "credentials " + error;
            if (NetworkTransport.SetBroadcastCredentials(77, 11, 2, 3, out error) || error != 1)
                return "credentials of no host " + error;
            byte[] data = { 7, 8, 9, 10 };
            if (!NetworkTransport.StartBroadcastDiscovery(a, portB, 11, 2, 3, data, 3, 10, out error) || error != 0)
                return "start " + error;
            if (!NetworkTransport.IsBroadcastDiscoveryRunning())
                return "not running";
            byte[] buffer = new byte[16];
            int connection, size, code, port, received;
            if ((code = Wait(b, 4, buffer, out connection, out size)) != 0)
                return "announcement " + code;
            string sender = NetworkTransport.GetBroadcastConnectionInfo(b, out port, out error);
            if (sender != "127.0.0.1" || port != portA || error != 0)
                return "sender " + sender + ":" + port + " " + error;
            if (NetworkTransport.GetBroadcastConnectionMessage(b, new byte[2], 2, out received, out error) || received != 3 || error != 7)
                return "short message " + received + " " + error;
            if (!NetworkTransport.GetBroadcastConnectionMessage(b, buffer, buffer.Length, out received, out error) || received != 3 || buffer[2] != 9)
                return "message " + received + " " + error;
            NetworkTransport.StopBroadcastDiscovery();
            if (!WaitUntilStopped())
                return "still running";
            if (!NetworkTransport.StartBroadcastDiscovery(a, portB, 11, 2, 3, null, 0, 10, out error))
                return "start without data " + error;
            NetworkTransport.StopBroadcastDiscovery();
            if (!WaitUntilStopped())
                return "still running without data";

            int outgoing = NetworkTransport.Connect(a, "127.0.0.1", portB, 0, out error);
            int incoming;
            if ((code = Wait(b, 1, buffer, out incoming, out size)) != 0 || (code = Wait(a, 1, buffer, out outgoing, out size)) != 0)
                return "connect " + code;
            if (NetworkTransport.NotifyConnectionSendable(a, outgoing, out error) != 1 || error != 0)
                return "sendable " + error;
            if (NetworkTransport.NotifyConnectionSendable(a, 9, out error) != 0 || error == 0)
                return "sendable of no connection";
            if (NetworkTransport.FinishSendMulticast(a, out error) || error != 8)
                return "finish before start " + error;
            if (!NetworkTransport.StartSendMulticast(a, 0, data, 4, out error) || !NetworkTransport.SendMulticast(a, outgoing, out error)
                || !NetworkTransport.FinishSendMulticast(a, out error) || !NetworkTransport.SendQueuedMessages(a, outgoing, out error))
                return "multicast " + error;
            if ((code = Wait(b, 0, buffer, out incoming, out size)) != 0 || size != 4 || buffer[3] != 10)
                return "multicast message " + code + " " + size;

            NetworkTransport.ConnectAsNetworkHost(a, "no such address", 9, 1, 2, 3, out error);
            if (error != 8)
                return "relay host " + error;
            NetworkTransport.DisconnectNetworkHost(77, out error);
            if (error != 1)
                return "relay disconnect " + error;
            int peer = NetworkTransport.ConnectToNetworkPeer(a, "127.0.0.1", portB, 0, 1, 5, 6, 7, 1000, 1f, out error);
            if (peer <= 0 || error != 0)
                return "relay peer " + peer + " " + error;
            NetworkTransport.Disconnect(a, peer, out error);
            if (NetworkTransport.GetIncomingPacketDropCountForAllHosts() != 0)
                return "drops";

            HostTopologyInternal topology = new HostTopologyInternal(new ConnectionConfigInternal(), 2);
            int first = 20000 + new Random().Next(30000), ws = -1;
            for (port = first; port < first + 200 && ws < 0; ++port)
                ws = NetworkTransport.AddWebsocketHost(topology, port, port % 2 == 0 ? "127.0.0.1" : null);
            if (ws != 65534 || NetworkTransport.AddWebsocketHost(topology, port + 1, null) != -1)
                return "websocket hosts " + ws;
            if (!NetworkTransport.RemoveHost(ws))
                return "websocket removed";
            return "";
        }

        // The started transport's WebSocket host has a peer connecting: its
        // connection is taken and a message sent to it.
        public static string WebSocketSend()
        {
            byte[] buffer = new byte[16];
            int connection, size, code;
            if ((code = Wait(65534, 1, buffer, out connection, out size)) != 0)
                return "connect " + code;
            byte error;
            byte[] message = { 4, 5, 6 };
            if (!NetworkTransport.Send(65534, connection, 2, message, message.Length, out error) || error != 0)
                return "send " + error;
            return "";
        }

        // Two hosts of one started transport connect, and a message goes
        // across; a too small buffer keeps it for the next call.
        public static string Loopback()
        {
            GlobalConfigInternal global = new GlobalConfigInternal();
            global.MaxPacketSize = 1500;
            NetworkTransport.Init(global);
            if (!NetworkTransport.IsStarted || NetworkTransport.GetMaxPacketSize() != 1500)
                return "not started with the config";
            int a, portA, b, portB;
            string hosts = TwoHosts(out a, out portA, out b, out portB);
            if (hosts != "")
                return hosts;
            byte error;
            int outgoing = NetworkTransport.Connect(a, "127.0.0.1", portB, 0, out error);
            if (outgoing == 0 || error != 0)
                return "connect " + error;
            byte[] buffer = new byte[64];
            int incoming, size, code;
            if ((code = Wait(b, 1, buffer, out incoming, out size)) != 0)
                return "accept " + code;
            if ((code = Wait(a, 1, buffer, out outgoing, out size)) != 0)
                return "connected " + code;
            byte[] message = { 1, 2, 3, 4, 5 };
            if (!NetworkTransport.Send(a, outgoing, 0, message, message.Length, out error))
                return "send " + error;
            if ((code = Wait(b, 0, new byte[2], out incoming, out size)) != 7 || size != 5)
                return "small buffer " + code + " " + size;
            if ((code = Wait(b, 0, buffer, out incoming, out size)) != 0 || size != 5 || buffer[4] != 5)
                return "message " + code + " " + size;
            int port;
            ulong network;
            ushort node;
            string address = NetworkTransport.GetConnectionInfo(b, incoming, out port, out network, out node, out error);
            if (address != "127.0.0.1" || port != portA || error != 0)
                return "info " + address + ":" + port;
            NetworkTransport.NotifyConnectionSendable(a, outgoing, out error);
            int[] stats = {
                NetworkTransport.GetCurrentRTT(b, incoming, out error), NetworkTransport.GetIncomingPacketLossCount(b, incoming, out error),
                NetworkTransport.GetIncomingPacketCount(b, incoming, out error), NetworkTransport.GetOutgoingPacketNetworkLossPercent(b, incoming, out error),
                NetworkTransport.GetOutgoingPacketOverflowLossPercent(b, incoming, out error), NetworkTransport.GetAckBufferCount(b, incoming, out error),
                NetworkTransport.GetIncomingMessageQueueSize(b, out error), NetworkTransport.GetOutgoingMessageQueueSize(b, out error),
            };
            if (NetworkTransport.GetMaxAllowedBandwidth(b, incoming, out error) != 150000 || error != 0 || stats[2] <= 0)
                return "statistics " + error;
            NetworkTransport.SetPacketStat(0, 1, 2, 3);
            if (NetworkTransport.GetIncomingPacketCountForAllHosts() <= 0)
                return "datagram count";
            if (NetworkTransport.ConnectWithSimulator(a, "127.0.0.1", portB, 0, out error, new ConnectionSimulatorConfig(0, 0, 0, 0, 0f)) != 0)
                return "simulator";
            if (NetworkTransport.ConnectEndPoint(a, new byte[4], 4, 0, out error) != 0 || error != 8)
                return "end point " + error;
            int delay = NetworkTransport.GetRemoteDelayTimeMS(b, incoming, NetworkTransport.GetNetworkTimestamp() + 1000, out error);
            if (delay != 0 || (error != 0 && error != 8))
                return "remote delay " + delay + " " + error;
            if (NetworkTransport.ReceiveRelayEventFromHost(b, out error) != 3 || error != 0)
                return "relay event " + error;
            NetworkTransport.Shutdown();
            return NetworkTransport.IsStarted ? "still started" : "";
        }
    }
}
