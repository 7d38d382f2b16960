#pragma once

#include <map>
#include <string>
#include <vector>

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Shaders/ShaderKeywords.h"

class TypeRegistry;
class Shader;

// One variant to warm up: a pass type and a keyword set. Ordered by pass
// type, then by the keyword words from the highest down, as unsigned values.
struct VariantInfo
{
    KeywordBitSet keywords;
    int32_t passType = 0;

    friend bool operator<(const VariantInfo& a, const VariantInfo& b);
    friend bool operator==(const VariantInfo& a, const VariantInfo& b)
    {
        return a.passType == b.passType && a.keywords == b.keywords;
    }
};

struct ShaderInfo
{
    std::vector<VariantInfo> variants;
};

// A list of shader variants to warm up. Registered as "ShaderVariantCollection", 200.
class ShaderVariantCollection : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(ShaderVariantCollection, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    ShaderVariantCollection(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass(TypeRegistry& registry);

    bool Add(Shader* shader, int32_t passType, const KeywordBitSet& keywords);
    bool Remove(Shader* shader, int32_t passType, const KeywordBitSet& keywords);
    bool Contains(Shader* shader, int32_t passType, const KeywordBitSet& keywords) const;
    void Clear();
    int GetShaderCount() const { return int(m_Shaders.size()); }
    int GetVariantCount() const;
    bool IsWarmedUp() const { return m_WarmedUp; }
    void WarmUp();

    // The keyword set of script names (trimmed of spaces and tabs, empty ones skipped).
    static KeywordBitSet KeywordsFromNames(const std::vector<std::string>& names);

private:
    // By the shader's instance id.
    std::map<int32_t, ShaderInfo> m_Shaders;
    bool m_WarmedUp = false;
};

// Warms every variant of every loaded shader once; prints the counts.
void WarmupAllShaders();
