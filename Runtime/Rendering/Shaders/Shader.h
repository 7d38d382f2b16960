#pragma once

#include <memory>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Serialize/TransferVector.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Shaders/SerializedShader.h"

class TypeRegistry;
class ParsedShader;

// The shader of the last immediate-mode pass set (scripts' SetPass and GL
// drawing) and its pass index; -1 when invalidated.
struct ImmediateModePassRecord
{
    int32_t shaderInstanceID = 0;
    int32_t passIndex = -1;
};

// A shader asset: its serialized description and, for every platform the
// game was built for, the compressed programs of all its variants. Loading
// keeps only the active device's programs; awake turns the description into
// the runtime form, or the shared error form when nothing is usable.
class Shader : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(Shader, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static constexpr int32_t kClassID = 48;
    // The compiler platform id that stands for none.
    static constexpr uint32_t kNoCompilerPlatform = 20;

    Shader(MemoryLabel label, ObjectCreationMode mode);
    ~Shader() override;
    static void RegisterClass(TypeRegistry& registry);

    void BeforeDestroy() override;
    void OnCreatedOrLoaded(AwakeMode awakeMode) override;
    // A shader standing in with the error form is parsed again at its next awake.
    void Reset() override;

    // The compiler platform of a renderer (Direct3D 11 by feature-level class);
    // kNoCompilerPlatform for renderers without one.
    static uint32_t GetCompilerPlatform(int32_t renderer, int featureLevelClass);
    // The entry of the active device's compiler platform; 0 (with an error)
    // when the blob has none, at once on the null device.
    static uint32_t ChooseBlobPlatformIndex(const DynamicArray<uint32_t>& platforms);

    // Builds the runtime form from the description; false when the shader
    // ends with the shared error form.
    bool CreateParsedForm();
    bool IsSupported() const;
    // Replaces the runtime form by the shared error form (a draw-time repair).
    void UseErrorForm();
    ParsedShader* GetParsedForm() const { return m_ParsedForm; }
    bool NeedsParsing() const { return m_NeedsParse; }
    // Drops the runtime form without freeing it (its owner frees it) and asks for a new parse.
    void ForgetParsedForm()
    {
        m_ParsedForm = nullptr;
        m_NeedsParse = true;
    }

    // The description before parsing (null once parsed); the loaders and our
    // writer fill it.
    SerializedShader* GetDescription() { return m_Description.get(); }
    SerializedShader& GetOrCreateDescription();
    // The decompressed programs of the active platform (empty once parsed).
    const DynamicArray<uint8_t>& GetProgramBlob() const { return m_ProgramBlob; }

    TransferVector<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }

    // A shader found by name while this one is parsed (fallback, use-passes,
    // named dependencies): through the dependency list when baked, else the
    // script mapper. A shader still being parsed further up the chain counts
    // as not found, so a cycle ends there.
    Shader* FindShaderWhileParsing(const char* name);
    // Parses the shader when it has not been parsed yet.
    void EnsureParsed();
    // The shader a named dependency ("BillboardShader", "BaseMapShader")
    // leads to, or null.
    Shader* GetDependency(const char* name);

private:
    template <class TransferFunction> void TransferProgramBlob(TransferFunction& transfer);
    void LoadProgramBlob(const DynamicArray<uint32_t>& platforms, const DynamicArray<uint32_t>& offsets,
                         const DynamicArray<uint32_t>& compressedLengths,
                         const DynamicArray<uint32_t>& decompressedLengths, const DynamicArray<uint8_t>& compressed);
    void DestroyParsedForm();
    void InvalidateImmediateModePass();

    ParsedShader* m_ParsedForm = nullptr;
    std::unique_ptr<SerializedShader> m_Description;
    DynamicArray<uint8_t> m_ProgramBlob;
    TransferVector<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked = false;
    bool m_NeedsParse = true;
    bool m_IsParsing = false;
};

// The built-in error shader ("Internal-ErrorShader.shader"), loaded once; its
// runtime form becomes the shared error form. Null while it cannot be loaded
// (every call tries again).
Shader* GetErrorShader();
// The built-in clear shader ("Internal-Clear.shader"), the same way.
Shader* GetClearShader();
// The runtime form every unsupported shader uses; null before the error shader loads.
ParsedShader* GetSharedErrorForm();
// Graphics shutdown: frees the shared error form and forgets it.
void ReleaseErrorShaderForm();
