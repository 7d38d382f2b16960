// The script of the transport player run against the test's own peer: one
// host of the process-wide transport connects to the port in
// SORVI_TRANSPORT_PEER_PORT and says what arrives, until the connection
// closes; then the player quits.
using System;
using System.Text;
using SorviEngine;
using SorviEngine.Networking;

public class TransportPeerProbe : MonoBehaviour
{
    const int DataEvent = 0, ConnectEvent = 1, DisconnectEvent = 2, NothingEvent = 3;
    int m_Host = -1;
    DateTime m_GiveUp = DateTime.UtcNow.AddSeconds(30);
    byte[] m_Buffer = new byte[256];

    void Start()
    {
        NetworkTransport.Init(new GlobalConfigInternal());
        ConnectionConfigInternal config = new ConnectionConfigInternal();
        config.AddChannel(0);
        HostTopologyInternal topology = new HostTopologyInternal(config, 1);
        int first = 20000 + new System.Random().Next(30000);
        for (int port = first; port < first + 200 && m_Host < 0; ++port)
            m_Host = NetworkTransport.AddHost(topology, port, "127.0.0.1");
        byte error;
        int peerPort = int.Parse(Environment.GetEnvironmentVariable("SORVI_TRANSPORT_PEER_PORT"));
        int connection = NetworkTransport.Connect(m_Host, "127.0.0.1", peerPort, 0, out error);
        Debug.Log("TransportPeerProbe: connect " + connection + " error " + error);
    }

    void Update()
    {
        int connection, channel, size, type;
        byte error;
        while ((type = NetworkTransport.ReceiveFromHost(m_Host, out connection, out channel, m_Buffer, m_Buffer.Length, out size, out error)) != NothingEvent)
        {
            if (type == ConnectEvent)
                Debug.Log("TransportPeerProbe: connected");
            else if (type == DataEvent)
                Debug.Log("TransportPeerProbe: received \"" + Encoding.ASCII.GetString(m_Buffer, 0, size) + "\"");
            else if (type == DisconnectEvent)
            {
                Debug.Log("TransportPeerProbe: disconnected, reason " + error);
                NetworkTransport.Shutdown();
                Application.Quit();
                return;
            }
        }
        if (DateTime.UtcNow > m_GiveUp)
        {
            Debug.Log("TransportPeerProbe: no disconnection");
            Application.Quit();
        }
    }
}
