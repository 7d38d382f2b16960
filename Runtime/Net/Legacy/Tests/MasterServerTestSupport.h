#pragma once

#include <string>
#include <vector>

#include "Runtime/Net/Legacy/Tests/LegacyNetTestSupport.h"

namespace LegacyNetTest
{
// The test's master server: keeps every table request, stores rows and
// answers queries with the table it is given.
struct MasterServer : RawPeer
{
    std::vector<DatabaseRequest> requests;
    DatabaseTable reply;

    MasterServer()
    {
        peer.SetPluginMessageHandler(
            [this](uint8_t plugin, const SystemAddress& from, const RakNetGUID&, BitStream& in)
            {
                DatabaseRequest request;
                if (plugin != kPluginLightweightDatabase || !ReadDatabaseRequest(in, request))
                    return;
                requests.push_back(request);
                BitStream answer;
                if (request.kind == 2)
                {
                    answer.Write(static_cast<uint8_t>(kMasterServerRowId));
                    answer.Write(static_cast<uint32_t>(7));
                }
                else if (request.kind == 1)
                {
                    answer.Write(static_cast<uint8_t>(ID_DATABASE_QUERY_REPLY));
                    SerializeDatabaseTable(reply, answer);
                }
                if (answer.GetNumberOfBytesUsed() > 0)
                    Send(answer, from);
            });
    }
    int Updates() const
    {
        int count = 0;
        for (const DatabaseRequest& request : requests)
            count += request.kind == 2;
        return count;
    }
};

// One row of a host list reply: the host's name, its packed addresses (16
// bytes each) and its GUID text.
inline DatabaseTable::Row HostRow(const std::string& name, const std::string& addresses, const std::string& guid)
{
    DatabaseTable::Row row;
    row.cells.resize(13);
    row.cells[4] = DatabaseCell::Numeric(1);
    row.cells[5] = DatabaseCell::Text(name);
    row.cells[6] = DatabaseCell::Numeric(2);
    row.cells[7] = DatabaseCell::Numeric(8);
    row.cells[8] = DatabaseCell::Numeric(0);
    row.cells[9] = DatabaseCell::Binary(addresses);
    row.cells[10] = DatabaseCell::Numeric(25000);
    row.cells[11] = DatabaseCell::Text("hi");
    row.cells[12] = DatabaseCell::Text(guid);
    return row;
}
} // namespace LegacyNetTest
