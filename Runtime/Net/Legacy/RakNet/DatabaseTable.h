#pragma once

#include <cstdint>
#include <string>
#include <vector>

class BitStream;

// A table of a lightweight database reply and its serializer (the form is
// in PeerProtocol.h).
enum DatabaseColumnType : uint8_t
{
    kDatabaseNumeric = 0,
    kDatabaseString = 1,
    kDatabaseBinary = 2,
};

struct DatabaseCell
{
    bool isEmpty = true;
    DatabaseColumnType type = kDatabaseNumeric;
    double number = 0;
    // Text or binary bytes.
    std::string bytes;

    static DatabaseCell Numeric(double value);
    static DatabaseCell Text(const std::string& value);
    static DatabaseCell Binary(const std::string& value);
};

struct DatabaseTable
{
    struct Column
    {
        std::string name;
        DatabaseColumnType type = kDatabaseNumeric;
    };
    struct Row
    {
        uint32_t rowId = 0;
        std::vector<DatabaseCell> cells; // one per column
    };
    std::vector<Column> columns;
    std::vector<Row> rows;
};

// A cell's value by its type.
void WriteDatabaseValue(BitStream& out, const DatabaseCell& cell);
bool ReadDatabaseValue(BitStream& in, DatabaseColumnType type, DatabaseCell& cell);

void SerializeDatabaseTable(const DatabaseTable& table, BitStream& out);
// False on a malformed table (the table is then left empty).
bool DeserializeDatabaseTable(BitStream& in, DatabaseTable& table);
