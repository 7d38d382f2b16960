#pragma once

class UnusedAssetMarker;

// What managed code can still reach, for unused-asset collection: every
// object whose managed wrapper is alive, and whatever the runtime's liveness
// calculation reports from the statics of the loaded classes.
void MarkScriptReachableObjects(UnusedAssetMarker& marker);
