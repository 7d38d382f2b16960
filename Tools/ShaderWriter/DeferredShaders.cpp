/*
 * Builds the texts of the hidden shaders for deferred and pre-pass lighting, reflections, stencil
 * writes, depth with normals, motion vectors and cube map filtering, and appends the matching
 * passes to a lit shader. Shared GLSL fragments are joined into a vertex and a fragment text, GLSL
 * adds the version and defines, PassOf makes one program per keyword set with its render state,
 * and OneSubShader packs the passes. The fragments find each other by name, so varyings, uniforms
 * and the order of joining have to agree. Without HDR, light is stored as exp2(-light), so that
 * multiplying in the buffer adds lights, and later passes undo it with -log2.
 */
#include "Tools/ShaderWriter/DeferredShaders.h"

#include <string>
#include <vector>

#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Tools/ShaderWriter/GLSLProgramWriter.h"

namespace
{
constexpr int32_t kGLCore = 6;
// These are floats because render state is stored as SerializedShaderFloatValue, which can also be
// bound to a material property.
constexpr float kLessEqual = 4.0f, kAlways = 8.0f, kEqual = 3.0f;
constexpr float kNoCull = 0.0f, kBackCull = 2.0f;
// One bit per vertex channel, combined into a pass's source mask: position with normal gives 3,
// position with texture coordinate gives 9.
constexpr uint32_t kVertexChannel = 1u << 0, kNormalChannel = 1u << 1, kUVChannel = 1u << 3;

// Each matrix arrives as an array of its four columns, so a product is the sum of the columns
// weighted by the vector's components. Element 3 is the translation, which counts in full for a
// point with w 1. The text carries its own uniform declarations and must come before the main that
// calls Place.
constexpr char kPlacement[] =
    "uniform vec4 hlslcc_mtx4x4sorvi_ObjectToWorld[4];\n"
    "uniform vec4 hlslcc_mtx4x4sorvi_MatrixVP[4];\n"
    "vec4 Place(vec4 p) {\n"
    "    vec4 w = hlslcc_mtx4x4sorvi_ObjectToWorld[0] * p.x + "
    "hlslcc_mtx4x4sorvi_ObjectToWorld[1] * p.y +\n"
    "             hlslcc_mtx4x4sorvi_ObjectToWorld[2] * p.z + "
    "hlslcc_mtx4x4sorvi_ObjectToWorld[3] * p.w;\n"
    "    return hlslcc_mtx4x4sorvi_MatrixVP[0] * w.x + hlslcc_mtx4x4sorvi_MatrixVP[1] * w.y +\n"
    "           hlslcc_mtx4x4sorvi_MatrixVP[2] * w.z + hlslcc_mtx4x4sorvi_MatrixVP[3] * w.w;\n"
    "}\n";

// Quads of blits and cube faces: their corners through the view and
// projection alone (the world matrix is left as it was).
constexpr char kScreenPlacement[] =
    "uniform vec4 hlslcc_mtx4x4sorvi_MatrixVP[4];\n"
    "vec4 PlaceOnScreen(vec4 p) {\n"
    "    return hlslcc_mtx4x4sorvi_MatrixVP[0] * p.x + hlslcc_mtx4x4sorvi_MatrixVP[1] * p.y +\n"
    "           hlslcc_mtx4x4sorvi_MatrixVP[2] * p.z + hlslcc_mtx4x4sorvi_MatrixVP[3] * p.w;\n"
    "}\n";

// The world position of a pixel from the depth texture (the device writes
// 0.5 + 0.5 z of the 0..1 clip depth, so 2 d - 1 undoes it), along the ray from
// the camera through the drawn point (the volume's surface, or for screen
// rectangles the world point carried in the normal). Under a perspective
// camera the depth is the reciprocal one of "_ZBufferParams" and the point
// lies along the ray; under an orthographic one ("sorvi_OrthoParams".w 1) it
// runs linearly from the near to the far plane (far to near when reversed,
// which "_ZBufferParams".x > 0 tells) and the point lies straight ahead of the
// drawn one. ViewDirection is the direction the camera sees the point in.
constexpr char kRayVertex[] =
    "in vec4 in_POSITION0;\n"
    "in vec3 in_NORMAL0;\n"
    "out vec3 ray;\n"
    "uniform vec4 hlslcc_mtx4x4sorvi_ObjectToWorld[4];\n"
    "uniform vec4 hlslcc_mtx4x4sorvi_MatrixVP[4];\n"
    "uniform vec4 _WorldSpaceCameraPos;\n"
    "uniform float _LightAsQuad;\n"
    "void main() {\n"
    "    vec4 p = vec4(in_POSITION0.xyz, 1.0);\n"
    "    vec4 w = hlslcc_mtx4x4sorvi_ObjectToWorld[0] * p.x + hlslcc_mtx4x4sorvi_ObjectToWorld[1] * p.y +\n"
    "             hlslcc_mtx4x4sorvi_ObjectToWorld[2] * p.z + hlslcc_mtx4x4sorvi_ObjectToWorld[3];\n"
    "    ray = mix(w.xyz, in_NORMAL0, _LightAsQuad) - _WorldSpaceCameraPos.xyz;\n"
    "    gl_Position = hlslcc_mtx4x4sorvi_MatrixVP[0] * w.x + hlslcc_mtx4x4sorvi_MatrixVP[1] * w.y +\n"
    "                  hlslcc_mtx4x4sorvi_MatrixVP[2] * w.z + hlslcc_mtx4x4sorvi_MatrixVP[3] * w.w;\n"
    "}\n";

// The ray needs no set length, because the perspective branch divides by its part along the view
// axis. With along 4 and an eye depth of 10 the ray is scaled by 2.5; the orthographic branch
// instead moves the drawn point 6 units forward. The text calls SorviScreenUV and SorviClipDepth,
// so kDeviceConventionsGLSL has to stand before it, and the vertex stage must write a vec3 named
// ray.
constexpr char kWorldFromDepth[] =
    "uniform sampler2D _CameraDepthTexture;\n"
    "uniform vec4 _ScreenParams;\n"
    "uniform vec4 _ZBufferParams;\n"
    "uniform vec4 _ProjectionParams;\n"
    "uniform vec4 sorvi_OrthoParams;\n"
    "uniform vec4 _WorldSpaceCameraPos;\n"
    "uniform vec4 hlslcc_mtx4x4sorvi_CameraToWorld[4];\n"
    "in vec3 ray;\n"
    "vec2 ScreenUV() { return SorviScreenUV(_ScreenParams, _ProjectionParams); }\n"
    "vec3 CameraForward() { return normalize(hlslcc_mtx4x4sorvi_CameraToWorld[2].xyz); }\n"
    "bool Orthographic() { return sorvi_OrthoParams.w > 0.5; }\n"
    "vec3 WorldAt(vec2 uv) {\n"
    "    float d = SorviClipDepth(texture(_CameraDepthTexture, uv).r);\n"
    "    vec3 forward = CameraForward();\n"
    "    float along = dot(ray, forward);\n"
    "    if (Orthographic()) {\n"
    "        float n = _ProjectionParams.y, f = _ProjectionParams.z;\n"
    "        float eye = _ZBufferParams.x > 0.0 ? mix(f, n, d) : mix(n, f, d);\n"
    "        return _WorldSpaceCameraPos.xyz + ray + forward * (eye - along);\n"
    "    }\n"
    "    float eye = 1.0 / (_ZBufferParams.z * d + _ZBufferParams.w);\n"
    "    return _WorldSpaceCameraPos.xyz + ray * (eye / along);\n"
    "}\n"
    "vec3 ViewDirection(vec3 world) {\n"
    "    return Orthographic() ? CameraForward() : normalize(world - _WorldSpaceCameraPos.xyz);\n"
    "}\n";

} // namespace

