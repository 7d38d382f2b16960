// A behaviour whose Update names a type of an assembly that is not there:
// the runtime cannot compile it, and each frame's call fails.
using SorviEngine;

public class BrokenReference : MonoBehaviour
{
    void Update()
    {
        MissingHelper.Value();
    }
}
