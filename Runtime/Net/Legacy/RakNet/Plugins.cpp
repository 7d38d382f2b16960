/*
 * Builds the requests of three peer plug-ins and turns the answers of the two NAT ones into
 * packets for the application. A request starts with a kind byte and leaves through the peer's
 * SendPluginMessage; an incoming NAT payload is read by its kind and, if complete, reported
 * through PushPacket. Without a peer, requests are not sent and payloads are ignored. The database
 * requests are written by QueryTable, UpdateRow and RemoveRow and read back by
 * ReadDatabaseRequest, so both sides must keep the same field order.
 */
#include "Runtime/Net/Legacy/RakNet/Plugins.h"

#include "Runtime/Net/Legacy/RakNet/PeerProtocol.h"
#include "Runtime/Net/Legacy/RakNet/StringCompressor.h"

namespace
{
enum NatFrame : uint8_t
{
    kNatOpen = 1,
    kNatMissing = 2,
    kNatLost = 3,
    kNatFailed = 4,
    kNatReached = 5,
};

void EncodeText(BitStream& out, const char* text)
{
    // A null text is sent as an empty one, so the field is still there for the reader.
    StringCompressor::Instance()->EncodeString(text != nullptr ? text : "", 0, &out);
}
} // namespace

uint8_t NatPunchthroughClient::GetPluginId() const
{
    return kPluginNatPunchthrough;
}

bool NatPunchthroughClient::OpenNAT(const RakNetGUID& destination, const SystemAddress& facilitator)
{
    if (m_Peer == nullptr)
        return false;
    BitStream out;
    // The cast matters: an enum is not an integral type to the stream's Write template and would
    // convert to bool, which writes a single bit.
    out.Write(static_cast<uint8_t>(kNatOpen));
    out.Write(destination);
    return m_Peer->SendPluginMessage(kPluginNatPunchthrough, out, facilitator);
}

void NatPunchthroughClient::OnPluginMessage(const SystemAddress& from, const RakNetGUID& guid, BitStream& payload)
{
    uint8_t kind = 0;
    if (m_Peer == nullptr || !payload.Read(kind))
        return;
    BitStream report;
    switch (kind)
    {
    case kNatMissing:
    case kNatLost:
    {
        // Both answers carry only the target's guid and differ in the id reported. The packet
        // keeps the facilitator as its sender.
        RakNetGUID target;
        if (!payload.Read(target))
            return;
        report.Write(
            static_cast<uint8_t>(kind == kNatMissing ? ID_NAT_TARGET_NOT_CONNECTED : ID_NAT_CONNECTION_TO_TARGET_LOST));
        report.Write(target);
        m_Peer->PushPacket(report.GetData(), report.GetNumberOfBytesUsed(), from, guid);
        return;
    }
    case kNatFailed:
    {
        bool weInitiated = false;
        SystemAddress target;
        RakNetGUID targetGuid;
        // The flag is a single bit here, so the address and guid after it do not start on byte
        // boundaries. A payload that ends early is dropped without a report.
        if (!payload.Read(weInitiated) || !payload.Read(target) || !payload.Read(targetGuid))
            return;
        report.Write(static_cast<uint8_t>(ID_NAT_PUNCHTHROUGH_FAILED));
        // The report is 9 bits long and is pushed as 2 bytes; the flag sits in the top bit of the
        // second, 0x80 for true and 0 for false.
        report.Write(weInitiated);
        m_Peer->PushPacket(report.GetData(), report.GetNumberOfBytesUsed(), target, targetGuid);
        return;
    }
    case kNatReached:
    {
        // Unlike the failed answer, this one carries the flag as a whole byte.
        uint8_t weInitiated = 0;
        SystemAddress target;
        RakNetGUID targetGuid;
        if (!payload.Read(weInitiated) || !payload.Read(target) || !payload.Read(targetGuid))
            return;
        // Any nonzero flag becomes 1, in the low bit of the second byte. The packet names the
        // reached peer as its sender, not the facilitator.
        const uint8_t bytes[2] = {ID_NAT_PUNCHTHROUGH_SUCCEEDED, static_cast<uint8_t>(weInitiated != 0)};
        m_Peer->PushPacket(bytes, sizeof(bytes), target, targetGuid);
        return;
    }
    default:
        return;
    }
}

uint8_t NatTypeDetectionClient::GetPluginId() const
{
    return kPluginNatTypeDetection;
}

void NatTypeDetectionClient::DetectNATType(const SystemAddress& tester)
{
    if (m_Peer == nullptr)
        return;
    BitStream out;
    // A bare 1 would be an int and take four bytes on the wire.
    out.Write(static_cast<uint8_t>(1));
    m_Peer->SendPluginMessage(kPluginNatTypeDetection, out, tester);
}

