// Base of everything the UI draws: a colour (read when the frame is drawn, so a change made
// at any point before drawing shows in that frame), an optional material, and the mesh a
// subclass populates in its rect. Raycast targets receive pointer events.
#pragma once

#include <memory>

#include "engine/core/behaviour.h"
#include "engine/core/hierarchy_pass.h"
#include "engine/core/math.h"

namespace engine {

class Canvas;
class Material;
class RectTransform;
class Texture;
class VertexHelper;

class Graphic : public Behaviour {
public:
    /// Base colour, multiplied into every vertex when the frame is drawn.
    Color color = Color::white();
    /// Whether pointer events hit this graphic.
    bool raycastTarget = true;
    /// Draws with this material when set; else the kind's default (the "ui" shader).
    std::shared_ptr<Material> material;

    /// The nearest enabled canvas at or above this object.
    Canvas* canvas() const;
    RectTransform* rectTransform() const;

    /// How many meshes this graphic draws (text spread over atlas pages draws several).
    virtual int subMeshCount() const { return 1; }
    /// The texture a sub-mesh samples as _MainTex (null: white).
    virtual std::shared_ptr<Texture> mainTextureFor(int subMesh) const;
    /// The material a sub-mesh draws with (null: the renderer's default for `shaderName()`).
    virtual std::shared_ptr<Material> materialFor(int subMesh) const;
    /// Shader of the renderer's default material for this kind.
    virtual const char* defaultShaderName() const { return "ui"; }

    /// Populates one sub-mesh and applies the mesh effects on this object.
    void BuildMesh(VertexHelper& vh, int subMesh = 0);

    /// Fades a tint multiplied into the colour at draw time (selectable transitions).
    void CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale = true,
                        bool useAlpha = true);
    /// Fades the tint's alpha alone (toggle checkmarks).
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale = true);
    /// The tint at this moment of the frame clock.
    Color currentTint() const;
    /// color x tint: what is multiplied into the vertices when drawing.
    Color drawColor() const { return color * currentTint(); }

    /// True if the screen point falls inside this graphic's rect (`camera`: null for overlay).
    bool ContainsScreenPoint(Vector2 screenPoint, const class Camera* camera) const;

protected:
    /// Emits the mesh of sub-mesh 0 in local space; the default is a white quad over the rect.
    virtual void OnPopulateMesh(VertexHelper& vh);
    /// Emits one sub-mesh; the default calls OnPopulateMesh for sub-mesh 0.
    virtual void OnPopulateSubMesh(VertexHelper& vh, int subMesh);
    void Awake() override;

private:
    Color tintFrom_ = Color::white();
    Color tintTo_ = Color::white();
    double tintStart_ = 0;
    float tintDuration_ = 0;
    PassCache<Canvas*> canvas_;
};

}  // namespace engine
