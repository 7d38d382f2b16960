#pragma once

// The pieces of the description reader the composer shares with it: the
// shader kinds a description names, the word readers and one object's words.
#include <string>
#include <vector>

#include "Tools/DataFolder/DataFolderComposer.h"
#include "Tools/ShaderWriter/SampleShaders.h"

namespace DataFolderParsing
{
// The shader kinds a description names, each with its writer; a tree
// shader's kind also writes its billboard shader.
struct ShaderKind
{
    const char* name;
    ShaderText (*make)(const char* name);
    ShaderText (*billboard)(const char* name) = nullptr;
};

const ShaderKind* FindShaderKind(const std::string& name);
std::string ShaderKindNames();
std::vector<std::string> SplitWords(const std::string& line);
bool ReadNumber(const std::string& word, float& out, std::string& complaint);
bool ReadFloats(const std::vector<std::string>& words, size_t& at, float* out, std::string& error, int count = 3);
bool ReadInt(const std::vector<std::string>& words, size_t& at, int& out, std::string& error);
bool ReadWord(const std::vector<std::string>& words, size_t& at, std::string& out, std::string& error);
// Whether the word begins a statement line of its own.
bool IsStatementWord(const std::string& word);
// Reads an object's words after its name into the object.
bool ParseObject(const std::vector<std::string>& words, ComposedObject& object, std::string& error);
// The statements that several rows share: movie and video-clip, the
// animation- and animator- family, and legacy-curve.
void ParseMovie(const std::vector<std::string>& words, std::vector<ComposedMovie>& movies, std::string& complaint);
void ParseAnimatorStatement(const std::vector<std::string>& words, DataFolderDescription& description,
                            std::string& complaint);
void ParseLegacyCurve(const std::vector<std::string>& words, DataFolderDescription& description,
                      std::string& complaint);
} // namespace DataFolderParsing
