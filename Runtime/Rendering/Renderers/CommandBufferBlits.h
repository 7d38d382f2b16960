#pragma once

#include "Runtime/Foundation/Registry/Seam.h"

class Material;
class RenderTexture;
class Texture;

// The blits a command buffer's Blit command draws with: the cameras' blits,
// which read the current camera, stand above the renderers and install them.
class CommandBufferBlitsInterface
{
public:
    // Copies the source into the destination (null: the back buffer) with
    // the built-in copy material.
    virtual void Blit(Texture* source, RenderTexture* destination) = 0;
    // Draws the material's pass (-1: every pass) with the blit flags.
    virtual void BlitMaterial(Texture* source, RenderTexture* destination, Material* material, int pass, int flags,
                              int face) = 0;

protected:
    ~CommandBufferBlitsInterface() = default;
};

// Without the cameras' blits a Blit command draws nothing.
class NullCommandBufferBlitsInterface final : public CommandBufferBlitsInterface
{
public:
    void Blit(Texture*, RenderTexture*) override {}
    void BlitMaterial(Texture*, RenderTexture*, Material*, int, int, int) override {}
};

Seam<CommandBufferBlitsInterface>& CommandBufferBlitsSeam();