// LightAt passes the squared distance times _LightPos.w as t. From 0.64 on, a linear factor takes
// the curve down to zero at 1, so that the light has no visible edge: t 0.64 gives 1/17, about
// 0.059, and t 0.82 gives 1/21.5 times 0.5, about 0.023.
const char kLightFalloffGLSL[] = "float Falloff(float t) {\n"
                                 "    if (t > 1.0) return 0.0;\n"
                                 "    float a = 1.0 / (1.0 + 25.0 * t);\n"
                                 "    if (t >= 0.64) a *= 1.0 - (t - 0.64) / 0.36;\n"
                                 "    return a;\n"
                                 "}\n";

namespace
{
// The light at a world position along a normal (light-type define first).
constexpr char kLightAt[] =
    "uniform vec4 _LightPos;\n"
    "uniform vec4 _LightDir;\n"
    "uniform vec4 _LightColor;\n"
    "uniform vec4 hlslcc_mtx4x4sorvi_WorldToLight[4];\n"
    "uniform sampler2D _LightTexture0;\n"
    "vec3 LightAt(vec3 world, vec3 n) {\n"
    "#if defined(LIGHT_DIRECTIONAL)\n"
    "    vec3 l = -_LightDir.xyz;\n"
    "    float atten = 1.0;\n"
    "#else\n"
    "    vec3 toLight = _LightPos.xyz - world;\n"
    "    float atten = Falloff(dot(toLight, toLight) * _LightPos.w);\n"
    "    vec3 l = normalize(toLight);\n"
    "#endif\n"
    "#if defined(LIGHT_SPOT)\n"
    "    vec4 p = hlslcc_mtx4x4sorvi_WorldToLight[0] * world.x + hlslcc_mtx4x4sorvi_WorldToLight[1] * world.y +\n"
    "             hlslcc_mtx4x4sorvi_WorldToLight[2] * world.z + hlslcc_mtx4x4sorvi_WorldToLight[3];\n"
    "    vec2 cone = p.xy / p.w;\n"
    "    float inside = (p.w < 0.0 && length(cone - 0.5) < 0.5) ? 1.0 : 0.0;\n"
    "    atten *= inside * texture(_LightTexture0, cone).a;\n"
    "#endif\n"
    "    return _LightColor.rgb * max(0.0, dot(n, normalize(l))) * atten;\n"
    "}\n";

// The light's shadow at a world position (screen position uv): its map
// compared through "sorvi_WorldToShadow0" (over w, for a spot light's
// perspective), its cube of distances over the range ("_LightPositionRange",
// with 3% of slack) or the screen-space mask, which holds the final value.
// Map and cube are lightened by the strength ("_LightShadowData".x is
// 1 - strength) and faded out towards the shadow distance (z and w of
// "_LightShadowData" over the view depth, or over the distance to the fade
// centre when "sorvi_ShadowFadeCenterAndType".w is 1).
constexpr char kShadowAt[] =
    "uniform vec4 _LightShadowData;\n"
    "uniform vec4 sorvi_ShadowFadeCenterAndType;\n"
    "#if defined(SHADOWS_DEPTH_ON)\n"
    "uniform vec4 hlslcc_mtx4x4sorvi_WorldToShadow0[4];\n"
    "uniform sampler2DShadow hlslcc_zcmp_ShadowMapTexture;\n"
    "#elif defined(SHADOWS_CUBE_ON)\n"
    "uniform samplerCube _ShadowMapTexture;\n"
    "uniform vec4 _LightPositionRange;\n"
    "#elif defined(SHADOWS_SCREEN_ON)\n"
    "uniform sampler2D _ShadowMapTexture;\n"
    "#endif\n"
    "float FadedShadow(float lit, vec3 world) {\n"
    "    float shadow = _LightShadowData.x + lit * (1.0 - _LightShadowData.x);\n"
    "    float depth = dot(world - _WorldSpaceCameraPos.xyz, CameraForward());\n"
    "    float away = mix(depth, distance(world, sorvi_ShadowFadeCenterAndType.xyz), "
    "sorvi_ShadowFadeCenterAndType.w);\n"
    "    return mix(shadow, 1.0, clamp(away * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0));\n"
    "}\n"
    "float ShadowAt(vec3 world, vec2 uv) {\n"
    "#if defined(SHADOWS_DEPTH_ON)\n"
    "    vec4 c = hlslcc_mtx4x4sorvi_WorldToShadow0[0] * world.x + hlslcc_mtx4x4sorvi_WorldToShadow0[1] * world.y +\n"
    "             hlslcc_mtx4x4sorvi_WorldToShadow0[2] * world.z + hlslcc_mtx4x4sorvi_WorldToShadow0[3];\n"
    "    return FadedShadow(texture(hlslcc_zcmp_ShadowMapTexture, c.xyz / c.w), world);\n"
    "#elif defined(SHADOWS_CUBE_ON)\n"
    "    vec3 v = world - _LightPositionRange.xyz;\n"
    "    float mine = length(v) * _LightPositionRange.w * 0.97;\n"
    "    return FadedShadow(texture(_ShadowMapTexture, v).r < mine ? 0.0 : 1.0, world);\n"
    "#elif defined(SHADOWS_SCREEN_ON)\n"
    "    return texture(_ShadowMapTexture, uv).r;\n"
    "#else\n"
    "    return 1.0;\n"
    "#endif\n"
    "}\n";

std::string GLSL(const std::string& defines, const std::string& vertex, const std::string& fragment)
{
    GLSLProgramText text;
    // The version directive has to be the first thing in a GLSL text, so the defines follow it.
    // They sit in the common part, where both stages see them.
    text.common = "#version 330\n" + defines;
    text.vertex = vertex;
    text.fragment = fragment;
    return WriteGLSLProgramText(text);
}

std::string PlacedVertex()
{
    // This stage passes nothing on to the fragment stage, so the fragment texts paired with it
    // either work out their own screen position or need none.
    return std::string("in vec4 in_POSITION0;\n") + kPlacement +
           "void main() { gl_Position = Place(vec4(in_POSITION0.xyz, 1.0)); }\n";
}

// A property-bound state value with its default.
SerializedShaderFloatValue Bound(const char* property, float value)
{
    SerializedShaderFloatValue bound(value);
    bound.name.Init(property);
    return bound;
}

// A pass with one program per keyword set: make(keywords) gives the text.
template <class Make>
ShaderPassText PassOf(const std::vector<std::vector<std::string>>& variants, Make make, float zTest, bool zWrite,
                      float cull, uint32_t channels)
{
    // Only depth test, depth write and culling are set here; callers add blending, stencil, names
    // and tags to the returned pass. make runs during this call, once per keyword set, so a lambda
    // that captures the caller's locals by reference is fine.
    ShaderPassText pass;
    pass.state.zTest = SerializedShaderFloatValue(zTest);
    pass.state.zWrite = SerializedShaderFloatValue(zWrite ? 1.0f : 0.0f);
    pass.state.culling = SerializedShaderFloatValue(cull);
    for (const std::vector<std::string>& keywords : variants)
    {
        const std::string program = make(keywords);
        // The program text holds both stages, so the same string goes into the vertex and the
        // fragment list. Both lists get their variants in the same order.
        for (int stage : {kShaderStageVertex, kShaderStageFragment})
        {
            ShaderVariantText variant;
            variant.keywords = keywords;
            variant.programs[kShaderPlatformGLCore] = ShaderProgramText{kGLCore, program};
            if (stage == kShaderStageVertex)
            {
                // Only the vertex variant describes the vertex data; the fragment variant keeps
                // its defaults.
                variant.sourceMask = channels;
                variant.channels = {{0, 0}};
                if ((channels & kNormalChannel) != 0)
                    variant.channels.push_back({1, 1});
            }
            pass.stages[stage].push_back(variant);
        }
    }
    return pass;
}

void SetBlend(ShaderPassText& pass, const SerializedShaderFloatValue& source,
              const SerializedShaderFloatValue& destination)
{
    // Colour and alpha share the same factors, and only the first render target is changed.
    pass.state.rtBlend[0].srcBlend = pass.state.rtBlend[0].srcBlendAlpha = source;
    pass.state.rtBlend[0].destBlend = pass.state.rtBlend[0].destBlendAlpha = destination;
}

bool Has(const std::vector<std::string>& keywords, const char* keyword)
{
    for (const std::string& k : keywords)
        if (k == keyword)
            return true;
    return false;
}

// #defines for the light type and the HDR state of a variant.
std::string LightDefines(const std::vector<std::string>& keywords)
{
    // A set with neither SPOT nor POINT counts as directional, so one of the three light defines
    // is present in each variant and LightAt can branch on them.
    std::string defines;
    if (Has(keywords, "SPOT"))
        defines += "#define LIGHT_SPOT 1\n";
    else if (Has(keywords, "POINT"))
        defines += "#define LIGHT_POINT 1\n";
    else
        defines += "#define LIGHT_DIRECTIONAL 1\n";
    if (Has(keywords, "SORVI_HDR_ON"))
        defines += "#define HDR 1\n";
    // The define is the keyword with _ON appended, the name kShadowAt tests: SHADOWS_CUBE becomes
    // SHADOWS_CUBE_ON. With no shadow keyword ShadowAt returns 1 and the light stays unshadowed.
    for (const char* shadows : {"SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE"})
        if (Has(keywords, shadows))
            defines += std::string("#define ") + shadows + "_ON 1\n";
    return defines;
}

// Each light type unshadowed and with the shadows it can have: a directional
// light's map or screen-space mask, a spot light's map, a point light's cube.
std::vector<std::vector<std::string>> LightVariants(bool withHDR)
{
    // The table yields three sets for directional lights and two each for point and spot lights: 7
    // variants, or 14 with HDR. A new shadow kind needs an entry here and also in LightDefines and
    // kShadowAt.
    const std::pair<const char*, std::vector<const char*>> kTypes[] = {
        {"DIRECTIONAL", {"SHADOWS_DEPTH", "SHADOWS_SCREEN"}}, {"POINT", {"SHADOWS_CUBE"}}, {"SPOT", {"SHADOWS_DEPTH"}}};
    std::vector<std::vector<std::string>> variants;
    for (const auto& [type, shadows] : kTypes)
    {
        std::vector<std::vector<std::string>> sets = {{type}};
        for (const char* shadow : shadows)
            sets.push_back({type, shadow});
        for (const std::vector<std::string>& set : sets)
        {
            variants.push_back(set);
            if (withHDR)
            {
                // The HDR copy directly follows its plain set, so SPOT with SHADOWS_DEPTH comes
                // just before the same two keywords with SORVI_HDR_ON added.
                variants.push_back(set);
                variants.back().push_back("SORVI_HDR_ON");
            }
        }
    }
    return variants;
}

ShaderText OneSubShader(const char* name, std::vector<ShaderPassText> passes)
{
    ShaderText text;
    text.name = name;
    ShaderSubShaderText subShader;
    // The order of the list becomes the order of the passes in the shader, so callers must keep it
    // stable for code that picks a pass by its index.
    subShader.passes = std::move(passes);
    text.subShaders.push_back(std::move(subShader));
    return text;
}

// The light passes: albedo from the G-buffer (deferred) or 1 (pre-pass).
std::string LightProgram(const std::vector<std::string>& keywords, bool deferred, bool multiplied)
{
    // GLSL wants a function declared before it is called, which fixes this order: WorldAt uses the
    // device conventions, LightAt uses Falloff, and FadedShadow uses CameraForward and the camera
    // position declared in kWorldFromDepth.
    std::string fragment = std::string(kDeviceConventionsGLSL) + kWorldFromDepth + kLightFalloffGLSL + kLightAt +
                           kShadowAt + "out vec4 fragColor;\n";
    if (deferred)
        fragment += "uniform sampler2D _CameraGBufferTexture0;\nuniform sampler2D _CameraGBufferTexture2;\n";
    else
        fragment += "uniform sampler2D _CameraNormalsTexture;\n";
    // The drawn geometry only marks which pixels to light. The lit point comes from the depth
    // texture at the pixel's own screen position, not from the surface of the light volume.
    fragment += "void main() {\n"
                "    vec2 uv = ScreenUV();\n"
                "    vec3 world = WorldAt(uv);\n";
    // Normals are stored moved from -1..1 to 0..1, so a stored 0.5 means 0. Normalizing afterwards
    // removes the length error of a texture with few bits.
    fragment += deferred ? "    vec3 n = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);\n"
                           "    vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;\n"
                         : "    vec3 n = normalize(texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0);\n"
                           "    vec3 albedo = vec3(1.0);\n";
    fragment += "    vec3 light = albedo * LightAt(world, n) * ShadowAt(world, uv);\n";
    // Multiplying encoded values adds the lights: two lights of strength 1 store 0.5 each, the
    // buffer ends at 0.25 of its start, and -log2(0.25) gives 2. The pass's blend factors must fit
    // the form chosen here.
    fragment += multiplied ? "    fragColor = vec4(exp2(-light), 1.0);\n" : "    fragColor = vec4(light, 1.0);\n";
    fragment += "}\n";
    return GLSL(LightDefines(keywords), kRayVertex, fragment);
}

std::string FullScreenVertex()
{
    // The output name uv has to match the input of the fragment texts used with this stage.
    return std::string("in vec4 in_POSITION0;\nin vec4 in_TEXCOORD0;\nout vec2 uv;\n") + kScreenPlacement +
           "void main() { uv = in_TEXCOORD0.xy; gl_Position = PlaceOnScreen(vec4(in_POSITION0.xyz, 1.0)); }\n";
}

// A face quad: the direction into the cube in texture coordinate 0.
std::string CubeVertex()
{
    // The direction is passed on without normalizing, since a cube lookup depends only on where it
    // points; the blur normalizes it itself because it builds offsets around it.
    return std::string("in vec4 in_POSITION0;\nin vec4 in_TEXCOORD0;\nout vec3 direction;\n") + kScreenPlacement +
           "void main() {\n"
           "    direction = in_TEXCOORD0.xyz;\n"
           "    gl_Position = PlaceOnScreen(vec4(in_POSITION0.xyz, 1.0));\n"
           "}\n";
}

ShaderText CubeShader(const char* name, const std::string& fragment, std::vector<SerializedProperty> properties)
{
    // One variant without keywords, drawn over everything: no depth test to fail, no depth write
    // and no culling. The fragment text has to declare direction as a vec3 input, because
    // CubeVertex writes it.
    ShaderPassText pass = PassOf(
        {{}}, [&](const std::vector<std::string>&) { return GLSL("", CubeVertex(), fragment); }, kAlways, false,
        kNoCull, kVertexChannel | kUVChannel);
    ShaderText text = OneSubShader(name, {pass});
    text.properties = std::move(properties);
    return text;
}
} // namespace

