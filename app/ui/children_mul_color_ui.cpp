#include "app/ui/children_mul_color_ui.h"

#include "engine/core/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"

void ChildrenMulColorUI::LateUpdate() {
    Restore();
    if (updating_) return;
    updating_ = true;
    Apply(sceneObject(), false);
    // One routine puts the colours back at the end of every frame with a pass (one started
    // per frame would allocate its frame every time).
    if (restorer_.done()) restorer_ = StartRoutine(RestoreRoutin());
}

void ChildrenMulColorUI::OnDisable() {
    // Deactivated between the pass and the end of the frame: the end-of-frame routine will not
    // run, so put the colours back here and allow passes again once re-enabled.
    Restore();
    updating_ = false;
}

engine::Routine ChildrenMulColorUI::RestoreRoutin() {
    for (;;) {
        co_await engine::EndOfFrame();
        if (!updating_) continue;
        Restore();
        updating_ = false;
    }
}

void ChildrenMulColorUI::Record(engine::Graphic* graphic, const engine::Color& m, bool inChild) {
    if (!graphic) return;
    itemList.push_back({graphic, {}, graphic->color, inChild});
    graphic->color = graphic->color * m;
}

void ChildrenMulColorUI::Apply(engine::SceneObject* object, bool inChild) {
    if (!object) return;
    const engine::Color m = color * targetColor_;
    // Index walk: the list of children does not change during the pass, but re-read the size
    // rather than hold iterators over a vector owned elsewhere.
    for (size_t i = 0; i < object->childCount(); ++i) {
        engine::SceneObject* child = object->GetChild(i);
        Record(child->GetComponent<engine::Image>(), m, inChild);
        Record(child->GetComponent<engine::Text>(), m, inChild);
        Record(child->GetComponent<engine::RawImage>(), m, inChild);
        if (auto* nested = child->GetComponent<ChildrenMulColorUI>()) {
            itemList.push_back({{}, nested, nested->targetColor_, inChild});
            if (nested->isActiveAndEnabled()) {
                if (!nested->updating_) {
                    // Its own pass is still to come this frame and applies the combined colour.
                    nested->targetColor_ = nested->targetColor_ * m;
                    continue;
                }
                Apply(child, true);
            } else {
                Apply(child, inChild);
            }
            continue;
        }
        Apply(child, inChild);
    }
}

void ChildrenMulColorUI::Restore() {
    for (const Item& item : itemList) {
        if (item.inChild) continue;
        if (engine::Graphic* g = item.graphic.Get())
            g->color = item.color;
        else if (ChildrenMulColorUI* n = item.nested.Get())
            n->targetColor_ = item.color;
    }
    itemList.clear();
}
