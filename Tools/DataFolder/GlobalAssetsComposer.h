#pragma once

// "globalgamemanagers.assets": the assets the project's managers point at.
// Every described shader (a tree shader's billboard shader before it) goes
// in here, after the preload data, so that the script mapper lists it by
// name and the graphics settings always include it: Shader.Find finds every
// shader the folder holds, not only the engine's own.
#include <filesystem>
#include <string>
#include <vector>

#include "Tools/DataFolder/DataFolderComposer.h"

class Object;
class Shader;
class SerializedFileWriter;

namespace DataFolderComposing
{
inline constexpr const char* kGlobalAssetsFileName = "globalgamemanagers.assets";

// Unloaded stand-ins for the described shaders, written by the writer as
// references into the global assets file; each also goes to made.
std::vector<Shader*> AddGlobalShaderReferences(const DataFolderDescription& description, SerializedFileWriter& writer,
                                               std::vector<Object*>& made);
// Writes the global assets file: the preload data at local id 1, then the shaders.
bool WriteGlobalAssetsFile(const DataFolderDescription& description, const std::filesystem::path& path,
                           std::string& error);
} // namespace DataFolderComposing
