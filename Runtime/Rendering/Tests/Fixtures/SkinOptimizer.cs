// The script of the optimised skinned picture: at start it optimises its
// character's hierarchy away, so that the Animator's pose skins the box.
using SorviEngine;

public class SkinOptimizer : MonoBehaviour
{
    void Start()
    {
        AnimatorUtility.OptimizeTransformHierarchy(gameObject, null);
        Debug.Log("Optimised: " + transform.childCount + " left under the rig");
    }
}
