// The script of the described bundle's player run: finds the described
// shader by name and makes a material of it, then loads "bundles/loot.sorvi3d"
// of its data folder and says what its prefab and its material hold.
using SorviEngine;

public class LootProbe : MonoBehaviour
{
    void Start()
    {
        foreach (string name in new string[] {"Loot/Lit", "Loot/Effect", "Hidden/BlitCopy", "Loot/Missing"})
        {
            Shader shader = Shader.Find(name);
            Debug.Log("LootProbe: Shader.Find " + name + " gave " + (shader != null ? shader.name : "null"));
        }
        Material own = new Material(Shader.Find("Loot/Lit"));
        Debug.Log("LootProbe: new material of " + (own.shader != null ? own.shader.name : "none"));
        AssetBundle bundle = AssetBundle.LoadFromFile(Application.dataPath + "/bundles/loot.sorvi3d");
        GameObject chest = bundle != null ? bundle.LoadAsset<GameObject>("Chest") : null;
        Material gold = bundle != null ? bundle.LoadAsset<Material>("Gold") : null;
        if (chest == null || gold == null)
        {
            Debug.Log("LootProbe: the bundle gave nothing");
            Application.Quit();
            return;
        }
        string components = "";
        foreach (Component component in chest.GetComponents(typeof(Component)))
            components += " " + component.GetType().Name;
        string children = "";
        for (int i = 0; i < chest.transform.childCount; ++i)
        {
            Transform child = chest.transform.GetChild(i);
            children += " " + child.name + (child.GetComponent<Renderer>() != null ? " with a renderer" : "");
        }
        Debug.Log("LootProbe: prefab " + chest.name + " renderer " + (chest.GetComponent<Renderer>() != null) +
                  " components" + components + " children" + children);
        Color c = gold.color;
        Debug.Log("LootProbe: material " + gold.name + " shader " + (gold.shader != null ? gold.shader.name : "none") +
                  " color " + c.r.ToString("F2") + " " + c.g.ToString("F2") + " " + c.b.ToString("F2") + " " +
                  c.a.ToString("F2"));
        GameObject made = (GameObject)Instantiate(chest);
        Debug.Log("LootProbe: made " + made.name + " with " + made.transform.childCount + " child");
        Application.Quit();
    }
}
