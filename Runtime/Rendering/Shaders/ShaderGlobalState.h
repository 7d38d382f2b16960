#pragma once

#include <cstdint>

#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Shaders/ShaderKeywords.h"

// The shader globals every render pass reads: the global keywords and the
// global property values. Render code that needs a stable view copies it whole.
struct ShaderGlobalState
{
    ShaderGlobalState();
    ShaderGlobalState(const ShaderGlobalState& other);
    ShaderGlobalState& operator=(const ShaderGlobalState&) = delete;

    int32_t word = 0;
    KeywordBitSet keywords;
    PropertyValueSheet properties;
    bool firstFlag = true;
    // The player setting graphicsJobs.
    bool graphicsJobs = false;

    void EnableKeyword(const char* name) { keywords.Set(KeywordRegistry::GetOrCreate(name)); }
    void DisableKeyword(const char* name) { keywords.Clear(KeywordRegistry::GetOrCreate(name)); }
    bool IsKeywordEnabled(const char* name) { return keywords.Test(KeywordRegistry::GetOrCreate(name)); }
};

// Created at graphics start-up once the device exists, destroyed at shutdown.
ShaderGlobalState* CreateShaderGlobalState(bool graphicsJobs);
void DestroyShaderGlobalState();
// Null outside graphics start-up and shutdown.
ShaderGlobalState* GetShaderGlobalState();

// ORs a keyword set into the global one while it lives, then puts the old set back.
class ShaderKeywordScope
{
public:
    ShaderKeywordScope(const KeywordBitSet& keywords, ShaderGlobalState& state);
    ~ShaderKeywordScope();
    ShaderKeywordScope(const ShaderKeywordScope&) = delete;
    ShaderKeywordScope& operator=(const ShaderKeywordScope&) = delete;

private:
    ShaderGlobalState& m_State;
    KeywordBitSet m_Saved;
};
