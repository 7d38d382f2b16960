// The script of the scene a scene bundle carries: says which scene it woke
// in and quits the player.
using SorviEngine;
using SorviEngine.SceneManagement;

public class ArenaGreeter : MonoBehaviour
{
    void Start()
    {
        Scene scene = SceneManager.GetActiveScene();
        Debug.Log("ArenaGreeter: started in " + scene.name + " at " + scene.path + ", build index " +
                  scene.buildIndex + ", object " + gameObject.name);
        Application.Quit();
    }
}
