/*
 * Emits one quad that pairs the rect's corners with those of uvRect, so a uvRect of {0, 0, 0.5, 1}
 * stretches the texture's left half over the whole rect.
 */
#include "engine/ui/raw_image.h"

#include "engine/render/texture.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/vertex_helper.h"

namespace engine {

std::shared_ptr<Texture> RawImage::mainTextureFor(int) const {
    return texture;
}

void RawImage::OnPopulateMesh(VertexHelper& vh) {
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    const Rect r = rt->rect();
    UIVertex q[4];
    q[0].position = {r.xMin(), r.yMin(), 0};
    q[1].position = {r.xMin(), r.yMax(), 0};
    q[2].position = {r.xMax(), r.yMax(), 0};
    q[3].position = {r.xMax(), r.yMin(), 0};
    // The uvs must follow the corner order of the positions, or the image would twist.
    q[0].uv0 = {uvRect.xMin(), uvRect.yMin()};
    q[1].uv0 = {uvRect.xMin(), uvRect.yMax()};
    q[2].uv0 = {uvRect.xMax(), uvRect.yMax()};
    q[3].uv0 = {uvRect.xMax(), uvRect.yMin()};
    vh.AddUIVertexQuad(q);
}

}  // namespace engine
