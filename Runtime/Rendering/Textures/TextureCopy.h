#pragma once

#include "Runtime/Foundation/Containers/DynamicArray.h"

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