ShaderText MakeDeferredShadingShaderText()
{
    // One pass serves both encodings, with the multiplied form for each variant that lacks
    // SORVI_HDR_ON. That is why the blend factors below are material properties: whoever draws
    // without HDR has to set factors that multiply, while the defaults of 1 and 1 add.
    ShaderPassText light = PassOf(
        LightVariants(true),
        [](const std::vector<std::string>& k) { return LightProgram(k, true, !Has(k, "SORVI_HDR_ON")); }, kLessEqual,
        false, kBackCull, kVertexChannel | kNormalChannel);
    SetBlend(light, Bound("_SrcBlend", 1.0f), Bound("_DstBlend", 1.0f));
    // Turns the encoded light buffer back into plain light: a stored 0.5 becomes 1 and an
    // untouched 1 becomes 0.
    const std::string final = GLSL("", FullScreenVertex(),
                                   "uniform sampler2D _LightBuffer;\n"
                                   "in vec2 uv;\n"
                                   "out vec4 fragColor;\n"
                                   "void main() { fragColor = vec4(-log2(texture(_LightBuffer, uv).rgb), 1.0); }\n");
    ShaderPassText finalPass = PassOf(
        {{}}, [&](const std::vector<std::string>&) { return final; }, kAlways, false, kNoCull,
        kVertexChannel | kUVChannel);
    // Only pixels the G-buffer pass drew (stencil bit 7).
    finalPass.state.stencilRef = SerializedShaderFloatValue(128.0f);
    // Reference and read mask are both 128, so only the top bit is compared: a stencil value of
    // 193 passes and 65 does not. The write mask of 0 keeps the stencil as it was.
    finalPass.state.stencilReadMask = SerializedShaderFloatValue(128.0f);
    finalPass.state.stencilWriteMask = SerializedShaderFloatValue(0.0f);
    // The state keeps a general, a front and a back comparison, so all three are set and the test
    // does not depend on which way the quad faces.
    finalPass.state.stencilOp.comp = SerializedShaderFloatValue(kEqual);
    finalPass.state.stencilOpFront.comp = SerializedShaderFloatValue(kEqual);
    finalPass.state.stencilOpBack.comp = SerializedShaderFloatValue(kEqual);
    ShaderText text = OneSubShader("Hidden/Internal-DeferredShading", {light, finalPass});
    // White as the default for _LightTexture0 gives an alpha of 1, so a spot light without a
    // cookie keeps its full strength inside the cone. The two blend defaults repeat those bound to
    // the light pass above.
    text.properties = {MakeShaderProperty("_LightTexture0", kSerializedPropTexture, 0, 0, 0, 0, "white"),
                       MakeShaderProperty("_LightTextureB0", kSerializedPropTexture, 0, 0, 0, 0, "white"),
                       MakeShaderProperty("_SrcBlend", kSerializedPropFloat, 1),
                       MakeShaderProperty("_DstBlend", kSerializedPropFloat, 1)};
    return text;
}

