/*
 * Manages the lifetime of a shader pass, the programs in its stage slots, and the type and flags
 * read from its tags. A pass starts with one reference and owns one on each program it stores,
 * given up on replacement or destruction. Tags must be filled before the type and flags are
 * computed, since the results are stored and do not follow later tag changes.
 */
#include "Runtime/Rendering/Shaders/ShaderPass.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

const char* const PassTypeNames[kPassTypeCount] = {
    "ALWAYS",       "VERTEX",       "VERTEXLM",        "VERTEXLMRGBM", "FORWARDBASE", "FORWARDADD",    "PREPASSBASE",
    "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED",     "META",        "MOTIONVECTORS", "NEVEREXECUTED"};

namespace
{
std::string Upper(const char* text)
{
    std::string out(text != nullptr ? text : "");
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

// The returned pointer is into holder, so it lasts only until holder is reused.
const char* TagText(const ShaderTagMap& tags, ShaderTagID key, String& holder)
{
    auto it = tags.find(key);
    if (it == tags.end())
        return nullptr;
    holder = GetShaderTagName(it->second);
    return holder.CStr();
}
} // namespace

namespace
{
// ComputeInputHash mixes this number in, so passes with equal keywords and values still hash
// differently.
std::atomic<uint32_t> s_NextPassIdentity{1};
} // namespace

ShaderPass::ShaderPass(int kind) : m_Kind(kind), m_Identity(s_NextPassIdentity.fetch_add(1)) {}

ShaderPass::~ShaderPass()
{
    for (ShaderProgram*& program : m_Programs)
        if (program != nullptr)
            program->Release();
}

void ShaderPass::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void ShaderPass::SetProgram(int stage, ShaderProgram* program)
{
    // Slot 0 is refused too; the caller's reference is dropped because ownership was already
    // handed over.
    if (stage <= 0 || stage >= kShaderStageSlotCount)
    {
        if (program != nullptr)
            program->Release();
        return;
    }
    if (m_Programs[stage] != nullptr)
        m_Programs[stage]->Release();
    m_Programs[stage] = program;
    // A null program also marks the pass failed, and a later good program does not clear the mark.
    if (program == nullptr || program->GetVariantCount() == 0)
        m_FailedProgram = true;
}

void ShaderPass::ComputePassTypeAndFlags()
{
    String holder;
    const char* lightMode = TagText(tags, kShaderTagLightMode, holder);
    m_PassType = kPassAlways;
    if (lightMode != nullptr)
    {
        const std::string upper = Upper(lightMode);
        // A missing tag means ALWAYS, an unknown one NEVEREXECUTED; "ForwardBase" becomes
        // "FORWARDBASE" and gives 4.
        m_PassType = kPassNeverExecuted;
        for (int i = 0; i < kPassTypeCount; ++i)
            if (upper == PassTypeNames[i])
            {
                m_PassType = i;
                break;
            }
    }
    m_PassFlags = 0;
    if (const char* options = TagText(tags, kShaderTagRequireOptions, holder))
        if (Upper(options).find("SOFTVEGETATION") != std::string::npos)
            m_PassFlags |= kPassFlagSoftVegetation;
    if (const char* flags = TagText(tags, kShaderTagPassFlags, holder))
        if (Upper(flags).find("ONLYDIRECTIONAL") != std::string::npos)
            m_PassFlags |= kPassFlagOnlyDirectional;
}
