// The script of the particle collision player run, on the emitter and on
// the ground: logs the frame and the other game object of every
// "OnParticleCollision", and ends the run after two seconds.
using SorviEngine;

public class ParticleCollisionProbe : MonoBehaviour
{
    void OnParticleCollision(GameObject other)
    {
        Debug.Log("ParticleCollisionProbe: " + gameObject.name + " frame " + Time.frameCount + " with " + other.name);
    }

    void Update()
    {
        if (Time.time >= 2.0f)
            Application.Quit();
    }
}
