#pragma once

// Installs what the lower areas ask of loaded bundles: the scene loader's
// bundle scenes and preload order, the held objects of unused-asset
// unloading, the stream loads of downloads and the streams that turn a
// legacy download's archive body into a bundle.
void InstallAssetBundleSeams();
