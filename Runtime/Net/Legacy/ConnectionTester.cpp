/*
 * A connection test runs as a small state machine on a peer separate from the game's. Test picks
 * the kind of test and begins connecting, Update has to be polled to pump the tester's packets,
 * and Finish stores the result and returns to idle. A public test can also end from outside,
 * through ReportPublicSuccess. The manager creates the tester on first use and keeps the last
 * status, so that a finished test is not repeated unless forced.
 */
#include "Runtime/Net/Legacy/ConnectionTester.h"

#include <arpa/inet.h>

#include "Runtime/Net/Legacy/NetworkManager.h"
#include "Runtime/Net/Legacy/Sockets.h"

// Expands to a use of m_Manager, so it works only inside the tester's own members.
#define NET_LOG(kind, ...) NetworkLogAtLevel(m_Manager.GetDebugLevel(), kind, &m_Manager, __VA_ARGS__)

namespace
{
constexpr int64_t kTestTimeout = 60;
// NAT type byte -> status: none, full cone, address restricted, port
// restricted, symmetric.
constexpr int kNatTypeStatus[] = {2, 7, 8, 5, 6};
} // namespace

ConnectionTester::ConnectionTester(NetworkManager& manager, const SystemAddress& address)
    : m_Manager(manager), m_Address(address)
{
    m_Peer = RakNetworkFactory::GetRakPeerInterface();
    m_Peer->AttachPlugin(&m_NatTypeDetection);
}

ConnectionTester::~ConnectionTester()
{
    // The plugin is a member of this object, so the peer must let go of it before either is
    // destroyed.
    m_Peer->DetachPlugin(&m_NatTypeDetection);
    RakNetworkFactory::DestroyRakPeerInterface(m_Peer);
}

void ConnectionTester::SetAddress(const SystemAddress& address)
{
    m_Address = address;
    // Clearing a -2 here also lifts the waiting time that Test imposes after a failure, so the new
    // address can be tried at once.
    m_Status = -1;
    m_State = kIdle;
    m_Peer->Shutdown(200);
}

// True means connected or connecting, not that the tester can be reached yet. Callers therefore
// ask IsConnected again before they start the test themselves.
bool ConnectionTester::ConnectToTester(const char* refusal)
{
    if (m_Peer->IsConnected(m_Address))
        return true;
    NET_LOG(kNetworkLogInfo, "Connecting to connection tester at %s", m_Address.ToString().c_str());
    if (m_Peer->Connect(m_Address.ToString(false).c_str(), m_Address.port, nullptr, 0))
        return true;
    NET_LOG(kNetworkLogError, "%s", refusal);
    return false;
}

int ConnectionTester::Test(bool natForced)
{
    // After a stored failure, new tests are held back until more than kTestTimeout has passed
    // since the start time. With a start at 1000, a call at 1060 still returns -2 and one at 1061
    // goes on.
    if (m_Status == -2)
    {
        if (m_Manager.CalendarNow() - m_StartTime <= kTestTimeout)
            return -2;
        m_StartTime = m_Manager.CalendarNow();
        m_Status = -1;
    }
    // A test is already under way; a second call must not restart its clock or change its kind.
    if (m_State != kIdle)
        return -1;
    if (!m_Peer->IsActive())
    {
        SocketDescriptor any;
        if (!m_Peer->Startup(2, 1, &any, 1))
        {
            NET_LOG(kNetworkLogError, "Failed to initialize network connection before NAT test.");
            return -2;
        }
    }
    m_StartTime = m_Manager.CalendarNow();
    if (!NetworkManager::HavePublicAddress() || natForced)
    {
        if (!ConnectToTester("Failed to connect to connection tester during NAT test."))
            return -2;
        // The state is set before StartTest, which chooses its request by it and does nothing when
        // idle. With a connection already open the test starts here; otherwise Update starts it
        // when the acceptance arrives.
        m_State = kNatTest;
        if (m_Peer->IsConnected(m_Address))
            StartTest();
    }
    else
    {
        NET_LOG(kNetworkLogInfo, "Starting public address connection test.");
        // The public test needs the game peer to be listening, so without a running server it ends
        // at once with status 4.
        if (!m_Manager.IsServer())
        {
            Finish(4);
            return 4;
        }
        if (!ConnectToTester("Failed to connect the connection tester."))
            return -2;
        m_State = kPublicTest;
        if (m_Peer->IsConnected(m_Address))
            StartTest();
    }
    // Wipes the result of an earlier test, so GetStatus reports -1 until Finish stores a new one.
    m_Status = -1;
    return -1;
}

