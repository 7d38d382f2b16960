// The stored SpeedTreeWindAsset read into one asset: the first input byte
// picks the form (plain binary, byte-swapped binary, or guided by the
// class's own type tree); the wind is then advanced twice toward a target
// and the asset written back. Each input reads into a fresh asset.

#include "Runtime/Landscape/Wind/SpeedTreeWindAsset.h"
#include "fuzz/ObjectStoredForms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    SpeedTreeWindAsset* asset = NewFuzzedObject<SpeedTreeWindAsset>();
    ReadStoredObject(*asset, StoredObjectForm(data[0] % 3), data + 1, size - 1);
    // Stored values are used as they are, however large or odd.
    SpeedTreeWind& wind = asset->GetWind();
    wind.Advance(true, 0.0);
    wind.SetDirectionAndStrength(Vector4f(0.0f, 0.0f, 1.0f, 0.5f));
    wind.Advance(true, 0.25);
    wind.Advance(false, 0.5);
    WriteStoredObject(*asset);
    DestroyObjectInstance(asset);
    return 0;
}
