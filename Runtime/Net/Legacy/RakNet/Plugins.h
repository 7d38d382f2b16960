#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Net/Legacy/RakNet/DatabaseTable.h"
#include "Runtime/Net/Legacy/RakNet/RakPeerInterface.h"

// The three plug-ins the legacy networking attaches; their frames are in
// PeerProtocol.h.

// Asks a facilitator to introduce this peer to a target; reports 69, 71, 73
// and 74.
class NatPunchthroughClient : public PluginInterface
{
public:
    uint8_t GetPluginId() const override;
    bool OpenNAT(const RakNetGUID& destination, const SystemAddress& facilitator);
    void OnPluginMessage(const SystemAddress& from, const RakNetGUID& guid, BitStream& payload) override;
};

// Asks a connection tester for the kind of NAT in front of this peer;
// reports [108][type].
class NatTypeDetectionClient : public PluginInterface
{
public:
    uint8_t GetPluginId() const override;
    void DetectNATType(const SystemAddress& tester);
    void OnPluginMessage(const SystemAddress& from, const RakNetGUID& guid, BitStream& payload) override;
};

// One cell of an update: column name, type and value.
struct DatabaseCellUpdate
{
    std::string columnName;
    DatabaseCell cell;
};

enum RowUpdateMode : uint8_t
{
    RUM_UPDATE_OR_ADD_ROW = 1,
};

// Requests to a lightweight table database; its replies are plain messages.
class LightweightDatabaseClient : public PluginInterface
{
public:
    uint8_t GetPluginId() const override;
    bool QueryTable(const char* tableName, const char* queryPassword, const std::vector<std::string>& columns,
                    const std::vector<uint32_t>& rowIds, const SystemAddress& server);
    bool UpdateRow(const char* tableName, const char* updatePassword, RowUpdateMode mode, bool hasRowId, uint32_t rowId,
                   const std::vector<DatabaseCellUpdate>& cells, const SystemAddress& server);
    bool RemoveRow(const char* tableName, const char* removePassword, uint32_t rowId, const SystemAddress& server);
    void OnPluginMessage(const SystemAddress&, const RakNetGUID&, BitStream&) override {}
};

// The service side of the database frames (test services, fuzzing).
struct DatabaseRequest
{
    uint8_t kind = 0; // 1 query, 2 update, 3 remove
    std::string table, password;
    std::vector<std::string> columns;
    std::vector<uint32_t> rowIds;
    uint8_t mode = 0;
    bool hasRowId = false;
    uint32_t rowId = 0;
    std::vector<DatabaseCellUpdate> cells;
};
bool ReadDatabaseRequest(BitStream& payload, DatabaseRequest& request);
