#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ShaderText;

// The built-in resource file our composer puts into every data folder, where
// the player reads it, at "Resources/sorvi default resources". It holds, at
// the local ids of the engine's built-in table: the error shader
// ("Internal-ErrorShader.shader", 17), "Soft.psd" (10001: a 32 by 32 white
// texture whose alpha falls smoothly from 1 at the centre to 0 at the edge
// circle) and the primitive meshes (Cube, Quad, New-Plane, New-Sphere,
// New-Cylinder, New-Capsule). Beside the table it carries the shaders the
// engine finds by name, listed by the project's script mapper and always
// included by its graphics settings: "Hidden/BlitCopy" at kBlitCopyLocalID,
// "Hidden/Internal-GUITexture", and the halo and lens-flare shaders that the
// graphics settings name for halo and flare drawing; and the sprite
// renderers' default shader with its material "Sprites-Default".
constexpr const char* kBuiltinResourceFileName = "Resources/sorvi default resources";
// The name other files refer to the built-in resource file by.
constexpr const char* kBuiltinResourceReference = "library/sorvi default resources";
constexpr int64_t kBuiltinErrorShaderLocalID = 17;
constexpr int64_t kBuiltinSoftTextureLocalID = 10001;
constexpr int64_t kBlitCopyLocalID = 10770;
constexpr int64_t kGUITextureShaderLocalID = 10771;
constexpr int64_t kHaloShaderLocalID = 10772;
constexpr int64_t kLensFlareShaderLocalID = 10773;
// The sprite renderers' default shader and the material of it that the
// graphics settings name as the sprites' default material.
constexpr int64_t kSpriteShaderLocalID = 10774;
constexpr int64_t kSpriteDefaultMaterialLocalID = 10775;
// The screen-space shadows shader the graphics settings name for the
// directional shadow mask.
constexpr int64_t kScreenSpaceShadowsShaderLocalID = 10776;
constexpr const char* kScreenSpaceShadowsShaderName = "Hidden/Internal-ScreenSpaceShadows";
// The clear shader of 8 passes ("Internal-Clear.shader") and the splash
// screen's engine logo ("SorviSplash-cube.png": its texture and its sprite).
constexpr int64_t kBuiltinClearShaderLocalID = 68;
constexpr int64_t kSplashLogoTextureLocalID = 10403;
constexpr int64_t kSplashLogoSpriteLocalID = 10404;
// The logo: 64 x 32 texels, opaque white where IsSplashLogoTexel holds,
// clear elsewhere (a cube's face on the left, three bars on the right).
constexpr int kSplashLogoWidth = 64;
constexpr int kSplashLogoHeight = 32;
bool IsSplashLogoTexel(int x, int y);

