// The script of the 2D contact player run: reports the collision it receives
// and, once at rest, what the touching queries answer, then quits.
using SorviEngine;

public class TouchProbe : MonoBehaviour
{
    const int kQuitAfterUpdates = 120;
    int m_Updates;
    Collider2D m_Other;

    void OnCollisionEnter2D(Collision2D collision)
    {
        ContactPoint2D[] contacts = collision.contacts;
        m_Other = collision.collider;
        Debug.Log("TouchProbe: entered " + collision.gameObject.name + " with " + contacts.Length + " points, normal y " +
                  (contacts.Length > 0 ? contacts[0].normal.y.ToString("F2") : "none") + ", receiver " +
                  (collision.otherCollider != null ? collision.otherCollider.gameObject.name : "none"));
    }

    void Update()
    {
        if (++m_Updates != kQuitAfterUpdates)
            return;
        Rigidbody2D body = GetComponent<Rigidbody2D>();
        Debug.Log("TouchProbe: touching " + (m_Other != null && Physics2D.IsTouching(GetComponent<Collider2D>(), m_Other)) +
                  ", layers " + body.IsTouchingLayers() + ", ignored " +
                  Physics2D.GetIgnoreCollision(GetComponent<Collider2D>(), m_Other));
        // An effector's properties: a default read back, a clamped store.
        GameObject zone = new GameObject("Zone");
        PointEffector2D point = zone.AddComponent<PointEffector2D>();
        point.distanceScale = 0.0f;
        point.forceMode = 2;
        Debug.Log("TouchProbe: effector " + point.forceMagnitude.ToString("F1") + " " + point.distanceScale.ToString("F4") +
                  " " + point.forceMode + " " + point.designedForTrigger);
        // The gizmo colours: the defaults, then one stored and read back.
        Physics2D.colliderAABBColor = new Color { r = 0.25f, g = 0.5f, b = 0.75f, a = 1.0f };
        Debug.Log("TouchProbe: colours " + Text(Physics2D.colliderAwakeColor) + " " + Text(Physics2D.colliderAsleepColor) +
                  " " + Text(Physics2D.colliderContactColor) + " " + Text(Physics2D.colliderAABBColor) + " sleep " +
                  Physics2D.showColliderSleep);
        Application.Quit();
    }

    static string Text(Color c)
    {
        return c.r.ToString("F4") + "," + c.g.ToString("F4") + "," + c.b.ToString("F4") + "," + c.a.ToString("F4");
    }
}
