// The level-load picture's script, in both scenes of its folder. In the first
// it drops a large array (only a weak reference stays) and a temporary render
// texture back into the pool, then loads the second scene; there it reports
// whether the array was collected and the texture destroyed, and quits.
using System;
using SorviEngine;
using SorviEngine.SceneManagement;

public class LevelLoadProbe : MonoBehaviour
{
    static WeakReference s_Garbage;
    static RenderTexture s_Released;

    static WeakReference DropGarbage()
    {
        return new WeakReference(new byte[1 << 20]);
    }

    static bool IsDestroyed(RenderTexture texture)
    {
        try
        {
            return texture.name == null;
        }
        catch (NullReferenceException)
        {
            return true;
        }
    }

    void Start()
    {
        if (s_Garbage == null)
        {
            s_Garbage = DropGarbage();
            s_Released = RenderTexture.GetTemporary(64, 64);
            RenderTexture.ReleaseTemporary(s_Released);
            Debug.Log("Level load probe: before the load, texture destroyed " + IsDestroyed(s_Released));
            SceneManager.LoadScene(1, LoadSceneMode.Single);
            return;
        }
        Debug.Log("Level load probe: garbage collected " + !s_Garbage.IsAlive + ", texture destroyed " +
                  IsDestroyed(s_Released));
        Application.Quit();
    }
}
