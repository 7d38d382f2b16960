// The scripts of the network player run. ShipClient connects to the server
// named by "-ship-server-port <port>" on 127.0.0.1; Ship sits on the network
// prefab a server instantiates and says where its copy arrived, then quits.
using SorviEngine;

public class ShipClient : MonoBehaviour
{
    int m_Frames;

    void Start()
    {
        string[] arguments = System.Environment.GetCommandLineArgs();
        int port = 0;
        for (int i = 0; i + 1 < arguments.Length; ++i)
            if (arguments[i] == "-ship-server-port")
                port = int.Parse(arguments[i + 1]);
        Debug.Log("ShipClient: connect " + Network.Connect("127.0.0.1", port));
    }

    void OnConnectedToServer()
    {
        Debug.Log("ShipClient: connected as player " + Network.player);
    }

    void Update()
    {
        // A run that never sees the ship ends by itself.
        if (++m_Frames == 3000)
            Application.Quit();
    }
}

public class Ship : MonoBehaviour
{
    void OnNetworkInstantiate(NetworkMessageInfo info)
    {
        NetworkView view = GetComponent<NetworkView>();
        Transform turret = transform.childCount == 1 ? transform.GetChild(0) : null;
        string turretView = turret != null ? turret.GetComponent<NetworkView>().viewID.ToString() : "missing";
        Debug.Log("Ship: " + gameObject.name + " from player " + info.sender + " view " + view.viewID + " at " +
                  transform.position + " turret " + turretView);
        Application.Quit();
    }
}