void ConnectionTester::StartTest()
{
    if (m_State == kNatTest)
    {
        NET_LOG(kNetworkLogInfo, "Starting NAT connection test.");
        m_NatTypeDetection.DetectNATType(m_Address);
    }
    else if (m_State == kPublicTest)
    {
        const int port = m_Manager.GetLocalPort();
        BitStream request;
        // The request is one id byte followed by the game port as 32 bits. The answer is either a
        // connection to that port, reported through ReportPublicSuccess as status 2, or a message
        // 254, which Update turns into status 3.
        request.Write(static_cast<uint8_t>(253));
        request.Write(static_cast<int32_t>(port));
        m_Peer->Send(&request, HIGH_PRIORITY, RELIABLE, 0, m_Address, false);
        NET_LOG(kNetworkLogInfo, "Connection Tester requesting test on external IP and port %d", port);
    }
}

void ConnectionTester::Finish(int status)
{
    m_Status = status;
    m_State = kIdle;
    m_Peer->Shutdown(200, 0, LOW_PRIORITY);
}

void ConnectionTester::ReportPublicSuccess()
{
    Finish(2);
}

int ConnectionTester::Update()
{
    if (m_State != kIdle && m_Manager.CalendarNow() - m_StartTime > kTestTimeout)
    {
        NET_LOG(kNetworkLogPlain, "Timeout during connection test");
        m_State = kIdle;
        return -2;
    }
    if (!m_Peer->IsActive() || m_State == kIdle)
        return m_Status;
    while (Packet* packet = m_Peer->Receive())
    {
        // An empty packet counts as id 0, so its data is not touched.
        const uint8_t id = packet->length > 0 ? packet->data[0] : 0;
        const std::string from = m_Address.ToString();
        int end = 0; // the final status, 0 to go on
        switch (id)
        {
        case ID_CONNECTION_REQUEST_ACCEPTED:
            StartTest();
            break;
        case ID_CONNECTION_ATTEMPT_FAILED:
            NET_LOG(kNetworkLogInfo, "Failed to connect to connection tester at %s", from.c_str());
            end = -2;
            break;
        case ID_ALREADY_CONNECTED:
            NET_LOG(kNetworkLogInfo, "Already connected to connection tester, attempting to trigger new test.");
            StartTest();
            break;
        case ID_NO_FREE_INCOMING_CONNECTIONS:
            NET_LOG(kNetworkLogNetError, "The connection tester is not accepting new connections, test finished.");
            end = -2;
            break;
        case ID_DISCONNECTION_NOTIFICATION:
            NET_LOG(kNetworkLogInfo, "Disconnected from connection tester.");
            end = -2;
            break;
        case ID_CONNECTION_LOST:
            NET_LOG(kNetworkLogNetError, "Lost connection to connection tester.");
            end = -2;
            break;
        case ID_CONNECTION_BANNED:
            NET_LOG(kNetworkLogInfo, "The connection tester has banned this connection.");
            end = -2;
            break;
        case ID_NAT_TYPE_DETECTION_RESULT:
        {
            // A result without its type byte becomes 0xFF, which lies outside the five-entry table
            // and so ends the test as invalid with -2.
            const uint8_t type = packet->length > 1 ? packet->data[1] : 0xFF;
            if (type < sizeof(kNatTypeStatus) / sizeof(kNatTypeStatus[0]))
                end = kNatTypeStatus[type];
            else
            {
                NET_LOG(kNetworkLogNetError, "Connection Tester returned invalid NAT type.");
                end = -2;
            }
            break;
        }
        case 254:
            end = 3;
            break;
        default:
            NET_LOG(kNetworkLogInfo, "Received invalid message type %d from connection tester at %s", id, from.c_str());
            break;
        }
        // The packet goes back to the peer before Finish shuts that peer down, and the break keeps
        // the loop from receiving on it afterwards.
        m_Peer->DeallocatePacket(packet);
        if (end != 0)
        {
            Finish(end);
            break;
        }
    }
    return m_Status;
}