// The shaders of the file found by name: name and local id.
struct BuiltinNamedShader
{
    const char* name;
    int64_t localID;
};
extern const BuiltinNamedShader kBuiltinNamedShaders[28];
// The shaders of the deferred paths, each named by the graphics settings
// where it has a setting, and the cube filters of the reflection probes.
constexpr int64_t kDeferredShadingShaderLocalID = 10777;
constexpr int64_t kPrePassLightingShaderLocalID = 10778;
constexpr int64_t kDeferredReflectionsShaderLocalID = 10779;
constexpr int64_t kStencilWriteShaderLocalID = 10780;
constexpr int64_t kCombineDepthNormalsShaderLocalID = 10781;
constexpr int64_t kCubeBlendShaderLocalID = 10782;
constexpr int64_t kCubeBlurShaderLocalID = 10783;
constexpr int64_t kCubeCopyShaderLocalID = 10784;
constexpr int64_t kMotionVectorsShaderLocalID = 10785;
constexpr const char* kMotionVectorsShaderName = "Hidden/Internal-MotionVectors";
// The terrain engine's shaders: the splat first passes of the three material
// types, their add passes and base-map shaders, and the three detail shaders
// (the standard and specular triples draw with the diffuse programs).
constexpr int64_t kFirstTerrainShaderLocalID = 10786;
constexpr int kTerrainShaderCount = 11;
// The immediate-mode GUI's blit, clip and clip-text shaders, after the
// terrain block.
constexpr int64_t kGUIBlitShaderLocalID = kFirstTerrainShaderLocalID + kTerrainShaderCount;
constexpr int64_t kGUIClipShaderLocalID = kGUIBlitShaderLocalID + 1;
constexpr int64_t kGUIClipTextShaderLocalID = kGUIBlitShaderLocalID + 2;
extern const BuiltinNamedShader kBuiltinGUIShaders[3];
// The terrain trees' billboard shader, after the GUI shaders.
constexpr int64_t kBillboardTreeShaderLocalID = kGUIClipTextShaderLocalID + 1;
constexpr const char* kBillboardTreeShaderName = "Hidden/TerrainEngine/BillboardTree";
// The canvases' default shaders "UI/Default" and "UI/DefaultETC1", after it.
constexpr int64_t kUIDefaultShaderLocalID = kBillboardTreeShaderLocalID + 1;
constexpr int64_t kUIDefaultETC1ShaderLocalID = kBillboardTreeShaderLocalID + 2;
extern const BuiltinNamedShader kBuiltinUIShaders[2];
// The video decode shader "Hidden/VideoDecode", after them.
constexpr int64_t kVideoDecodeShaderLocalID = kUIDefaultShaderLocalID + 2;
constexpr const char* kVideoDecodeShaderName = "Hidden/VideoDecode";
// The realtime GI debug view's shaders after it: "Hidden/GIDebug/TextureUV",
// "Hidden/GIDebug/UV1sAsPositions" and "Unlit/Color".
constexpr int64_t kFirstGIDebugShaderLocalID = kVideoDecodeShaderLocalID + 1;
extern const BuiltinNamedShader kBuiltinGIDebugShaders[3];
constexpr const char* kDeferredShadingShaderName = "Hidden/Internal-DeferredShading";
constexpr const char* kPrePassLightingShaderName = "Hidden/Internal-PrePassLighting";
constexpr const char* kDeferredReflectionsShaderName = "Hidden/Internal-DeferredReflections";
// The shaders the graphics settings name for halos and lens flares.
constexpr const char* kHaloShaderName = "Hidden/Internal-Halo";
constexpr const char* kLensFlareShaderName = "Hidden/Internal-Flare";

// The built-in font "Arial.ttf": a dynamic font of DejaVu Sans's bytes
// (names ["Arial"], size 16) with its atlas texture and material, and the
// text shader "Font.shader" ("GUI/Text Shader") the material draws with.
constexpr int64_t kBuiltinFontMaterialLocalID = 10100;
constexpr int64_t kBuiltinFontShaderLocalID = 10101;
constexpr int64_t kBuiltinFontLocalID = 10102;
constexpr int64_t kBuiltinFontTextureLocalID = 10103;
// Where the font's bytes and their licence come from (fonts-dejavu-core).
constexpr const char* kBuiltinFontSourcePath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBuiltinFontLicencePath = "/usr/share/doc/fonts-dejavu-core/copyright";
// The licence beside the built-in resource file.
constexpr const char* kBuiltinFontLicenceFileName = "Resources/DejaVu-LICENSE.txt";

// The graphics devices a composed game lists: the description's own, then
// Vulkan, Direct3D 11, 12 and 9 when glslangValidator is installed (their
// programs are made from the Vulkan GLSL).
std::vector<int> ComposedGraphicsApis(const std::vector<int>& described);

// One line "built-in shader '<name>' has no <device> programs (<n> of <m>
// variants)" for each listed device (graphics API number) whose compiler
// platform the shader does not list, or whose program some variant of a pass
// lacks; none when the shader is whole on every device.
std::vector<std::string> MissingDevicePrograms(const ShaderText& text, const std::vector<int>& graphicsApis);

// Writes the file through the virtual file system ("mem:/" paths too) into
// an existing folder, its shaders with programs for each listed device;
// false with the reason, which for a shader that lacks a device's programs
// is a line of MissingDevicePrograms for each.
bool WriteBuiltinResourceFile(const std::string& path, const std::vector<int>& graphicsApis, std::string& error);
// The same for the devices a composed game of OpenGL core lists.
bool WriteBuiltinResourceFile(const std::string& path, std::string& error);
