#pragma once

#include <cstdint>
#include <string>

class BitStream;

// The id of a networked object: a scene id (type 1), stored with its scene
// and equal on every peer that loads it, or an allocated id (type 0) handed
// out at run time from the server's batches. All three fields 0: unassigned.
struct NetworkViewID
{
    uint32_t levelPrefix = 0;
    uint32_t id = 0;
    uint32_t type = 0;

    static NetworkViewID GetUnassigned() { return {}; }
    static NetworkViewID Scene(uint32_t id, uint32_t levelPrefix = 0) { return {levelPrefix, id, 1}; }
    static NetworkViewID Allocated(uint32_t id) { return {0, id, 0}; }
    bool IsSceneID() const { return type == 1; }
    bool IsUnassigned() const { return levelPrefix == 0 && id == 0 && type == 0; }
    bool operator==(const NetworkViewID& other) const
    {
        return levelPrefix == other.levelPrefix && id == other.id && type == other.type;
    }
    bool operator!=(const NetworkViewID& other) const { return !(*this == other); }

    // "SceneID: %u Level Prefix: %u" or "AllocatedID: %u".
    std::string ToString() const;

    // The packed wire form: 16 or 32 bits by size; an id that fits no form
    // writes nothing.
    void Write(BitStream& stream) const;
    // Fails (and yields the unassigned id) on a short stream.
    bool Read(BitStream& stream);

    // Stored with a scene: the id and the type; the level prefix is set at load.
    static const char* GetTypeString() { return "NetworkViewID"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "m_ID");
        transfer.Transfer(type, "m_Type");
    }
};
