#pragma once

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"

class Sprite;
class Texture2D;

// One logo of the splash sequence and how long it shows.
struct SplashScreenLogo
{
    PPtr<Sprite> logo;
    float duration = 0.0f;

    static const char* GetTypeString() { return "SplashScreenLogo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(logo, "logo");
        transfer.Transfer(duration, "duration");
        transfer.Align();
    }
};

// What the start-up splash screen draws. Held by the player settings, whose
// node its fields are stored in directly.
class SplashScreenSettings
{
public:
    SplashScreenSettings() { Reset(); }

    // Every default, and an empty logo list (its storage freed).
    void Reset();

    bool GetShowSplashScreen() const { return m_ShowSorviSplashScreen; }
    // A negative opacity reads as 0.
    float GetOverlayOpacity() const
    {
        return m_SplashScreenOverlayOpacity < 0.0f ? 0.0f : m_SplashScreenOverlayOpacity;
    }
    float GetBackgroundLandscapeAspect() const { return m_SplashScreenBackgroundLandscapeAspect; }
    float GetBackgroundPortraitAspect() const { return m_SplashScreenBackgroundPortraitAspect; }
    PPtr<Texture2D> GetBackgroundLandscape() const { return m_SplashScreenBackgroundLandscape; }
    PPtr<Texture2D> GetBackgroundPortrait() const { return m_SplashScreenBackgroundPortrait; }

    // The fields in stored order; the remap visits only the references.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    ColorRGBA m_SplashScreenBackgroundColor;
    bool m_ShowSorviSplashScreen;
    bool m_ShowSorviSplashLogo;
    float m_SplashScreenOverlayOpacity;
    int32_t m_SplashScreenAnimation;
    int32_t m_SplashScreenLogoStyle;
    int32_t m_SplashScreenDrawMode;
    float m_SplashScreenBackgroundAnimationZoom;
    float m_SplashScreenLogoAnimationZoom;
    float m_SplashScreenBackgroundLandscapeAspect;
    float m_SplashScreenBackgroundPortraitAspect;
    Rectf m_SplashScreenBackgroundLandscapeUvs;
    Rectf m_SplashScreenBackgroundPortraitUvs;
    TransferVector<SplashScreenLogo> m_SplashScreenLogos;
    PPtr<Texture2D> m_SplashScreenBackgroundLandscape;
    PPtr<Texture2D> m_SplashScreenBackgroundPortrait;
    PPtr<Texture2D> m_VirtualRealitySplashScreen;
};

template <class TransferFunction> void SplashScreenSettings::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        for (SplashScreenLogo& logo : m_SplashScreenLogos)
            transfer.Transfer(logo.logo, "logo");
        transfer.Transfer(m_SplashScreenBackgroundLandscape, "m_SplashScreenBackgroundLandscape");
        transfer.Transfer(m_SplashScreenBackgroundPortrait, "m_SplashScreenBackgroundPortrait");
        transfer.Transfer(m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen");
        return;
    }
    transfer.Transfer(m_SplashScreenBackgroundColor, "m_SplashScreenBackgroundColor");
    transfer.Transfer(m_ShowSorviSplashScreen, "m_ShowSorviSplashScreen");
    transfer.Transfer(m_ShowSorviSplashLogo, "m_ShowSorviSplashLogo");
    transfer.Align();
    transfer.Transfer(m_SplashScreenOverlayOpacity, "m_SplashScreenOverlayOpacity");
    transfer.Transfer(m_SplashScreenAnimation, "m_SplashScreenAnimation");
    transfer.Transfer(m_SplashScreenLogoStyle, "m_SplashScreenLogoStyle");
    transfer.Transfer(m_SplashScreenDrawMode, "m_SplashScreenDrawMode");
    transfer.Align();
    transfer.Transfer(m_SplashScreenBackgroundAnimationZoom, "m_SplashScreenBackgroundAnimationZoom");
    transfer.Transfer(m_SplashScreenLogoAnimationZoom, "m_SplashScreenLogoAnimationZoom");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeAspect, "m_SplashScreenBackgroundLandscapeAspect");
    transfer.Transfer(m_SplashScreenBackgroundPortraitAspect, "m_SplashScreenBackgroundPortraitAspect");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeUvs, "m_SplashScreenBackgroundLandscapeUvs");
    transfer.Transfer(m_SplashScreenBackgroundPortraitUvs, "m_SplashScreenBackgroundPortraitUvs");
    transfer.Transfer(m_SplashScreenLogos, "m_SplashScreenLogos");
    transfer.Transfer(m_SplashScreenBackgroundLandscape, "m_SplashScreenBackgroundLandscape");
    transfer.Transfer(m_SplashScreenBackgroundPortrait, "m_SplashScreenBackgroundPortrait");
    transfer.Transfer(m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen");
}