ShaderText MakePrePassLightingShaderText()
{
    // The two encodings are two passes here, not a keyword, so the variants come without HDR: pass
    // 0 writes the exp2 form and pass 1 plain light. In each, the last argument of LightProgram
    // and the blend factors belong together and have to be changed together.
    ShaderPassText ldr = PassOf(
        LightVariants(false), [](const std::vector<std::string>& k) { return LightProgram(k, false, true); },
        kLessEqual, false, kBackCull, kVertexChannel | kNormalChannel);
    SetBlend(ldr, SerializedShaderFloatValue(2.0f), SerializedShaderFloatValue(0.0f));
    ShaderPassText hdr = PassOf(
        LightVariants(false), [](const std::vector<std::string>& k) { return LightProgram(k, false, false); },
        kLessEqual, false, kBackCull, kVertexChannel | kNormalChannel);
    SetBlend(hdr, SerializedShaderFloatValue(1.0f), SerializedShaderFloatValue(1.0f));
    ShaderText text = OneSubShader("Hidden/Internal-PrePassLighting", {ldr, hdr});
    text.properties = {MakeShaderProperty("_LightTexture0", kSerializedPropTexture, 0, 0, 0, 0, "white"),
                       MakeShaderProperty("_LightTextureB0", kSerializedPropTexture, 0, 0, 0, 0, "white")};
    return text;
}