// ---- in the manager

int NetworkManager::TestConnection(bool forceNAT, bool forceTest)
{
    // Any status other than -1 is final and is handed back until a test is forced or the address
    // changes.
    if (m_TesterStatus != -1 && !forceTest)
        return m_TesterStatus;
    if (!m_Tester)
    {
        ResolveService(m_TesterAddress, GetNetworkServiceHosts().connectionTester,
                       "Cannot resolve connection tester address, you must be connected to the internet before "
                       "performing this or set the address to something accessible to you.");
        m_Tester = std::make_unique<ConnectionTester>(*this, m_TesterAddress);
    }
    m_TesterStatus = m_Tester->Test(forceNAT);
    return m_TesterStatus;
}

void NetworkManager::SetConnectionTesterAddress(const String& address, int port)
{
    if (!m_TesterAddress.SetBinaryAddress(address.CStr()))
        m_TesterAddress.binaryAddress = 0;
    m_TesterAddress.port = static_cast<uint16_t>(port);
    if (!m_Tester)
        m_Tester = std::make_unique<ConnectionTester>(*this, m_TesterAddress);
    // The tester holds its own copy of the address, so changing the manager's alone would leave an
    // existing tester on the old one. Resetting the status to -1 makes the next TestConnection run
    // a test.
    m_Tester->SetAddress(m_TesterAddress);
    m_TesterStatus = -1;
}

SORVI_DEFINE_SEAM(LocalAddressListSeam, LocalAddressListInterface, NullLocalAddressListInterface, Net, NullInPlayer)

int NullLocalAddressListInterface::ListAddresses(char (&addresses)[10][16])
{
    return GetLocalIPv4Addresses(addresses);
}

bool NetworkManager::HavePublicAddress()
{
    // The list interface takes an array of exactly 10 by 16, so a change to either constant has to
    // stop the build here.
    static_assert(kLocalIPv4AddressSlots == 10 && kLocalIPv4AddressLength == 16);
    char addresses[kLocalIPv4AddressSlots][kLocalIPv4AddressLength];
    const int count = LocalAddressListSeam()->ListAddresses(addresses);
    if (count <= 0)
        return false;
    SystemAddress last;
    // Only the last listed address decides; an empty list or an address that does not parse counts
    // as not public.
    if (!last.SetBinaryAddress(addresses[count - 1]))
        return false;
    // The ranges are in host byte order, hence the conversion. 0xAC100001 falls inside the third
    // range and is private, while 0xAC200001 lies above it and counts as public.
    const uint32_t a = ntohl(last.binaryAddress);
    struct Range
    {
        uint32_t low, high;
    };
    // Private when strictly inside one of these ranges.
    static const Range kPrivate[] = {
        {0x0A000000u, 0x0AFFFFFFu}, {0xA9FE0000u, 0xA9FEFFFFu}, {0xAC100000u, 0xAC1FFFFFu}, {0xC0A80000u, 0xC0A8FFFFu}};
    for (const Range& range : kPrivate)
        if (a > range.low && a < range.high)
            return false;
    return a != 0x7F000001u;
}
