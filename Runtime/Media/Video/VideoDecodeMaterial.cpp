/*
 * Converts the plane textures of one decoded frame into a picture on the GPU by blitting them
 * through a material built on a hidden shader. The shader reference, the material's ID and the
 * table of pass indices sit in one process-wide record, s_Decode. GetVideoDecodeMaterial fills
 * that record, and the pass table is filled just after the material is created, so lookups answer
 * -1 before then. ConvertPlanesToTexture therefore fetches the material first, then sets its
 * textures and chooses a pass from the chroma layout, the alpha flag and the media kind.
 */
#include "Runtime/Media/Video/VideoDecodeMaterial.h"

#include <mutex>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Camera/GraphicsBlit.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderPass.h"

namespace
{
constexpr const char* kShaderName = "Hidden/VideoDecode";
constexpr uint32_t kDecodeHideFlags = 61;

// Position i holds the shader's name for enumerator i of VideoDecodePass, so a pass that is added
// or moved must change place in both lists.
const char* const kPassNames[kVideoDecodePassCount] = {
    "CondFlip_YCbCr_TO_RGB1",
    "CondFlip_YCbCrA_TO_RGBAFull",
    "CondFlip_YCbCrA_TO_RGBA",
    "Composite_RGBA_TO_RGBA",
    "Flip_RGBA_To_RGBA",
    "Flip_RGBASplit_To_RGBA",
    "Flip_SemiPlanarYCbCr_To_RGB1",
    "Flip_SemiPlanarYCbCrA_To_RGBA",
};

struct DecodeMaterialState
{
    PPtr<Shader> shader;
    // The material is kept by instance ID and resolved again on each request; when that yields
    // null, a new material is made, so no raw pointer is held between calls.
    int32_t materialID = 0;
    // Each entry is spelled out because a shorter initializer would fill the rest with 0, which is
    // a valid pass index and would not read as missing.
    int passes[kVideoDecodePassCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
};
DecodeMaterialState s_Decode;

struct PropertyIds
{
    FastPropertyName mainTex, secondTex, thirdTex, flipParam, alphaParam;
};

// The names are filled on the first call; call_once makes other threads arriving then wait until
// all five are set.
const PropertyIds& Properties()
{
    static PropertyIds ids;
    static std::once_flag made;
    std::call_once(made,
                   []
                   {
                       ids.mainTex.Init("_MainTex");
                       ids.secondTex.Init("_SecondTex");
                       ids.thirdTex.Init("_ThirdTex");
                       ids.flipParam.Init("_FlipParam");
                       ids.alphaParam.Init("_AlphaParam");
                   });
    return ids;
}

// Searches the first subshader only, so the caller must have checked that there is one. What is
// stored is the position in the shader's own pass list, which need not equal the enumerator: if
// the composite pass stood sixth there, passes[3] would become 5. Null passes are skipped, the
// first match wins, and a pass that is not found is logged and stays -1 without failing the
// material.
void FindPasses(const ParsedShader& parsed)
{
    const RuntimeSubShader& subShader = parsed.GetSubShader(0);
    for (int i = 0; i < kVideoDecodePassCount; ++i)
    {
        s_Decode.passes[i] = -1;
        for (size_t p = 0; p < subShader.passes.size(); ++p)
            if (subShader.passes[p] != nullptr &&
                CaseInsensitiveCompare(subShader.passes[p]->name.CStr(), kPassNames[i]) == 0)
            {
                s_Decode.passes[i] = int(p);
                break;
            }
        if (s_Decode.passes[i] < 0)
            ErrorString(FormatString("Could not find video decode shader pass %s", kPassNames[i]));
    }
}
} // namespace

Material* GetVideoDecodeMaterial()
{
    // The lookup is repeated on later calls for as long as the reference is null, so a shader that
    // was not found at first can still be picked up.
    if (s_Decode.shader.IsNull())
    {
        ScriptMapper* mapper = GetScriptMapper();
        s_Decode.shader = PPtr<Shader>(mapper != nullptr ? mapper->FindShader(kShaderName) : nullptr);
    }
    Shader* shader = s_Decode.shader.Resolve();
    Material* material = ObjectCast<Material>(ResolvePPtr(s_Decode.materialID));
    bool created = false;
    if (material == nullptr && shader != nullptr)
    {
        material = Material::CreateMaterial(shader, kDecodeHideFlags);
        s_Decode.materialID = material != nullptr ? material->GetInstanceID() : 0;
        created = material != nullptr;
    }
    else if (material != nullptr && shader != nullptr && material->GetShader() != shader)
        material->SetShader(shader);
    if (material == nullptr)
    {
        ErrorString(FormatString("Could not find material %s", kShaderName));
        return nullptr;
    }
    // The checks go by the material's own shader, because an existing material is still used when
    // the shader reference does not resolve.
    Shader* used = material->GetShader();
    if (used == nullptr)
    {
        ErrorString(FormatString("Material %s contains no shader.", kShaderName));
        return nullptr;
    }
    const ParsedShader* parsed = used->GetParsedForm();
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0)
    {
        ErrorString(
            FormatString("Shader %s in material %s contains no internal shader.", used->GetName(), kShaderName));
        return nullptr;
    }
    if (created)
        FindPasses(*parsed);
    return material;
}

