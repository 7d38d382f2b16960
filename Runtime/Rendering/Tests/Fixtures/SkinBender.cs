// The script of the scripted skinned picture: finds the skinned renderer of
// its object through the renderer's own script properties and turns the
// renderer's second bone 90 degrees about z, so the box's upper segment
// points left.
using SorviEngine;

public class SkinBender : MonoBehaviour
{
    void Start()
    {
        SkinnedMeshRenderer skin = GetComponent<SkinnedMeshRenderer>();
        if (skin == null || skin.sharedMesh == null || skin.rootBone == null)
            return;
        Transform[] bones = skin.bones;
        if (bones.Length != 2 || bones[1] == null)
            return;
        Quaternion turn;
        turn.x = 0;
        turn.y = 0;
        turn.z = 0.70710678f;
        turn.w = 0.70710678f;
        bones[1].localRotation = turn;
    }
}
