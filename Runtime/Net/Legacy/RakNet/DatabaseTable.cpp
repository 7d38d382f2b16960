/*
 * Converts typed cells and whole tables to and from a bit stream. Columns go first, because their
 * types tell the reader how to decode the cells, which carry only a presence bit and a value. The
 * cell functions are also used alone, with the type sent separately by the caller. Reading checks
 * counts and lengths against fixed limits before allocating, and hands over a table only once all
 * of it has been read.
 */
#include "Runtime/Net/Legacy/RakNet/DatabaseTable.h"

#include <cstring>

#include "Runtime/Net/Legacy/RakNet/BitStream.h"
#include "Runtime/Net/Legacy/RakNet/PeerProtocol.h"
#include "Runtime/Net/Legacy/RakNet/StringCompressor.h"

DatabaseCell DatabaseCell::Numeric(double value)
{
    DatabaseCell cell;
    cell.isEmpty = false;
    cell.type = kDatabaseNumeric;
    cell.number = value;
    return cell;
}

DatabaseCell DatabaseCell::Text(const std::string& value)
{
    DatabaseCell cell;
    cell.isEmpty = false;
    cell.type = kDatabaseString;
    cell.bytes = value;
    return cell;
}

DatabaseCell DatabaseCell::Binary(const std::string& value)
{
    DatabaseCell cell = Text(value);
    cell.type = kDatabaseBinary;
    return cell;
}

void WriteDatabaseValue(BitStream& out, const DatabaseCell& cell)
{
    switch (cell.type)
    {
    case kDatabaseNumeric:
    {
        uint64_t bits = 0;
        // The double's bits are copied into an integer so that the stream puts them in network
        // byte order; 1.0 goes out as 3F F0 and six zero bytes.
        memcpy(&bits, &cell.number, sizeof(bits));
        out.Write(bits);
        break;
    }
    case kDatabaseString:
        // Passed as a C string, so text ends at its first zero byte. Binary values carry a length
        // and may contain zeros.
        StringCompressor::Instance()->EncodeString(cell.bytes.c_str(), 0, &out);
        break;
    case kDatabaseBinary:
        out.Write(static_cast<uint32_t>(cell.bytes.size()));
        out.Write(cell.bytes.data(), cell.bytes.size());
        break;
    }
}

bool ReadDatabaseValue(BitStream& in, DatabaseColumnType type, DatabaseCell& cell)
{
    // Set before the value is read, so a failed read still leaves the cell changed.
    cell.type = type;
    cell.isEmpty = false;
    switch (type)
    {
    case kDatabaseNumeric:
    {
        uint64_t bits = 0;
        if (!in.Read(bits))
            return false;
        memcpy(&cell.number, &bits, sizeof(bits));
        return true;
    }
    case kDatabaseString:
        return StringCompressor::Instance()->DecodeString(cell.bytes, 0, &in);
    case kDatabaseBinary:
    {
        uint32_t length = 0;
        // The length is checked before the buffer is sized: 100 bytes need 800 unread bits.
        if (!in.Read(length) || length > kTableMaxBinary || in.GetNumberOfUnreadBits() < length * 8ull)
            return false;
        cell.bytes.assign(length, '\0');
        return in.Read(cell.bytes.data(), length);
    }
    }
    return false;
}

void SerializeDatabaseTable(const DatabaseTable& table, BitStream& out)
{
    out.Write(static_cast<uint16_t>(table.columns.size()));
    for (const DatabaseTable::Column& column : table.columns)
    {
        StringCompressor::Instance()->EncodeString(column.name.c_str(), 0, &out);
        out.Write(static_cast<uint8_t>(column.type));
    }
    out.Write(static_cast<uint32_t>(table.rows.size()));
    for (const DatabaseTable::Row& row : table.rows)
    {
        out.Write(row.rowId);
        for (size_t c = 0; c < table.columns.size(); ++c)
        {
            // A row with fewer cells than columns is filled up with absent ones.
            const bool present = c < row.cells.size() && !row.cells[c].isEmpty;
            out.Write(present);
            if (present)
            {
                DatabaseCell cell = row.cells[c];
                // The column's type wins over the cell's own, because the reader decodes by
                // column; a differing cell type would put the rest of the stream out of step.
                cell.type = table.columns[c].type;
                WriteDatabaseValue(out, cell);
            }
        }
    }
}

bool DeserializeDatabaseTable(BitStream& in, DatabaseTable& table)
{
    table = DatabaseTable();
    // Filled locally and moved out at the end, so each early return leaves the caller's table
    // empty.
    DatabaseTable read;
    uint16_t columnCount = 0;
    if (!in.Read(columnCount) || columnCount > kTableMaxColumns)
        return false;
    read.columns.resize(columnCount);
    for (DatabaseTable::Column& column : read.columns)
    {
        uint8_t type = 0;
        if (!StringCompressor::Instance()->DecodeString(column.name, 0, &in) || !in.Read(type) ||
            type > kDatabaseBinary)
            return false;
        column.type = static_cast<DatabaseColumnType>(type);
    }
    uint32_t rowCount = 0;
    if (!in.Read(rowCount) || rowCount > kTableMaxRows)
        return false;
    // Rows are added as they are read, not sized from rowCount, so a large count on a short stream
    // fails at a read first.
    for (uint32_t r = 0; r < rowCount; ++r)
    {
        DatabaseTable::Row row;
        if (!in.Read(row.rowId))
            return false;
        row.cells.resize(columnCount);
        for (uint16_t c = 0; c < columnCount; ++c)
        {
            bool present = false;
            if (!in.Read(present))
                return false;
            // An absent cell still gets its column's type and stays marked empty.
            row.cells[c].type = read.columns[c].type;
            if (present && !ReadDatabaseValue(in, read.columns[c].type, row.cells[c]))
                return false;
        }
        read.rows.push_back(std::move(row));
    }
    table = std::move(read);
    return true;
}