int GetVideoDecodePassIndex(VideoDecodePass pass)
{
    // The answer -1 covers both a value outside the table, the count enumerator included, and a
    // pass the shader lacks.
    return pass >= 0 && pass < kVideoDecodePassCount ? s_Decode.passes[pass] : -1;
}

int GetCompositePass(ShaderPass** pass)
{
    const int index = s_Decode.passes[kVideoDecodeComposite];
    // The pass object is looked up only on request. The output is cleared first, so it stays null
    // unless the material, its shader, the parsed form and the index all hold.
    if (pass != nullptr)
    {
        *pass = nullptr;
        Material* material = GetVideoDecodeMaterial();
        Shader* shader = material != nullptr ? material->GetShader() : nullptr;
        const ParsedShader* parsed = shader != nullptr ? shader->GetParsedForm() : nullptr;
        if (parsed != nullptr && parsed->GetSubShaderCount() > 0 && index >= 0 &&
            size_t(index) < parsed->GetSubShader(0).passes.size())
            *pass = parsed->GetSubShader(0).passes[size_t(index)];
    }
    return index;
}

bool ConvertPlanesToTexture(const VideoPlaneTextures& planes, RenderTexture* target)
{
    Material* material = GetVideoDecodeMaterial();
    if (material == nullptr || planes.luma == nullptr)
        return false;
    const PropertyIds& ids = Properties();
    // With interleaved chroma this one texture carries both components, and the third texture is
    // left as it was.
    material->SetTexture(ids.secondTex, planes.firstChroma);
    VideoDecodePass pass;
    if (planes.separateChroma)
    {
        material->SetTexture(ids.thirdTex, planes.secondChroma);
        const bool mediaFoundation =
            planes.kind == kVideoMediaKindMovie || planes.kind == kVideoMediaKindMediaFoundation;
        // The media kind matters only for separate chroma planes with alpha: kind 0 or 1 takes
        // kVideoDecodeYCbCrAToRGBA, while kind 4 takes kVideoDecodeYCbCrAToRGBAFull. Without
        // alpha, both take kVideoDecodeYCbCrToRGB1.
        pass = !planes.alpha     ? kVideoDecodeYCbCrToRGB1
               : mediaFoundation ? kVideoDecodeYCbCrAToRGBA
                                 : kVideoDecodeYCbCrAToRGBAFull;
    }
    else
        pass = planes.alpha ? kVideoDecodeSemiPlanarAToRGBA : kVideoDecodeSemiPlanarToRGB1;
    // The material is shared across the process, so the flip value is set on each conversion
    // instead of being assumed to be 0 still.
    material->SetFloat(ids.flipParam, 0.0f);
    // A missing pass (-1) is still passed on. The target is bound and the
    // luma picture is the blit's source texture, as for any blit into a
    // texture.
    return Graphics::BlitMaterial(planes.luma, target, material, s_Decode.passes[pass],
                                  kBlitBindTarget | kBlitSetMainTexture, -1);
}
