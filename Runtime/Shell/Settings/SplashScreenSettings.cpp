#include "Runtime/Shell/Settings/SplashScreenSettings.h"

void SplashScreenSettings::Reset()
{
    // The dark blue-grey of 34, 44, 54.
    m_SplashScreenBackgroundColor = ColorRGBA(34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f);
    m_ShowSorviSplashScreen = true;
    m_ShowSorviSplashLogo = true;
    m_SplashScreenOverlayOpacity = 1.0f;
    m_SplashScreenAnimation = 1;
    m_SplashScreenLogoStyle = 1;
    m_SplashScreenDrawMode = 0;
    m_SplashScreenBackgroundAnimationZoom = 1.0f;
    m_SplashScreenLogoAnimationZoom = 1.0f;
    m_SplashScreenBackgroundLandscapeAspect = 1.0f;
    m_SplashScreenBackgroundPortraitAspect = 1.0f;
    m_SplashScreenBackgroundLandscapeUvs = Rectf{0.0f, 0.0f, 1.0f, 1.0f};
    m_SplashScreenBackgroundPortraitUvs = Rectf{0.0f, 0.0f, 1.0f, 1.0f};
    TransferVector<SplashScreenLogo>().swap(m_SplashScreenLogos);
    m_SplashScreenBackgroundLandscape = PPtr<Texture2D>();
    m_SplashScreenBackgroundPortrait = PPtr<Texture2D>();
    m_VirtualRealitySplashScreen = PPtr<Texture2D>();
}
