#pragma once

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Rendering/Image/TextureFormat.h"

class Texture;

// The texture module's copy object (label Default), built by its deferred
// start-up row: a queue of copies between textures.
// STAND-IN: TextureCopyQueue: no render thread performs the queued copies
struct TextureCopyQueue
{
    struct Copy
    {
        Texture* source;
        Texture* destination;
    };
    DynamicArray<Copy> pending{kMemDefault};
};
// Null before the first create pass and after the destroy pass.
TextureCopyQueue* GetTextureCopyQueue();

// Copies between textures on the device; where both sides keep CPU pixels the
// same copy is applied to them. Null textures are refused with a message.
bool CopyTexture_Full(Texture* source, Texture* destination);
bool CopyTexture_Slice(Texture* source, int sourceElement, int sourceMip, Texture* destination, int destinationElement,
                       int destinationMip);
bool CopyTexture_Slice_AllMips(Texture* source, int sourceElement, Texture* destination, int destinationElement);
bool CopyTexture_Region(Texture* source, int sourceElement, int sourceMip, int sourceX, int sourceY, int sourceWidth,
                        int sourceHeight, Texture* destination, int destinationElement, int destinationMip,
                        int destinationX, int destinationY);
// The argument checks copies and conversions share; each logs what it refuses.
bool CheckCopyTexturesNotNull(Texture* source, Texture* destination);
bool CheckCopyTextureArguments(Texture* source, int sourceElement, int sourceMip, Texture* destination,
                               int destinationElement, int destinationMip);
// The render texture formats end before this value (none to draw into).
constexpr int kNoRenderTextureFormat = 24;
// The format of any texture kind (unset reads as 5).
TextureFormat GetTextureFormat(const Texture& texture);
// The render texture format conversion draws into; 24 when there is none.
int TextureFormatToRenderTextureFormat(TextureFormat format);
