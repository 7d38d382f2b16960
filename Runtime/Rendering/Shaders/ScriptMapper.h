#pragma once

#include <map>
#include <string>

#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Shaders/SerializedShader.h"

class TypeRegistry;
class Shader;

// The shaders of the build by name: "m_ObjectToName", a map from shader to name.
struct NameToObjectMap
{
    TransferVector<SerializedPair<PPtr<Shader>, String>> m_ObjectToName;
    static const char* GetTypeString() { return "NameToObjectMap"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// The global manager of slot 4: finds shaders by name, also under the former
// names of the built-in shaders.
class ScriptMapper : public GlobalGameManager
{
    SORVI_DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static constexpr int32_t kClassID = 94;
    // A transfer with this option leaves the shader map out unless shaders are preloaded.
    static constexpr uint32_t kTransferOptionSkipShaderMap = 0x2000000;

    ScriptMapper(MemoryLabel label, ObjectCreationMode mode);
    static void RegisterClass(TypeRegistry& registry);

    // The last ordinary shader registered under the name (a hidden, never
    // saved one only when it is alone); then the same under the name's new
    // name from the rename table; null when neither finds one.
    Shader* FindShader(const char* name);
    // The present name of a former built-in shader name (exact match), or null.
    static const char* MapLegacyShaderName(const char* name);

    // Registers a shader under its name (kept in shader order).
    void AddShader(const Shader& shader);
    void AddShader(int32_t instanceID, const char* name);

private:
    Shader* FindRegistered(const char* name);
    void RebuildNameIndex();

    NameToObjectMap m_Shaders;
    std::multimap<std::string, int32_t> m_NameIndex;
    bool m_PreloadShaders = false;
};

// The manager in slot 4, or null.
ScriptMapper* GetScriptMapper();
