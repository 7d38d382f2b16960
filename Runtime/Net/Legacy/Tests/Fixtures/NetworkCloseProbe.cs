// The script of the closed-connection run, in a server player and a client
// player ("-closer-role server|client", "-closer-port <port>" on
// 127.0.0.1), started together: the client tries again while the server is
// not listening yet. The server closes its first player's connection as
// soon as it joins; each side says what its callbacks saw and quits a little
// later (a client after 20 failed tries, a server no client reached after
// 18000 frames).
using SorviEngine;

public class ConnectionCloser : MonoBehaviour
{
    const int kQuietFrames = 120;
    const int kTries = 20;
    int m_QuitAtFrame = 18000;
    int m_Port;
    int m_Tries;

    static string Argument(string name)
    {
        string[] arguments = System.Environment.GetCommandLineArgs();
        for (int i = 0; i + 1 < arguments.Length; ++i)
            if (arguments[i] == name)
                return arguments[i + 1];
        return "";
    }

    void Start()
    {
        m_Port = int.Parse(Argument("-closer-port"));
        if (Argument("-closer-role") == "server")
            Debug.Log("Closer: server listening " + Network.InitializeServer(4, m_Port, false));
        else
            Connect();
    }

    void Connect()
    {
        ++m_Tries;
        Network.Connect("127.0.0.1", m_Port);
    }

    void OnPlayerConnected(NetworkPlayer player)
    {
        Debug.Log("Closer: player " + player + " connected, connections " + Network.connections.Length);
        Network.CloseConnection(player, true);
        Debug.Log("Closer: closed player " + player + ", connections " + Network.connections.Length);
        m_QuitAtFrame = Time.frameCount + kQuietFrames;
    }

    void OnPlayerDisconnected(NetworkPlayer player)
    {
        Debug.Log("Closer: player " + player + " disconnected, connections " + Network.connections.Length);
    }

    void OnConnectedToServer()
    {
        Debug.Log("Closer: connected as player " + Network.player);
        m_QuitAtFrame = Time.frameCount + 5 * kQuietFrames;
    }

    void OnDisconnectedFromServer(NetworkDisconnection info)
    {
        Debug.Log("Closer: disconnected from the server: " + info + ", connections " + Network.connections.Length +
                  ", client " + Network.isClient);
        m_QuitAtFrame = Time.frameCount + kQuietFrames;
    }

    void OnFailedToConnect(NetworkConnectionError error)
    {
        if (m_Tries < kTries)
        {
            Connect();
            return;
        }
        Debug.Log("Closer: failed to connect: " + error);
        Application.Quit();
    }

    void Update()
    {
        if (Time.frameCount >= m_QuitAtFrame)
            Application.Quit();
    }
}
