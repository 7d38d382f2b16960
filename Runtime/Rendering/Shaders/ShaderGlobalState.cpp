/*
 * Keeps the single ShaderGlobalState, seeded at creation with the global property values gathered
 * so far, and provides the scope that adds keywords temporarily. CreateShaderGlobalState must run
 * before the getter returns anything but null.
 */
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"

#include <new>

namespace
{
ShaderGlobalState* s_State = nullptr;
} // namespace

ShaderGlobalState::ShaderGlobalState() : properties(kMemShader) {}

ShaderGlobalState::ShaderGlobalState(const ShaderGlobalState& other)
    : word(other.word), keywords(other.keywords), properties(kMemShader, other.properties), firstFlag(other.firstFlag),
      graphicsJobs(other.graphicsJobs)
{
}

ShaderGlobalState* CreateShaderGlobalState(bool graphicsJobs)
{
    if (s_State == nullptr)
    {
        PropertyValueSheet& early = GetGlobalProperties();
        s_State = new (std::nothrow) ShaderGlobalState();
        if (s_State != nullptr)
            s_State->properties.CopyFrom(early);
    }
    // Also applied when the state already existed; its keywords and properties are then kept.
    if (s_State != nullptr)
        s_State->graphicsJobs = graphicsJobs;
    return s_State;
}

void DestroyShaderGlobalState()
{
    delete s_State;
    s_State = nullptr;
}

ShaderGlobalState* GetShaderGlobalState()
{
    return s_State;
}

ShaderKeywordScope::ShaderKeywordScope(const KeywordBitSet& keywords, ShaderGlobalState& state)
    : m_State(state), m_Saved(state.keywords)
{
    m_State.keywords |= keywords;
}

ShaderKeywordScope::~ShaderKeywordScope()
{
    // Restores the whole saved set, so keyword changes made by others during the scope are undone
    // too.
    m_State.keywords = m_Saved;
}
