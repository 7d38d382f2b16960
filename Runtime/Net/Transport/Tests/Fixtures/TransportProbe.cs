// The script of the transport player run: two hosts of the process-wide
// transport on loopback, one connecting to the other and sending a message
// once connected; the receiver says what arrived, then the player quits.
// With SORVI_TRANSPORT_RECEIVER_PORT set the receiving host takes that port,
// and the run says how long the connect took.
using System;
using System.Text;
using SorviEngine;
using SorviEngine.Networking;

public class TransportProbe : MonoBehaviour
{
    const int DataEvent = 0, ConnectEvent = 1, NothingEvent = 3;
    int m_Sender = -1, m_Receiver = -1, m_Connection;
    DateTime m_GiveUp = DateTime.UtcNow.AddSeconds(30);
    DateTime m_ConnectStarted;
    byte[] m_Buffer = new byte[256];

    static int AddHostOnFreePort(HostTopologyInternal topology, out int port)
    {
        int first = 20000 + new System.Random().Next(30000);
        for (port = first; port < first + 200; ++port)
        {
            int host = NetworkTransport.AddHost(topology, port, "127.0.0.1");
            if (host >= 0)
                return host;
        }
        return -1;
    }

    void Start()
    {
        GlobalConfigInternal global = new GlobalConfigInternal();
        global.ThreadPoolSize = 2;
        NetworkTransport.Init(global);
        ConnectionConfigInternal config = new ConnectionConfigInternal();
        config.AddChannel(0);
        config.AddChannel(3);
        HostTopologyInternal topology = new HostTopologyInternal(config, 2);
        int senderPort, receiverPort;
        m_Sender = AddHostOnFreePort(topology, out senderPort);
        string wanted = Environment.GetEnvironmentVariable("SORVI_TRANSPORT_RECEIVER_PORT");
        if (string.IsNullOrEmpty(wanted))
            m_Receiver = AddHostOnFreePort(topology, out receiverPort);
        else
        {
            receiverPort = int.Parse(wanted);
            m_Receiver = NetworkTransport.AddHost(topology, receiverPort, "127.0.0.1");
        }
        m_ConnectStarted = DateTime.UtcNow;
        byte error;
        m_Connection = NetworkTransport.Connect(m_Sender, "127.0.0.1", receiverPort, 0, out error);
        Debug.Log("TransportProbe: hosts " + m_Sender + " " + m_Receiver + " connect " + m_Connection + " error " + error);
    }

    void Update()
    {
        int connection, channel, size;
        byte error;
        if (NetworkTransport.ReceiveFromHost(m_Sender, out connection, out channel, m_Buffer, m_Buffer.Length, out size, out error) == ConnectEvent)
        {
            byte[] text = Encoding.ASCII.GetBytes("hello over the transport");
            NetworkTransport.Send(m_Sender, m_Connection, 1, text, text.Length, out error);
            Debug.Log("TransportProbe: connected, sent " + text.Length + " bytes error " + error);
            Debug.Log("TransportProbe: the connect took " + (int)(DateTime.UtcNow - m_ConnectStarted).TotalMilliseconds + " ms");
        }
        int type;
        while ((type = NetworkTransport.ReceiveFromHost(m_Receiver, out connection, out channel, m_Buffer, m_Buffer.Length, out size, out error)) != NothingEvent)
        {
            if (type != DataEvent)
                continue;
            Debug.Log("TransportProbe: received \"" + Encoding.ASCII.GetString(m_Buffer, 0, size) + "\" on channel " + channel +
                      " datagrams " + (NetworkTransport.GetIncomingPacketCountForAllHosts() > 0) + " dropped " +
                      NetworkTransport.GetIncomingPacketDropCountForAllHosts());
            NetworkTransport.Shutdown();
            Application.Quit();
            return;
        }
        // A run that never sees the message ends by itself.
        if (DateTime.UtcNow > m_GiveUp)
        {
            Debug.Log("TransportProbe: nothing arrived");
            Application.Quit();
        }
    }
}
