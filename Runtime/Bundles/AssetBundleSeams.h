#pragma once

// Installs what the lower areas ask of loaded bundles: the scene loader's
// bundle scenes and preload order, the held objects of unused-asset
// unloading, and the stream loads of downloads.
void InstallAssetBundleSeams();
