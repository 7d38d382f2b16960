#pragma once

#include "Runtime/Foundation/Registry/Seam.h"

class MonoBehaviour;

// The camera side of a script's image filter ("OnRenderImage"): the area that
// owns cameras hands the behaviour to the Camera of its game object, which
// calls MonoBehaviour::RenderImageCallback while it renders. Installed by
// that area's registration.
class ImageFilterInterface
{
public:
    // Registers the behaviour with its game object's Camera (nothing when
    // there is none); the flags come from the method's attributes
    // "ImageEffectTransformsToLDR" and "ImageEffectOpaque".
    virtual void AddImageFilter(MonoBehaviour& behaviour, bool transformsToLDR, bool opaque) = 0;
    // Unregisters it again, from either list.
    virtual void RemoveImageFilter(MonoBehaviour& behaviour) = 0;

protected:
    ~ImageFilterInterface() = default;
};

class NullImageFilterInterface final : public ImageFilterInterface
{
public:
    void AddImageFilter(MonoBehaviour&, bool, bool) override {}
    void RemoveImageFilter(MonoBehaviour&) override {}
};

Seam<ImageFilterInterface>& ImageFilterSeam();
