#pragma once

#include "Runtime/Foundation/Containers/DynamicArray.h"

class Texture;

// The texture module's copy object (label Default), built by its deferred
// start-up row: the copies between textures queued for the render thread.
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