ShaderText MakeDeferredReflectionsShaderText()
{
    // The view direction is mirrored at the stored normal to look up the probe, and alpha carries
    // how much the probe counts. Inside the box the distance outside is 0 and the weight 1; half a
    // unit outside on one axis, with 2 in sorvi_SpecCube1_ProbePosition.w, gives 0.75. The largest
    // axis decides, so the weight falls off in box-shaped shells.
    const std::string probe =
        GLSL("", kRayVertex,
             std::string(kDeviceConventionsGLSL) + kWorldFromDepth +
                 "uniform samplerCube sorvi_SpecCube0;\n"
                 "uniform vec4 sorvi_SpecCube0_BoxMin;\n"
                 "uniform vec4 sorvi_SpecCube0_BoxMax;\n"
                 "uniform vec4 sorvi_SpecCube1_ProbePosition;\n"
                 "uniform sampler2D _CameraGBufferTexture2;\n"
                 "out vec4 fragColor;\n"
                 "void main() {\n"
                 "    vec2 uv = ScreenUV();\n"
                 "    vec3 world = WorldAt(uv);\n"
                 "    vec3 n = normalize(texture(_CameraGBufferTexture2, uv).xyz * 2.0 - 1.0);\n"
                 "    vec3 r = reflect(ViewDirection(world), n);\n"
                 "    vec3 outside = max(max(sorvi_SpecCube0_BoxMin.xyz - world, world - sorvi_SpecCube0_BoxMax.xyz), "
                 "0.0);\n"
                 "    float weight = clamp(1.0 - max(outside.x, max(outside.y, outside.z)) / "
                 "sorvi_SpecCube1_ProbePosition.w, 0.0, 1.0);\n"
                 "    fragColor = vec4(texture(sorvi_SpecCube0, r).rgb, weight);\n"
                 "}\n");
    ShaderPassText probePass = PassOf(
        {{}}, [&](const std::vector<std::string>&) { return probe; }, kLessEqual, false, kBackCull,
        kVertexChannel | kNormalChannel);
    // The factors are properties so that one program can either replace what is there or mix by
    // the weight in alpha, as the caller chooses.
    SetBlend(probePass, Bound("_SrcBlend", 1.0f), Bound("_DstBlend", 0.0f));
    auto composite = [](const std::vector<std::string>& keywords)
    {
        // The gathered reflections are tinted by the second G-buffer texture and then added to the
        // light. Without HDR they take the same exp2 form as the light passes, so that they can be
        // multiplied into the same kind of buffer; a reflection of 0 becomes 1 and changes
        // nothing.
        return GLSL(Has(keywords, "SORVI_HDR_ON") ? "#define HDR 1\n" : "", PlacedVertex(),
                    std::string("uniform vec4 _ScreenParams;\nuniform vec4 _ProjectionParams;\n") +
                        kDeviceConventionsGLSL +
                        "vec2 ScreenUV() { return SorviScreenUV(_ScreenParams, _ProjectionParams); }\n" +
                        "uniform sampler2D _CameraReflectionsTexture;\n"
                        "uniform sampler2D _CameraGBufferTexture1;\n"
                        "out vec4 fragColor;\n"
                        "void main() {\n"
                        "    vec2 uv = ScreenUV();\n"
                        "    vec3 reflected = texture(_CameraReflectionsTexture, uv).rgb * "
                        "texture(_CameraGBufferTexture1, uv).rgb;\n"
                        "#if defined(HDR)\n"
                        "    fragColor = vec4(reflected, 0.0);\n"
                        "#else\n"
                        "    fragColor = vec4(exp2(-reflected), 1.0);\n"
                        "#endif\n"
                        "}\n");
    };
    // The screen position comes from the pixel itself, so the geometry needs only its positions.
    ShaderPassText compositePass = PassOf({{}, {"SORVI_HDR_ON"}}, composite, kAlways, false, kNoCull, kVertexChannel);
    SetBlend(compositePass, Bound("_SrcBlend", 1.0f), Bound("_DstBlend", 1.0f));
    ShaderText text = OneSubShader("Hidden/Internal-DeferredReflections", {probePass, compositePass});
    text.properties = {MakeShaderProperty("_SrcBlend", kSerializedPropFloat, 1),
                       MakeShaderProperty("_DstBlend", kSerializedPropFloat, 0)};
    return text;
}

