// The values the legacy network messages carry: why a connection failed
// (OnFailedToConnect, OnFailedToConnectToMasterServer) and how it ended
// (OnDisconnectedFromServer).
namespace SorviEngine
{
    public enum NetworkConnectionError
    {
        NoError = 0,
        ConnectionFailed = 15,
        AlreadyConnectedToServer = 16,
        TooManyConnectedPlayers = 18,
        RSAPublicKeyMismatch = 21,
        ConnectionBanned = 22,
        InvalidPassword = 23,
        NATTargetNotConnected = 69,
        NATTargetConnectionLost = 71,
        NATPunchthroughFailed = 73,
        CreateSocketOrThreadFailure = -2,
        IncorrectParameters = -3,
        EmptyConnectTarget = -4,
        InternalDirectConnectFailed = -5,
    }

    public enum NetworkDisconnection
    {
        Disconnected = 19,
        LostConnection = 20,
    }
}
