#pragma once

#include "Runtime/Media/Video/VideoMediaKind.h"

class Material;
class RenderTexture;
class ShaderPass;
class Texture;

// The passes of "Hidden/VideoDecode", in the order of its pass table.
enum VideoDecodePass
{
    kVideoDecodeYCbCrToRGB1 = 0,
    kVideoDecodeYCbCrAToRGBAFull,
    kVideoDecodeYCbCrAToRGBA,
    kVideoDecodeComposite,
    kVideoDecodeFlipRGBA,
    kVideoDecodeFlipRGBASplit,
    kVideoDecodeSemiPlanarToRGB1,
    kVideoDecodeSemiPlanarAToRGBA,
    kVideoDecodePassCount
};

// The process-wide decode material, made on first use; null (with an
// error) when the shader, the material or its compiled form is missing.
Material* GetVideoDecodeMaterial();
// The index of a pass (-1 when the shader lacks it).
int GetVideoDecodePassIndex(VideoDecodePass pass);
// The composite pass's index, and its pass object when asked.
int GetCompositePass(ShaderPass** pass);

// The plane textures of one frame.
struct VideoPlaneTextures
{
    Texture* luma = nullptr;
    Texture* firstChroma = nullptr; // or the interleaved chroma
    Texture* secondChroma = nullptr;
    bool separateChroma = true;
    bool alpha = false;
    VideoMediaKind kind = kVideoMediaKindUnknown;
};

// The GPU conversion of one frame's planes into the target.
bool ConvertPlanesToTexture(const VideoPlaneTextures& planes, RenderTexture* target);
