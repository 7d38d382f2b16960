// The transport's channel kinds and the events Receive reports, by name.
namespace SorviEngine.Networking
{
    public enum QosType
    {
        Unreliable = 0,
        UnreliableFragmented = 1,
        UnreliableSequenced = 2,
        Reliable = 3,
        ReliableFragmented = 4,
        ReliableSequenced = 5,
        StateUpdate = 6,
        ReliableStateUpdate = 7,
        AllCostDelivery = 8,
        UnreliableFragmentedSequenced = 9,
        ReliableFragmentedSequenced = 10,
    }

    public enum NetworkEventType
    {
        DataEvent = 0,
        ConnectEvent = 1,
        DisconnectEvent = 2,
        Nothing = 3,
        BroadcastEvent = 4,
    }

    public sealed partial class ConnectionConfigInternal
    {
        // Adds a channel of the kind; its number is returned.
        public byte AddChannel(QosType value) { return AddChannel((int)value); }
    }
}
