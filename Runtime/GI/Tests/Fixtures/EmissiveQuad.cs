// The scripts of the realtime GI picture: at start the emissive quad gets
// its emission through the fast path, and the solver runs until it settles
// within each frame.
using SorviEngine;

public class EmissiveQuadOn : MonoBehaviour
{
    void Start()
    {
        DynamicGI.synchronousMode = true;
        DynamicGI.SetEmissive(GetComponent<Renderer>(), new Color(1, 1, 1, 1));
    }
}

public class EmissiveQuadOff : MonoBehaviour
{
    void Start()
    {
        DynamicGI.synchronousMode = true;
        DynamicGI.SetEmissive(GetComponent<Renderer>(), new Color(0, 0, 0, 1));
    }
}

// The lamp lit as above with its albedo rendered again, and the GI debug
// view stepping through the scene's GI instances from the first (the lamp)
// showing albedo textures.
public class EmissiveQuadDebugView : MonoBehaviour
{
    void Start()
    {
        DynamicGI.synchronousMode = true;
        DynamicGI.SetEmissive(GetComponent<Renderer>(), new Color(1, 1, 1, 1));
        RendererExtensions.UpdateGIMaterialsForRenderer(GetComponent<Renderer>());
        SorviEngineInternal.GIDebugVisualisation.PlayCycleMode();
        SorviEngineInternal.GIDebugVisualisation.texType = 1;
    }
}

// The lamp's emission from its material: "_EmissionColor" with the
// realtime-emissive flag, rendered through the material's meta pass when the
// script asks for the renderer's GI materials again.
static class MaterialEmission
{
    public static void Set(Renderer renderer, Color colour)
    {
        Material material = renderer.sharedMaterial;
        material.SetColor("_EmissionColor", colour);
        material.globalIlluminationFlags = MaterialGlobalIlluminationFlags.RealtimeEmissive;
        RendererExtensions.UpdateGIMaterialsForRenderer(renderer);
    }
}

public class EmissiveMaterialWhite : MonoBehaviour
{
    void Start()
    {
        DynamicGI.synchronousMode = true;
        MaterialEmission.Set(GetComponent<Renderer>(), new Color(1, 1, 1, 1));
    }
}

// White as above, turning red on the fifth frame.
public class EmissiveMaterialTurnsRed : MonoBehaviour
{
    int m_Frames;

    void Start()
    {
        DynamicGI.synchronousMode = true;
        MaterialEmission.Set(GetComponent<Renderer>(), new Color(1, 1, 1, 1));
    }

    void Update()
    {
        if (++m_Frames == 5)
            MaterialEmission.Set(GetComponent<Renderer>(), new Color(1, 0, 0, 1));
    }
}
