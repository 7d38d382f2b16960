#include "Tools/DataFolder/GlobalAssetsComposer.h"

#include "Tools/DataFolder/DataFolderSceneAssets.h"

namespace DataFolderComposing
{
namespace
{
struct GlobalShader
{
    std::string name;
    ShaderText (*make)(const char* name);
    int64_t localID;
    // A tree shader's billboard shader, its dependency (0: none).
    int64_t dependency = 0;
};

// The described shaders in description order, numbered from 2 (the preload data is 1).
std::vector<GlobalShader> GlobalShaders(const DataFolderDescription& description)
{
    std::vector<GlobalShader> shaders;
    int64_t next = 2;
    for (const ComposedShader& shader : description.shaders)
    {
        const ShaderKind* kind = FindShaderKind(shader.kind);
        // An unknown kind is dropped without using up an id, so the numbers stay consecutive.
        if (kind == nullptr)
            continue;
        // The billboard shader takes the lower id and is listed first. With next at 2, a tree
        // shader yields billboard 2, then the shader itself as 3 with dependency 2; a plain shader
        // would just take 2 with dependency 0.
        const int64_t billboard = kind->billboard != nullptr ? next : 0;
        if (kind->billboard != nullptr)
            shaders.push_back({TreeBillboardShaderName(shader.name), kind->billboard, next++});
        shaders.push_back({shader.name, kind->make, next++, billboard});
    }
    return shaders;
}
} // namespace

std::vector<Shader*> AddGlobalShaderReferences(const DataFolderDescription& description, SerializedFileWriter& writer,
                                               std::vector<Object*>& made)
{
    std::vector<Shader*> standIns;
    for (const GlobalShader& shader : GlobalShaders(description))
    {
        Shader* standIn = Object::Produce<Shader>();
        standIn->SetName(shader.name.c_str());
        writer.MapInstanceID(standIn->GetInstanceID(), kGlobalAssetsFileName, shader.localID);
        standIns.push_back(standIn);
        made.push_back(standIn);
    }
    return standIns;
}

bool WriteGlobalAssetsFile(const DataFolderDescription& description, const std::filesystem::path& path,
                           std::string& error)
{
    FileComposer file;
    std::vector<Object*> made;
    PreloadData* preload = Object::Produce<PreloadData>();
    made.push_back(preload);
    file.Add(preload, 1);
    for (const GlobalShader& shader : GlobalShaders(description))
    {
        Shader* standIn = Object::Produce<Shader>();
        standIn->SetName(shader.name.c_str());
        made.push_back(standIn);
        std::vector<int64_t> dependencies;
        if (shader.dependency != 0)
            dependencies.push_back(shader.dependency);
        file.AddShader(standIn, WithD3DPrograms(WithVulkanPrograms(shader.make(shader.name.c_str()))), shader.localID,
                       dependencies);
    }
    const bool ok = file.Write(path, error);
    // The objects must outlive Write, so they are destroyed only now, newest first, whether or not
    // the write succeeded.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        DestroyObjectInstance(*it);
    return ok;
}
} // namespace DataFolderComposing
