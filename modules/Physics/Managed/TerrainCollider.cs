// The terrain's collider, and the terrain data it collides with (an asset
// of the terrain module, here as scripts hand it on).
using System.Runtime.CompilerServices;

namespace SorviEngine
{
    public sealed class TerrainData : Object {}

    public class TerrainCollider : Collider
    {
        public extern TerrainData terrainData { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