void NatTypeDetectionClient::OnPluginMessage(const SystemAddress& from, const RakNetGUID& guid, BitStream& payload)
{
    uint8_t kind = 0, type = 0;
    // The tests run in reading order: the type is read only after the kind has proved to be 2. The
    // type byte is passed on unchecked for the application to interpret.
    if (m_Peer == nullptr || !payload.Read(kind) || kind != 2 || !payload.Read(type))
        return;
    const uint8_t bytes[2] = {ID_NAT_TYPE_DETECTION_RESULT, type};
    m_Peer->PushPacket(bytes, sizeof(bytes), from, guid);
}

uint8_t LightweightDatabaseClient::GetPluginId() const
{
    return kPluginLightweightDatabase;
}

bool LightweightDatabaseClient::QueryTable(const char* tableName, const char* queryPassword,
                                           const std::vector<std::string>& columns, const std::vector<uint32_t>& rowIds,
                                           const SystemAddress& server)
{
    if (m_Peer == nullptr)
        return false;
    BitStream out;
    out.Write(static_cast<uint8_t>(1));
    EncodeText(out, tableName);
    EncodeText(out, queryPassword);
    // Each list is preceded by its count, so an empty one is sent as a zero count and no entries.
    out.Write(static_cast<uint16_t>(columns.size()));
    for (const std::string& column : columns)
        EncodeText(out, column.c_str());
    out.Write(static_cast<uint16_t>(rowIds.size()));
    for (uint32_t id : rowIds)
        out.Write(id);
    return m_Peer->SendPluginMessage(kPluginLightweightDatabase, out, server);
}

bool LightweightDatabaseClient::UpdateRow(const char* tableName, const char* updatePassword, RowUpdateMode mode,
                                          bool hasRowId, uint32_t rowId, const std::vector<DatabaseCellUpdate>& cells,
                                          const SystemAddress& server)
{
    if (m_Peer == nullptr)
        return false;
    BitStream out;
    out.Write(static_cast<uint8_t>(2));
    EncodeText(out, tableName);
    EncodeText(out, updatePassword);
    out.Write(static_cast<uint8_t>(mode));
    out.Write(hasRowId);
    // The row id is written even when hasRowId is false, which keeps the layout the same for the
    // reader.
    out.Write(rowId);
    out.Write(static_cast<uint16_t>(cells.size()));
    for (const DatabaseCellUpdate& update : cells)
    {
        EncodeText(out, update.columnName.c_str());
        // The type goes before the value because the reader needs it to choose the decoding.
        out.Write(static_cast<uint8_t>(update.cell.type));
        WriteDatabaseValue(out, update.cell);
    }
    return m_Peer->SendPluginMessage(kPluginLightweightDatabase, out, server);
}

bool LightweightDatabaseClient::RemoveRow(const char* tableName, const char* removePassword, uint32_t rowId,
                                          const SystemAddress& server)
{
    if (m_Peer == nullptr)
        return false;
    BitStream out;
    out.Write(static_cast<uint8_t>(3));
    EncodeText(out, tableName);
    EncodeText(out, removePassword);
    out.Write(rowId);
    return m_Peer->SendPluginMessage(kPluginLightweightDatabase, out, server);
}

// Reads the fields common to the three kinds, then those of the given kind. On false the request
// may be partly filled, so its contents count only after true.
bool ReadDatabaseRequest(BitStream& payload, DatabaseRequest& request)
{
    StringCompressor& texts = *StringCompressor::Instance();
    if (!payload.Read(request.kind) || !texts.DecodeString(request.table, 0, &payload) ||
        !texts.DecodeString(request.password, 0, &payload))
        return false;
    switch (request.kind)
    {
    case 1:
    {
        uint16_t count = 0;
        if (!payload.Read(count))
            return false;
        request.columns.resize(count);
        for (std::string& column : request.columns)
            if (!texts.DecodeString(column, 0, &payload))
                return false;
        // The same variable now holds the number of row ids; the columns were already sized from
        // its first value.
        if (!payload.Read(count))
            return false;
        request.rowIds.resize(count);
        for (uint32_t& id : request.rowIds)
            if (!payload.Read(id))
                return false;
        return true;
    }
    case 2:
    {
        uint16_t count = 0;
        if (!payload.Read(request.mode) || !payload.Read(request.hasRowId) || !payload.Read(request.rowId) ||
            !payload.Read(count))
            return false;
        request.cells.resize(count);
        for (DatabaseCellUpdate& update : request.cells)
        {
            uint8_t type = 0;
            // The type is checked against the highest known value before it is cast to the enum
            // and used to decode the cell.
            if (!texts.DecodeString(update.columnName, 0, &payload) || !payload.Read(type) || type > kDatabaseBinary ||
                !ReadDatabaseValue(payload, static_cast<DatabaseColumnType>(type), update.cell))
                return false;
        }
        return true;
    }
    case 3:
        return payload.Read(request.rowId);
    // An unknown kind is refused only here, after the table and password have been read.
    default:
        return false;
    }
}
