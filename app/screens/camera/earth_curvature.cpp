#include "app/screens/camera/earth_curvature.h"

#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"

float EarthCurvature::CurvaturePerSquareUnit() const {
    // The negated tests also catch NaN, which then gives 0.
    if (!(earthRadius > 0) || !(refraction < 1)) return 0;
    return (1 - refraction) / (2 * earthRadius);
}

// With the default fields the factor is about 6.83e-8, so a point 20000 units away drops about
// 27.3.
float EarthCurvature::Drop(float distance) const {
    return CurvaturePerSquareUnit() * distance * distance;
}

void EarthCurvature::LateUpdate() {
    // Every frame, so that renderers made later and fields changed at run time take part.
    Apply(CurvaturePerSquareUnit());
}

void EarthCurvature::OnDisable() {
    Apply(0);
}

void EarthCurvature::Apply(float curvature) {
    engine::SceneObject* o = sceneObject();
    if (!o) return;
    o->GetComponentsInChildren<engine::MeshRenderer>(renderers_, true);
    for (engine::MeshRenderer* r : renderers_) {
        if (!r->sharedMaterial) continue;
        // The renderer's own material: the shared asset stays as loaded.
        const auto& material = r->material();
        material->SetFloat("_EarthCurvature", curvature);
        material->SetFloat("_EyeHeight", eyeHeight);
        // Parts of the mesh left out of view must stay out however far they sink.
        r->sinkPerSquareUnit = curvature;
    }
}

void RegisterEarthCurvatureTypes() {
    engine::TypeRegistry::Get()
        .Component<EarthCurvature>("EarthCurvature")
        .Field("earthRadius", &EarthCurvature::earthRadius)
        .Field("refraction", &EarthCurvature::refraction)
        .Field("eyeHeight", &EarthCurvature::eyeHeight);
}