ShaderText MakeStencilWriteShaderText()
{
    // The fragment stage is empty because only the depth and stencil tests of the draw matter.
    // Culling is off so that front and back faces both reach the stencil. PassOf sets no stencil
    // state, so what gets written depends on state this function leaves alone.
    const std::string program = GLSL("", PlacedVertex(), "void main() {}\n");
    return OneSubShader("Hidden/Internal-StencilWrite",
                        {PassOf(
                            {{}}, [&](const std::vector<std::string>&) { return program; }, kLessEqual, false, kNoCull,
                            kVertexChannel)});
}

ShaderText MakeCombineDepthNormalsShaderText()
{
    // Linear depth is split over two 8-bit channels: 0.5 gives a high part of 127/255 and a
    // remainder of 0.5, and high + remainder / 255 restores it. The normal is turned into view
    // space with the first three matrix columns only, as a direction must not pick up the
    // translation. Just its x and y are stored, moved to 0..1.
    const std::string program =
        GLSL("", FullScreenVertex(),
             "uniform sampler2D _CameraDepthTexture;\n"
             "uniform sampler2D _CameraNormalsTexture;\n"
             "uniform vec4 _ZBufferParams;\n"
             "uniform vec4 hlslcc_mtx4x4sorvi_MatrixV[4];\n"
             "in vec2 uv;\n"
             "out vec4 fragColor;\n" +
                 std::string(kDeviceConventionsGLSL) +
                 "void main() {\n"
                 "    float d = SorviClipDepth(texture(_CameraDepthTexture, uv).r);\n"
                 "    float linear01 = 1.0 / (_ZBufferParams.x * d + _ZBufferParams.y);\n"
                 "    vec3 n = texture(_CameraNormalsTexture, uv).xyz * 2.0 - 1.0;\n"
                 "    vec3 v = (hlslcc_mtx4x4sorvi_MatrixV[0] * n.x + hlslcc_mtx4x4sorvi_MatrixV[1] * n.y + "
                 "hlslcc_mtx4x4sorvi_MatrixV[2] * n.z).xyz;\n"
                 "    float high = floor(linear01 * 255.0) / 255.0;\n"
                 "    fragColor = vec4(v.xy * 0.5 + 0.5, high, (linear01 - high) * 255.0);\n"
                 "}\n");
    return OneSubShader("Hidden/Internal-CombineDepthNormals",
                        {PassOf(
                            {{}}, [&](const std::vector<std::string>&) { return program; }, kAlways, false, kNoCull,
                            kVertexChannel | kUVChannel)});
}

namespace
{
// Object motion: the clip-space xy difference over w (halved) between the
// vertex through this frame's matrices and through the previous ones, none
// with "_ForceNoMotion"; pulled towards the camera by "_MotionVectorDepthBias".
std::string ObjectMotionProgram()
{
    // Both clip positions are passed on undivided, and the division by w happens per pixel, since
    // the quotient does not interpolate linearly. Clip space is 2 wide and the screen 1, hence the
    // half: a move from 0.1 to 0.2 stores 0.05. The bias is multiplied by clip.w so that it
    // survives the perspective division as a constant offset in depth. Only gl_Position uses
    // sorvi_MatrixVP; the motion itself uses _NonJitteredVP.
    return GLSL("",
                "in vec4 in_POSITION0;\n"
                "out vec4 current;\nout vec4 previous;\n"
                "uniform vec4 hlslcc_mtx4x4sorvi_ObjectToWorld[4];\n"
                "uniform vec4 hlslcc_mtx4x4sorvi_MatrixVP[4];\n"
                "uniform mat4 _NonJitteredVP;\nuniform mat4 _PreviousVP;\nuniform mat4 _PreviousM;\n"
                "uniform float _MotionVectorDepthBias;\n"
                "void main() {\n"
                "    vec4 p = vec4(in_POSITION0.xyz, 1.0);\n"
                "    vec4 w = hlslcc_mtx4x4sorvi_ObjectToWorld[0] * p.x + hlslcc_mtx4x4sorvi_ObjectToWorld[1] * p.y +\n"
                "             hlslcc_mtx4x4sorvi_ObjectToWorld[2] * p.z + hlslcc_mtx4x4sorvi_ObjectToWorld[3];\n"
                "    current = _NonJitteredVP * w;\n"
                "    previous = _PreviousVP * (_PreviousM * p);\n"
                "    vec4 clip = hlslcc_mtx4x4sorvi_MatrixVP[0] * w.x + hlslcc_mtx4x4sorvi_MatrixVP[1] * w.y +\n"
                "                hlslcc_mtx4x4sorvi_MatrixVP[2] * w.z + hlslcc_mtx4x4sorvi_MatrixVP[3] * w.w;\n"
                "    clip.z += _MotionVectorDepthBias * clip.w;\n"
                "    gl_Position = clip;\n"
                "}\n",
                "in vec4 current;\nin vec4 previous;\nuniform float _ForceNoMotion;\nout vec4 fragColor;\n"
                "void main() {\n"
                "    vec2 motion = (current.xy / current.w - previous.xy / previous.w) * 0.5;\n"
                "    fragColor = vec4(motion * (1.0 - _ForceNoMotion), 0.0, 1.0);\n"
                "}\n");
}

// Camera motion: each pixel's world point from the depth texture (the quad's
// normal is the world point under it at the near plane), through this
// frame's and the previous view-projection; with writeDepth the pixel's depth
// goes into the texture's own depth buffer too.
std::string CameraMotionProgram(bool writeDepth)
{
    // The same world point goes through both view-projections, so only the camera's own movement
    // shows up. The vertex stage must deliver ray as kWorldFromDepth expects it. With WRITE_DEPTH
    // the raw texture value goes to gl_FragDepth, without SorviClipDepth, because it returns to a
    // depth buffer and not into the position arithmetic.
    return GLSL(writeDepth ? "#define WRITE_DEPTH 1\n" : "",
                std::string("in vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nout vec3 ray;\n") + kScreenPlacement +
                    "uniform vec4 _WorldSpaceCameraPos;\n"
                    "void main() {\n"
                    "    ray = in_NORMAL0 - _WorldSpaceCameraPos.xyz;\n"
                    "    gl_Position = PlaceOnScreen(vec4(in_POSITION0.xyz, 1.0));\n"
                    "}\n",
                std::string(kDeviceConventionsGLSL) + kWorldFromDepth +
                    "uniform mat4 _NonJitteredVP;\nuniform mat4 _PreviousVP;\nout vec4 fragColor;\n"
                    "void main() {\n"
                    "    vec2 uv = ScreenUV();\n"
                    "    vec4 world = vec4(WorldAt(uv), 1.0);\n"
                    "    vec4 current = _NonJitteredVP * world;\n"
                    "    vec4 previous = _PreviousVP * world;\n"
                    "    fragColor = vec4((current.xy / current.w - previous.xy / previous.w) * 0.5, 0.0, 1.0);\n"
                    "#if defined(WRITE_DEPTH)\n"
                    "    gl_FragDepth = texture(_CameraDepthTexture, uv).r;\n"
                    "#endif\n"
                    "}\n");
}

ShaderPassText MotionPass(const std::string& program, float zTest, bool zWrite, uint32_t channels)
{
    ShaderPassText pass = PassOf(
        {{}}, [&](const std::vector<std::string>&) { return program; }, zTest, zWrite, kNoCull, channels);
    // The LightMode tag marks passes that draw objects with their own motion. The camera passes
    // below are built with PassOf directly and so carry neither this name nor the tag.
    pass.state.m_Name = "MOTIONVECTORS";
    pass.state.m_Tags.Add("LightMode", "MotionVectors");
    return pass;
}
} // namespace

