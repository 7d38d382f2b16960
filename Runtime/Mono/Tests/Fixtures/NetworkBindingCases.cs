// Case tables of the connection side of the legacy networking. The native
// side puts a network manager in its slot with a master server client that
// has fetched two hosts from a master server on 127.0.0.1, and hands the
// cases a network view and a writing BitStream.
using System;
using System.Reflection;
using SorviEngine;

namespace GameCode
{
    public static class NetworkBindingCases
    {
        public static string ABoolGoesInAsZeroOrOne(NetworkView view, BitStream stream)
        {
            object[] value = {5};
            typeof(BitStream).GetMethod("Serializeb", BindingFlags.Instance | BindingFlags.NonPublic).Invoke(stream, value);
            return Check.All(Check.Equal(1, value[0], "stored back"), Check.Equal(true, stream.isWriting, "writing"),
                             Check.Equal(false, stream.isReading, "reading"));
        }
        public static string AStreamWithoutNativeSideRaisesCheckPtr()
        {
            BitStream stream = new BitStream();
            int value = 3;
            return Check.All(Check.Raises(() => stream.Serialize(ref value), "NullReferenceException", "CHECK_PTR"),
                             Check.Raises(() => { bool r = stream.isReading; }, "NullReferenceException", "CHECK_PTR"));
        }
        public static string PingsAndPlayersOfADisconnectedPeer()
        {
            NetworkPlayer nobody = new NetworkPlayer();
            return Check.All(Check.Equal(Network.GetAveragePing(nobody), Network.GetLastPing(nobody), "ping"),
                             Check.Equal(0, Network.connections.Length, "connections"),
                             Check.Equal(NetworkPeerType.Disconnected, Network.peerType, "peer"),
                             Check.Equal(false, Network.isServer || Network.isClient, "server or client"));
        }
        public static string SettingsReadBackAsStored()
        {
            Network.proxyPort = 70000;
            Network.natFacilitatorIP = "localhost";
            Network.natFacilitatorPort = 50123;
            Network.sendRate = 20;
            Network.proxyPassword = "secret";
            Network.minimumAllocatableViewIDs = 42;
            MasterServer.updateRate = 30;
            return Check.All(Check.Equal(4464, Network.proxyPort, "proxy port"),
                             Check.Equal("127.0.0.1", Network.natFacilitatorIP, "facilitator"),
                             Check.Equal(50123, Network.natFacilitatorPort, "facilitator port"),
                             Check.Equal(20f, Network.sendRate, "send rate"),
                             Check.Equal("secret", Network.proxyPassword, "proxy password"),
                             Check.Equal(42, Network.minimumAllocatableViewIDs, "view ids"),
                             Check.Equal(30, MasterServer.updateRate, "update rate"),
                             Check.Equal("127.0.0.1", MasterServer.ipAddress, "master"));
        }
        public static string AGroupAbove31IsRefused(NetworkView view)
        {
            view.group = 40;
            return view.group == 0 ? "log:Groups must be between 0 and 31." : "group " + view.group;
        }
        public static string AnAllocatedIdReadsAsItsNumber()
        {
            NetworkViewID id = new NetworkViewID();
            typeof(NetworkViewID).GetField("b", BindingFlags.Instance | BindingFlags.NonPublic).SetValueDirect(
                __makeref(id), 5u);
            return Check.All(Check.Equal("AllocatedID: 5", id.ToString(), "text"),
                             Check.Equal(true, NetworkViewID.unassigned == new NetworkViewID(), "unassigned"),
                             Check.Equal(true, NetworkMessageInfo_NullView() == null, "null view"));
        }
        static NetworkView NetworkMessageInfo_NullView()
        {
            return (NetworkView)typeof(NetworkMessageInfo).GetMethod("NullNetworkView", BindingFlags.Static | BindingFlags.NonPublic)
                .Invoke(null, null);
        }
        public static string PolledHostsCarryTheirTenFields()
        {
            HostData[] hosts = MasterServer.PollHostList();
            if (hosts.Length != 2)
                return "hosts " + hosts.Length;
            HostData good = hosts[0];
            return Check.All(Check.Equal(true, good.useNat, "nat"), Check.Equal("race", good.gameType, "type"),
                             Check.Equal("Good", good.gameName, "name"), Check.Equal(2, good.connectedPlayers, "players"),
                             Check.Equal(8, good.playerLimit, "limit"),
                             Check.Equal("10.0.0.1 10.0.0.2", string.Join(" ", good.ip), "addresses"),
                             Check.Equal(25000, good.port, "port"), Check.Equal(false, good.passwordProtected, "password"),
                             Check.Equal("hi", good.comment, "comment"), Check.Equal("111", good.guid, "guid"),
                             Check.Equal("Second 222 1", hosts[1].gameName + " " + hosts[1].guid + " " + hosts[1].ip.Length,
                                         "second"));
        }
    }
}
