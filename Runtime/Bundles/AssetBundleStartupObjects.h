#pragma once

class AssetBundleManager;

// The asset-bundle manager's record ("AssetBundle" / "AssetBundleManager",
// label Manager). Its deferred start-up row builds the manager late (order 1);
// code that needs the manager before then builds it on first use.
AssetBundleManager* GetAssetBundleManagerInstance(bool create);
