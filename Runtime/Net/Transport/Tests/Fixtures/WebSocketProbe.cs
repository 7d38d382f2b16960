// The script of the WebSocket player run: the process-wide transport's
// WebSocket host connects to the test's server (its port in
// SORVI_PROBE_WEBSOCKET_PORT) and sends it a message; the server's answers
// are taken with a buffer too small for the first of them, which is skipped
// until the next frame, and the player quits at the one that fits.
using System;
using System.Text;
using SorviEngine;
using SorviEngine.Networking;

public class WebSocketProbe : MonoBehaviour
{
    const int DataEvent = 0, ConnectEvent = 1, NothingEvent = 3, WebSocketHost = 65534, MessageTooLong = 7;
    int m_Connection;
    int m_TooLong;
    DateTime m_GiveUp = DateTime.UtcNow.AddSeconds(30);
    byte[] m_Buffer = new byte[16];

    void Start()
    {
        NetworkTransport.Init(new GlobalConfigInternal());
        ConnectionConfigInternal config = new ConnectionConfigInternal();
        config.AddChannel(0);
        HostTopologyInternal topology = new HostTopologyInternal(config, 2);
        int first = 20000 + new System.Random().Next(30000), host = -1;
        for (int port = first; port < first + 200 && host < 0; ++port)
            host = NetworkTransport.AddWebsocketHost(topology, port, "127.0.0.1");
        int serverPort = int.Parse(Environment.GetEnvironmentVariable("SORVI_PROBE_WEBSOCKET_PORT"));
        byte error;
        m_Connection = NetworkTransport.Connect(WebSocketHost, "127.0.0.1", serverPort, 0, out error);
        Debug.Log("WebSocketProbe: host " + host + " connect " + m_Connection + " error " + error);
    }

    void Update()
    {
        int host, connection, channel, size, type;
        byte error;
        while ((type = NetworkTransport.Receive(out host, out connection, out channel, m_Buffer, m_Buffer.Length, out size, out error)) != NothingEvent)
        {
            if (type == ConnectEvent)
            {
                byte[] text = Encoding.ASCII.GetBytes("hello over a web socket");
                bool sent = NetworkTransport.Send(WebSocketHost, m_Connection, 0, text, text.Length, out error);
                Debug.Log("WebSocketProbe: connected, sent " + sent + " error " + error);
            }
            else if (type == DataEvent && error == MessageTooLong)
            {
                if (++m_TooLong <= 3)
                    Debug.Log("WebSocketProbe: too long " + size + " (" + m_TooLong + ")");
                break;
            }
            else if (type == DataEvent)
            {
                Debug.Log("WebSocketProbe: received \"" + Encoding.ASCII.GetString(m_Buffer, 0, size) + "\" after " + m_TooLong + " too long");
                NetworkTransport.Shutdown();
                Application.Quit();
                return;
            }
        }
        if (DateTime.UtcNow > m_GiveUp)
        {
            Debug.Log("WebSocketProbe: nothing arrived");
            Application.Quit();
        }
    }
}
