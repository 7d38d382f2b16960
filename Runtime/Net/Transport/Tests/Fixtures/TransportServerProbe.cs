// The script of the transport player run as a server: a WebSocket host on
// the port in SORVI_PROBE_WEBSOCKET_PORT and a UDP host on the port in
// SORVI_PROBE_UDP_PORT. Every message is answered on its connection (with
// 4000 bytes over the web socket, 100 over UDP); a UDP message "quit" ends
// the run, which says how many messages each host had.
using System;
using System.Text;
using SorviEngine;
using SorviEngine.Networking;

public class TransportServerProbe : MonoBehaviour
{
    const int DataEvent = 0, ConnectEvent = 1, DisconnectEvent = 2, NothingEvent = 3, WebSocketHost = 65534;
    int m_Udp = -1, m_WebSocketMessages, m_UdpMessages;
    DateTime m_GiveUp = DateTime.UtcNow.AddSeconds(60);
    byte[] m_Buffer = new byte[70000];
    byte[] m_Answer = new byte[4000];

    void Start()
    {
        NetworkTransport.Init(new GlobalConfigInternal());
        ConnectionConfigInternal config = new ConnectionConfigInternal();
        config.AddChannel(0);
        HostTopologyInternal topology = new HostTopologyInternal(config, 4);
        int webSocket = NetworkTransport.AddWebsocketHost(topology, int.Parse(Environment.GetEnvironmentVariable("SORVI_PROBE_WEBSOCKET_PORT")), "127.0.0.1");
        m_Udp = NetworkTransport.AddHost(topology, int.Parse(Environment.GetEnvironmentVariable("SORVI_PROBE_UDP_PORT")), "127.0.0.1");
        Debug.Log("TransportServerProbe: hosts " + webSocket + " " + m_Udp);
    }

    void Update()
    {
        int host, connection, channel, size, type;
        byte error;
        while ((type = NetworkTransport.Receive(out host, out connection, out channel, m_Buffer, m_Buffer.Length, out size, out error)) != NothingEvent)
        {
            if (type == DisconnectEvent)
                Debug.Log("TransportServerProbe: host " + host + " connection " + connection + " disconnected, reason " + error);
            if (type != DataEvent)
                continue;
            if (host == m_Udp && Encoding.ASCII.GetString(m_Buffer, 0, size) == "quit")
            {
                Debug.Log("TransportServerProbe: quitting; messages " + m_WebSocketMessages + " over the web socket, " + m_UdpMessages + " over UDP");
                NetworkTransport.Shutdown();
                Application.Quit();
                return;
            }
            if (host == WebSocketHost)
                ++m_WebSocketMessages;
            else
                ++m_UdpMessages;
            NetworkTransport.Send(host, connection, 0, m_Answer, host == WebSocketHost ? m_Answer.Length : 100, out error);
        }
        if (DateTime.UtcNow > m_GiveUp)
        {
            Debug.Log("TransportServerProbe: no quit");
            Application.Quit();
        }
    }
}
