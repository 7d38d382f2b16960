#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <map>
#include <type_traits>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/SerializedShader.h"

class PropertyValueSheet;
class Texture;

// One saved texture of a material.
struct SorviTexEnv
{
    PPtr<Texture> m_Texture;
    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};

    static const char* GetTypeString() { return "SorviTexEnv"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Offset, "m_Offset");
    }
};

// The saved property values of a material: textures, floats and 4-float
// values by property id (in files by property name, sorted by name).
class SorviPropertySheet
{
public:
    std::map<int32_t, SorviTexEnv> m_TexEnvs;
    std::map<int32_t, float> m_Floats;
    std::map<int32_t, ColorRGBA> m_Colors;

    static const char* GetTypeString() { return "SorviPropertySheet"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Adds the shader's properties the saved form lacks (saved space); true
    // when anything was added.
    bool AddMissingFromShader(const PropertyValueSheet& defaults);
    // Writes the saved values of the properties the sheet declares.
    void ApplyToSheet(PropertyValueSheet& sheet) const;
    // Inserts the entries of the other whose keys are absent.
    void Merge(const SorviPropertySheet& other);
    void Clear();
};

// The key of a stored sheet of version 1 or 2: a record holding the name.
struct LegacyPropertyNameKey
{
    String name;
    static const char* GetTypeString() { return "FastPropertyName"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(name, "name"); }
};

namespace PropertySheetTransfer
{
inline const char* NameOf(int32_t id)
{
    return FastPropertyName{id}.GetName();
}
inline int32_t IdOf(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id.index;
}
inline const char* KeyText(const String& key)
{
    return key.CStr();
}
inline const char* KeyText(const LegacyPropertyNameKey& key)
{
    return key.name.CStr();
}

// One map: written as name pairs sorted by name; read back to ids, the first
// of a repeated key kept.
template <class Key, class Value, class TransferFunction>
void TransferMap(std::map<int32_t, Value>& map, const char* name, TransferFunction& transfer)
{
    SerializedMap<SerializedPair<Key, Value>> pairs;
    if constexpr (!TransferFunction::IsReading())
    {
        for (const auto& [id, value] : map)
        {
            SerializedPair<Key, Value> pair;
            if constexpr (std::is_same_v<Key, String>)
                pair.first = String(NameOf(id));
            else
                pair.first.name = String(NameOf(id));
            pair.second = value;
            pairs.push_back(pair);
        }
        if constexpr (!TransferFunction::IsRemapPPtrTransfer())
            std::stable_sort(pairs.begin(), pairs.end(),
                             [](const auto& a, const auto& b)
                             { return strcmp(KeyText(a.first), KeyText(b.first)) < 0; });
    }
    transfer.Transfer(pairs, name);
    if constexpr (TransferFunction::IsReading())
    {
        map.clear();
        for (const auto& pair : pairs)
            map.emplace(IdOf(KeyText(pair.first)), pair.second);
    }
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // The remap pass may have changed the references: take them back.
        size_t i = 0;
        for (auto& entry : map)
            entry.second = pairs[i++].second;
    }
}
} // namespace PropertySheetTransfer

template <class TransferFunction> void SorviPropertySheet::Transfer(TransferFunction& transfer)
{
    using namespace PropertySheetTransfer;
    transfer.SetVersion(3);
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
        if (transfer.IsVersionAtMost(2))
        {
            TransferMap<LegacyPropertyNameKey>(m_TexEnvs, "m_TexEnvs", transfer);
            TransferMap<LegacyPropertyNameKey>(m_Floats, "m_Floats", transfer);
            TransferMap<LegacyPropertyNameKey>(m_Colors, "m_Colors", transfer);
            return;
        }
    TransferMap<String>(m_TexEnvs, "m_TexEnvs", transfer);
    TransferMap<String>(m_Floats, "m_Floats", transfer);
    TransferMap<String>(m_Colors, "m_Colors", transfer);
}
