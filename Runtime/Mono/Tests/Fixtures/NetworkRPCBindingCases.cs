// Remote procedure calls of scripts: a probe whose RPC methods record what
// arrives, and cases that call them through a network view.
using SorviEngine;

namespace GameCode
{
    public class RpcProbe : MonoBehaviour
    {
        [RPC]
        void Count(int value, string text, Vector3 where) { Calls.Record("Count " + value + " " + text + " " + where.y); }
        [RPC]
        void WithInfo(int value, NetworkMessageInfo info) { Calls.Record("WithInfo " + value + " " + info.sender); }
        [RPC]
        void Ints(int[] values) { Calls.Record("Ints " + values.Length + " " + values[values.Length - 1]); }
        void Plain(int value) { Calls.Record("Plain " + value); }
        void OnNetworkInstantiate(NetworkMessageInfo info)
        {
            Calls.Record("Instantiated " + info.sender + " " + info.networkView + " " + GetComponent<NetworkView>().viewID);
        }
    }

    // Packs one int; records what it read.
    public class StateProbe : MonoBehaviour
    {
        void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
        {
            int value = 41;
            string text = "state";
            stream.Serialize(ref value);
            stream.Serialize(ref text);
            if (stream.isReading)
                Calls.Record("State " + value + " " + text + " " + info.networkView);
        }
    }

    public static class NetworkRPCBindingCases
    {
        public static string CallAll(NetworkView view)
        {
            view.RPC("Count", RPCMode.All, 7, "seven", new Vector3(1, 2, 3));
            view.RPC("WithInfo", RPCMode.All, 3);
            view.RPC("Ints", RPCMode.All, new int[] { 4, 5, 6 });
            return "";
        }

        public static string WithoutAttribute(NetworkView view)
        {
            view.RPC("Plain", RPCMode.All, 1);
            return "log:RPC call failed because the function 'Plain' in 'RpcProbe' does not have the RPC attribute. "
                + "You need to add the RPC attribute in front of the function declaration";
        }

        public static string InfoSupplied(NetworkView view)
        {
            view.RPC("WithInfo", RPCMode.All, 3, new NetworkMessageInfo());
            return "log:Sending RPC failed because 'WithInfo' parameter 1 (SorviEngine.NetworkMessageInfo) is not supported.";
        }

        // The message names the declared type and the supplied one.
        public static string MismatchNamesBothTypes(NetworkView view)
        {
            view.RPC("Count", RPCMode.All, "seven", "seven", new Vector3(1, 2, 3));
            return "log:Sending RPC failed because 'Count' parameter 0 didn't match the RPC declaration. Expected "
                + "'System.Int32' but got 'System.String'";
        }

        public static string ViewIdText(NetworkView view)
        {
            string text = view.viewID.ToString();
            return text == "SceneID: 1 Level Prefix: 0" ? "" : text;
        }
    }
}
