// The first picture's scene through the Direct3D 9 device, whose layer runs
// over the Direct3D 11 layer, over Direct3D 12 on vkd3d, with the composer's
// shader model 3.0 programs translated to shader model 4.0.
#include "Runtime/Rendering/Tests/PlayerPictureDirect3D.h"

using namespace PlayerPictures;

namespace
{
class D3D9PictureTest : public Direct3DPictureTest
{
};

TEST_P(D3D9PictureTest, TheDirect3D9DeviceDrawsTheOpenGLPicture)
{
    ExpectTheOpenGLPicture("-force-d3d9", "d3d9", "Direct3D 9.0c [libvkd3d.so.1", "D3D9: ");
}

INSTANTIATE_TEST_SUITE_P(Direct3D9, D3D9PictureTest,
                         ::testing::Values(PictureOutput::kWindow, PictureOutput::kHeadless), PictureOutputName);
} // namespace