ShaderText MakeMotionVectorsShaderText()
{
    // The order is objects, camera, then camera with depth, and the last two differ only in
    // writing depth. MotionPass turns culling off, so the object pass sets it back to back faces
    // afterwards.
    ShaderPassText objects = MotionPass(ObjectMotionProgram(), kLessEqual, false, kVertexChannel);
    objects.state.culling = SerializedShaderFloatValue(kBackCull);
    ShaderPassText camera = PassOf(
        {{}}, [](const std::vector<std::string>&) { return CameraMotionProgram(false); }, kAlways, false, kNoCull,
        kVertexChannel | kNormalChannel);
    // Depth write must be on for gl_FragDepth to reach the buffer, and the test that passes at any
    // depth lets each pixel replace what was stored there.
    ShaderPassText cameraWithDepth = PassOf(
        {{}}, [](const std::vector<std::string>&) { return CameraMotionProgram(true); }, kAlways, true, kNoCull,
        kVertexChannel | kNormalChannel);
    return OneSubShader("Hidden/Internal-MotionVectors", {objects, camera, cameraWithDepth});
}

ShaderText MakeCubeBlendShaderText()
{
    // Both cubes are read at the explicit mip level _Level, so the screen size of the quad does
    // not influence the choice. _value 0 shows only _TexA, 1 only _TexB, and the default 0.5 an
    // even mix.
    return CubeShader("Hidden/CubeBlend",
                      "uniform samplerCube _TexA;\nuniform samplerCube _TexB;\nuniform float _value;\n"
                      "uniform float _Level;\nin vec3 direction;\nout vec4 fragColor;\n"
                      "void main() { fragColor = mix(textureLod(_TexA, direction, _Level), "
                      "textureLod(_TexB, direction, _Level), _value); }\n",
                      {MakeShaderProperty("_TexA", kSerializedPropTexture, 0, 0, 0, 0, "grey", 4),
                       MakeShaderProperty("_TexB", kSerializedPropTexture, 0, 0, 0, 0, "grey", 4),
                       MakeShaderProperty("_value", kSerializedPropFloat, 0.5f)});
}

ShaderText MakeCubeCopyShaderText()
{
    // Copies one mip level per draw; the level has to be set for each, because it is read with
    // textureLod.
    return CubeShader("Hidden/CubeCopy",
                      "uniform samplerCube _MainTex;\nuniform float _Level;\nin vec3 direction;\n"
                      "out vec4 fragColor;\n"
                      "void main() { fragColor = textureLod(_MainTex, direction, _Level); }\n",
                      {MakeShaderProperty("_MainTex", kSerializedPropTexture, 0, 0, 0, 0, "grey", 4)});
}

ShaderText MakeCubeBlurShaderText()
{
    // Averages a square grid of samples around the direction, in a frame built from two axes
    // perpendicular to it. The helper axis is z when the direction leans mostly along x, and x
    // otherwise, so the cross product does not collapse to zero. A radius of 1.7 is floored to 1
    // and takes 9 samples, and radius 0 takes just the centre. A negative radius takes none; the
    // max then avoids a division by zero and the result is 0.
    return CubeShader(
        "Hidden/CubeBlur",
        "uniform samplerCube _MainTex;\nuniform float _Level;\nuniform float _Texel;\nuniform float _Scale;\n"
        "uniform float _Radius;\nin vec3 direction;\nout vec4 fragColor;\n"
        "void main() {\n"
        "    vec3 d = normalize(direction);\n"
        "    vec3 a = abs(d);\n"
        "    vec3 u = a.x > a.y && a.x > a.z ? vec3(0, 0, 1) : vec3(1, 0, 0);\n"
        "    vec3 v = normalize(cross(d, u));\n"
        "    u = cross(v, d);\n"
        "    vec4 sum = vec4(0.0);\n"
        "    float count = 0.0;\n"
        "    float r = floor(_Radius);\n"
        "    for (float i = -r; i <= r; i += 1.0)\n"
        "        for (float j = -r; j <= r; j += 1.0) {\n"
        "            sum += textureLod(_MainTex, d + (u * i + v * j) * _Texel * 2.0, _Level);\n"
        "            count += 1.0;\n"
        "        }\n"
        "    fragColor = sum / max(count, 1.0) * _Scale;\n"
        "}\n",
        {MakeShaderProperty("_MainTex", kSerializedPropTexture, 0, 0, 0, 0, "grey", 4)});
}

void AddDeferredLitPasses(ShaderText& litShader)
{
    auto litVertex = []
    {
        // The normal is turned by the first three columns of the world matrix, without the
        // translation. It is left unnormalized here and normalized per pixel, since interpolation
        // shortens it anyway.
        return std::string("in vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nout vec3 worldNormal;\n") + kPlacement +
               "void main() {\n"
               "    worldNormal = (hlslcc_mtx4x4sorvi_ObjectToWorld[0] * in_NORMAL0.x + "
               "hlslcc_mtx4x4sorvi_ObjectToWorld[1] * in_NORMAL0.y +\n"
               "                   hlslcc_mtx4x4sorvi_ObjectToWorld[2] * in_NORMAL0.z).xyz;\n"
               "    gl_Position = Place(vec4(in_POSITION0.xyz, 1.0));\n"
               "}\n";
    };
    const std::vector<std::vector<std::string>> hdrVariants = {{}, {"SORVI_HDR_ON"}};
    auto defines = [](const std::vector<std::string>& k)
    { return Has(k, "SORVI_HDR_ON") ? std::string("#define HDR 1\n") : std::string(); };
    // Shared by the three lit fragment texts. worldNormal must match the output of litVertex in
    // name and type.
    const char* common = "uniform vec4 _Color;\nuniform vec4 glstate_lightmodel_ambient;\nin vec3 worldNormal;\n";

    // Fills four targets in one draw. The locations are the contract with the readers: the light
    // pass takes albedo from G-buffer texture 0 and the normal from texture 2, and the reflection
    // pass multiplies by texture 1, so the zero specular here means no reflections. Ambient light
    // goes out in the form the light passes use, so that they can build on it: exp2(-ambient)
    // without HDR, plain with it.
    ShaderPassText deferred = PassOf(
        hdrVariants,
        [&](const std::vector<std::string>& k)
        {
            return GLSL(defines(k), litVertex(),
                        std::string(common) + "layout(location = 0) out vec4 albedo;\n"
                                              "layout(location = 1) out vec4 specular;\n"
                                              "layout(location = 2) out vec4 normal;\n"
                                              "layout(location = 3) out vec4 emission;\n"
                                              "void main() {\n"
                                              "    albedo = vec4(_Color.rgb, 1.0);\n"
                                              "    specular = vec4(0.0);\n"
                                              "    normal = vec4(normalize(worldNormal) * 0.5 + 0.5, 1.0);\n"
                                              "    vec3 ambient = _Color.rgb * glstate_lightmodel_ambient.rgb;\n"
                                              "#if defined(HDR)\n"
                                              "    emission = vec4(ambient, 1.0);\n"
                                              "#else\n"
                                              "    emission = vec4(exp2(-ambient), 1.0);\n"
                                              "#endif\n"
                                              "}\n");
        },
        kLessEqual, true, kBackCull, kVertexChannel | kNormalChannel);
    deferred.state.m_Name = "DEFERRED";
    deferred.state.m_Tags.Add("LightMode", "Deferred");

    // First geometry step of pre-pass lighting: it lays down depth and the packed normal that
    // LightProgram reads as _CameraNormalsTexture. It writes no light, so it needs no HDR variant.
    ShaderPassText base = PassOf(
        {{}},
        [&](const std::vector<std::string>&)
        {
            return GLSL("", litVertex(),
                        std::string(common) + "out vec4 fragColor;\n"
                                              "void main() { fragColor = vec4(normalize(worldNormal) * 0.5 + 0.5, "
                                              "0.0); }\n");
        },
        kLessEqual, true, kBackCull, kVertexChannel | kNormalChannel);
    base.state.m_Name = "PREPASS";
    base.state.m_Tags.Add("LightMode", "PrePassBase");

    // Second geometry step, drawn once the light buffer is complete. Depth was already written by
    // the base pass, so writing is off and the less-or-equal test lets the same surface through;
    // this relies on both passes using litVertex and getting equal depths.
    ShaderPassText final = PassOf(
        hdrVariants,
        [&](const std::vector<std::string>& k)
        {
            // Decodes the light buffer at the pixel's position, then applies the colour once to
            // ambient and light together. A stored 0.5 means light 1, so with ambient 0.2 the
            // colour is multiplied by 1.2.
            return GLSL(defines(k), litVertex(),
                        std::string(common) +
                            "uniform sampler2D _LightBuffer;\n"
                            "uniform vec4 _ScreenParams;\n"
                            "uniform vec4 _ProjectionParams;\n"
                            "out vec4 fragColor;\n" +
                            kDeviceConventionsGLSL +
                            "void main() {\n"
                            "    vec3 stored = texture(_LightBuffer, SorviScreenUV(_ScreenParams, "
                            "_ProjectionParams)).rgb;\n"
                            "#if defined(HDR)\n"
                            "    vec3 light = stored;\n"
                            "#else\n"
                            "    vec3 light = -log2(stored);\n"
                            "#endif\n"
                            "    fragColor = vec4(_Color.rgb * (glstate_lightmodel_ambient.rgb + "
                            "light), _Color.a);\n"
                            "}\n");
        },
        kLessEqual, false, kBackCull, kVertexChannel | kNormalChannel);
    // The name is the same as that of the base pass; only the LightMode tag tells the two apart.
    final.state.m_Name = "PREPASS";
    final.state.m_Tags.Add("LightMode", "PrePassFinal");

    // Same program and culling as the object pass of the motion vector shader, so both write
    // motion in the same form.
    ShaderPassText motion = MotionPass(ObjectMotionProgram(), kLessEqual, false, kVertexChannel);
    motion.state.culling = SerializedShaderFloatValue(kBackCull);

    // The lit shader must already have its first subshader, since this takes element 0 directly.
    // The passes are appended at the end, so the indices of those already there do not change.
    std::vector<ShaderPassText>& passes = litShader.subShaders[0].passes;
    passes.push_back(deferred);
    passes.push_back(base);
    passes.push_back(final);
    passes.push_back(motion);
}
