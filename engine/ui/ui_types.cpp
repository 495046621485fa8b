/*
 * Teaches the type registry to build UI objects from data: RegisterUiTypes ties names to enums,
 * components, fields, setters and methods, and ReadRectBlock turns a JSON block into rect
 * transform settings. The registry receives ReadRectBlock together with the factory of the "rect"
 * transform kind. The names given here are the keys data files use, so renaming one breaks files
 * that hold the old name. Registration does its work once per process, while a block is read for
 * each transform loaded, and a bad value comes back as a fault with its path.
 */
#include "engine/ui/ui_types.h"

#include "engine/core/type_registry.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"
#include "engine/render/render_types.h"
#include "engine/render/sprite.h"
#include "engine/text/font.h"
#include "engine/text/font_asset.h"
#include "engine/text/text_assets.h"
#include "engine/text/text_types.h"
#include "engine/ui/base_mesh_effect.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/mesh_text.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"

namespace engine {

namespace {
// Returns an empty result on success and stops at the first fault. Keys are written to the
// transform as they are read, so those applied before a fault keep their new values.
FieldResult ReadRectBlock(Transform& t, const Json& block) {
    auto* rt = dynamic_cast<RectTransform*>(&t);
    if (!rt) return Fault("not a rect transform");
    if (!block.is_object()) return Fault("expected an object with anchors, pivot and size");
    // A new key needs an entry here, a mention in the message below and a step that applies it;
    // without the entry the block is refused.
    static const char* kKeys[] = {"anchorMin", "anchorMax", "pivot",     "anchoredPosition",
                                  "sizeDelta", "offsetMin", "offsetMax", "rotation",
                                  "scale",     "z"};
    // All keys are checked before the first is applied, so a misspelt key is reported while the
    // transform is still untouched.
    for (auto it = block.begin(); it != block.end(); ++it) {
        bool known = false;
        for (const char* k : kKeys) known = known || it.key() == k;
        if (!known)
            return Fault("unknown key '" + it.key() +
                             "' (anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta, "
                             "offsetMin, offsetMax, "
                             "rotation, scale, z)",
                         "/" + it.key());
    }
    // Reads an optional pair of exactly two numbers straight into `out`. An absent key counts as
    // success and leaves `out` as it was, so the anchors, pivot and size keep their current values
    // when a file omits them.
    auto vec2 = [&](const char* key, Vector2& out) -> FieldResult {
        if (!block.contains(key)) return {};
        if (auto e = detail::ReadFloats(block[key], &out.x, 2, 2)) {
            // The key goes in front of the path the number reader gave, so the fault points from
            // the block down to the bad element.
            e->path = std::string("/") + key + e->path;
            return e;
        }
        return {};
    };
    // Offsets depend on the pivot and size, so keys apply in this order, not the file's.
    if (auto e = vec2("anchorMin", rt->anchorMin)) return e;
    if (auto e = vec2("anchorMax", rt->anchorMax)) return e;
    if (auto e = vec2("pivot", rt->pivot)) return e;
    if (auto e = vec2("sizeDelta", rt->sizeDelta)) return e;
    if (block.contains("anchoredPosition")) {
        // The third slot stays 0 when the file gives two numbers, so the element count, not f[2],
        // decides whether z changes. With [10, 20] the current z is kept; reading f[2] regardless
        // would reset it to 0.
        float f[3] = {0, 0, 0};
        if (auto e = detail::ReadFloats(block["anchoredPosition"], f, 2, 3)) {
            e->path = "/anchoredPosition" + e->path;
            return e;
        }
        rt->SetAnchoredPosition3D(
            {f[0], f[1], block["anchoredPosition"].size() > 2 ? f[2] : rt->anchoredPosition3D().z});
    }
    // Applied after anchoredPosition, so this key wins over a third number there: [10, 20, 5] with
    // z 7 ends at (10, 20, 7).
    if (block.contains("z")) {
        Vector3 p = rt->anchoredPosition3D();
        // The fault is rebuilt with "/z" as its whole path, since a single number has no elements
        // to point into.
        if (auto e = detail::ReadNumber(block["z"], p.z)) return Fault(e->message, "/z");
        rt->SetAnchoredPosition3D(p);
    }
    // Shared by both offsets. Each is guarded by its own contains check because vec2 also succeeds
    // on an absent key, and the setter would then run with a value the file never gave.
    Vector2 off;
    if (block.contains("offsetMin")) {
        if (auto e = vec2("offsetMin", off)) return e;
        rt->SetOffsetMin(off);
    }
    if (block.contains("offsetMax")) {
        if (auto e = vec2("offsetMax", off)) return e;
        rt->SetOffsetMax(off);
    }
    // These defaults are written even when the block has neither key, so a block without rotation
    // and scale sets the transform to identity and one instead of keeping its earlier pose.
    Quaternion rotation = Quaternion::identity();
    Vector3 scale = Vector3::one();
    if (block.contains("rotation")) {
        float f[4] = {0, 0, 0, 0};
        if (auto e = detail::ReadFloats(block["rotation"], f, 3, 4)) {
            e->path = "/rotation" + e->path;
            return e;
        }
        // The element count picks the meaning: three numbers are Euler angles, four are the
        // quaternion's components, passed on in the file's order.
        rotation = block["rotation"].size() == 3 ? Quaternion::Euler(f[0], f[1], f[2])
                                                 : Quaternion(f[0], f[1], f[2], f[3]);
    }
    if (block.contains("scale")) {
        float f[3] = {1, 1, 1};
        if (auto e = detail::ReadFloats(block["scale"], f, 2, 3)) {
            e->path = "/scale" + e->path;
            return e;
        }
        // Two numbers scale x and y and leave z at 1, so [2, 3] gives (2, 3, 1).
        scale = {f[0], f[1], block["scale"].size() > 2 ? f[2] : 1.0f};
    }
    // Rotation and scale are set only once both have been read, so a fault in scale leaves the old
    // rotation in place as well.
    rt->SetLocalRotation(rotation);
    rt->SetLocalScale(scale);
    rt->SetPendingPose(rotation, scale);
    return {};
}
}  // namespace

void RegisterUiTypes() {
    // Set before the registrations start, so a repeated call, even one made from within them,
    // returns without registering a name twice.
    static bool done = false;
    if (done) return;
    done = true;
    // Canvases name cameras, images textures and labels fonts: the kinds below come first.
    RegisterRenderTypes();
    RegisterTextTypes();
    RegisterTextAssetLoaders();
    TypeRegistry& r = TypeRegistry::Get();

    // Each name is paired with a number, so reordering or inserting enumerators means changing
    // these tables too.
    r.Enum<RenderMode>({{"ScreenSpaceOverlay", 0}, {"ScreenSpaceCamera", 1}, {"WorldSpace", 2}});
    r.Enum<CanvasScaler::ScaleMode>(
        {{"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1}, {"ConstantPhysicalSize", 2}});
    r.Enum<CanvasScaler::ScreenMatchMode>(
        {{"MatchWidthOrHeight", 0}, {"Expand", 1}, {"Shrink", 2}});
    r.Enum<Image::Type>({{"Simple", 0}, {"Sliced", 1}, {"Tiled", 2}, {"Filled", 3}});
    r.Enum<Image::FillMethod>({{"Horizontal", 0}, {"Vertical", 1}});
    // Numbered row by row from the top, three to a row: MiddleRight is row 1, column 2, so 1 * 3 +
    // 2 = 5. TextAlignmentOptions below uses the same grid, which makes its Center 4 like
    // MiddleCenter here.
    r.Enum<TextAnchor>({{"UpperLeft", 0},
                        {"UpperCenter", 1},
                        {"UpperRight", 2},
                        {"MiddleLeft", 3},
                        {"MiddleCenter", 4},
                        {"MiddleRight", 5},
                        {"LowerLeft", 6},
                        {"LowerCenter", 7},
                        {"LowerRight", 8}});
    r.Enum<FontStyle>({{"Normal", 0}, {"Bold", 1}, {"Italic", 2}, {"BoldAndItalic", 3}});
    r.Enum<TextAlignmentOptions>({{"TopLeft", 0},
                                  {"Top", 1},
                                  {"TopRight", 2},
                                  {"Left", 3},
                                  {"Center", 4},
                                  {"Right", 5},
                                  {"BottomLeft", 6},
                                  {"Bottom", 7},
                                  {"BottomRight", 8}});
    r.Enum<TextOverflowModes>({{"Overflow", 0}, {"Ellipsis", 1}, {"Masking", 2}, {"Truncate", 3}});
    r.Enum<Selectable::Transition>({{"None", 0}, {"ColorTint", 1}});
    r.Enum<Toggle::ToggleTransition>({{"None", 0}, {"Fade", 1}});
    r.Enum<Slider::Direction>(
        {{"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2}, {"TopToBottom", 3}});

    // The factory and the reader belong together: the reader casts to RectTransform and refuses
    // other transforms, and the factory makes just that type.
    r.AddTransformKind({"rect", [] { return std::make_unique<RectTransform>(); }, ReadRectBlock});

    // The scale factor goes through SetScaleFactor, while the other keys are written straight to
    // their members.
    r.Component<Canvas>("Canvas")
        .Field("renderMode", &Canvas::renderMode)
        .Field("worldCamera", &Canvas::worldCamera)
        .Field("planeDistance", &Canvas::planeDistance)
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Field("overrideSorting", &Canvas::overrideSorting)
        .Field("sortingLayerName", &Canvas::sortingLayerName)
        .Field("pixelPerfect", &Canvas::pixelPerfect)
        .Setter("scaleFactor", &Canvas::SetScaleFactor,
                [](const Canvas& c) { return c.scaleFactor_; });

    r.Component<CanvasScaler>("CanvasScaler")
        .Field("uiScaleMode", &CanvasScaler::uiScaleMode)
        .Field("scaleFactor", &CanvasScaler::scaleFactor)
        .Field("referenceResolution", &CanvasScaler::referenceResolution)
        .Field("screenMatchMode", &CanvasScaler::screenMatchMode)
        .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
        .Field("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit);

    // Image, RawImage, Text and MeshText name Graphic as their base below and list only what they
    // add; colour, raycast target and material are registered here.
    r.Component<Graphic>("Graphic")
        .Field("color", &Graphic::color)
        .Field("raycastTarget", &Graphic::raycastTarget)
        .Field("material", &Graphic::material);
    // Registered by name alone, with no fields or methods.
    r.Component<BaseMeshEffect>("BaseMeshEffect");

    // The key for the member `type` is "imageType", so data files must use that spelling.
    r.Component<Image, Graphic>("Image")
        .Field("sprite", &Image::sprite)
        .Field("imageType", &Image::type)
        .Field("fillCenter", &Image::fillCenter)
        .Field("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier)
        .Field("preserveAspect", &Image::preserveAspect)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillAmount", &Image::fillAmount)
        .Method("SetNativeSize", &Image::SetNativeSize);

    r.Component<RawImage, Graphic>("RawImage")
        .Field("texture", &RawImage::texture)
        .Field("uvRect", &RawImage::uvRect);

    // Text and font are loaded through their setters, the rest straight into members. SetText
    // appears twice: as the setter behind the "text" key and as a method that can be bound.
    r.Component<Text, Graphic>("Text")
        .Setter("text", &Text::SetText, &Text::text)
        .Setter("font", &Text::SetFont, &Text::font)
        .Field("fontSize", &Text::fontSize)
        .Field("fontStyle", &Text::fontStyle)
        .Field("alignment", &Text::alignment)
        .Field("horizontalOverflow", &Text::horizontalOverflow)
        .Field("verticalOverflow", &Text::verticalOverflow)
        .Field("lineSpacing", &Text::lineSpacing)
        .Field("supportRichText", &Text::supportRichText)
        .Method("SetText", &Text::SetText);

    r.Component<MeshText, Graphic>("MeshText")
        .Setter("text", &MeshText::SetText, &MeshText::text)
        .Setter("fontAsset", &MeshText::SetFontAsset,
                [](const MeshText& t) { return t.fontAsset_; })
        .Setter("sharedMaterial", &MeshText::SetSharedMaterial,
                [](const MeshText& t) { return t.sharedMaterial_; })
        .Field("fontSize", &MeshText::fontSize)
        .Field("alignment", &MeshText::alignment)
        .Field("enableWordWrapping", &MeshText::enableWordWrapping)
        .Field("overflow", &MeshText::overflow)
        .Field("lineSpacing", &MeshText::lineSpacing)
        .Method("SetText", &MeshText::SetText);

    // A plain value rather than a component; Selectable holds one in its `colors` field.
    r.Record<ColorBlock>("ColorBlock")
        .Field("normalColor", &ColorBlock::normalColor)
        .Field("highlightedColor", &ColorBlock::highlightedColor)
        .Field("pressedColor", &ColorBlock::pressedColor)
        .Field("selectedColor", &ColorBlock::selectedColor)
        .Field("disabledColor", &ColorBlock::disabledColor)
        .Field("colorMultiplier", &ColorBlock::colorMultiplier)
        .Field("fadeDuration", &ColorBlock::fadeDuration);

    // Button, Toggle and Slider build on this entry, so a field added here concerns all three.
    r.Component<Selectable>("Selectable")
        .Setter("interactable", &Selectable::SetInteractable, &Selectable::interactable)
        .Field("transition", &Selectable::transition)
        .Field("colors", &Selectable::colors)
        .Field("targetGraphic", &Selectable::targetGraphic)
        .Method("SetInteractable", &Selectable::SetInteractable)
        .Method("Select", &Selectable::Select);

    r.Component<Button, Selectable>("Button")
        .Field("onClick", &Button::onClick)
        .Method("Press", &Button::Press);

    r.Component<ToggleGroup>("ToggleGroup").Field("allowSwitchOff", &ToggleGroup::allowSwitchOff);

    // A loaded isOn goes through SetIsOnWithoutNotify, not SetIsOn; both are also offered as
    // methods, so a binding can choose between them.
    r.Component<Toggle, Selectable>("Toggle")
        .Setter("isOn", &Toggle::SetIsOnWithoutNotify, &Toggle::isOn)
        .Field("group", &Toggle::group_)
        .Field("graphic", &Toggle::graphic)
        .Field("toggleTransition", &Toggle::toggleTransition)
        .Field("onValueChanged", &Toggle::onValueChanged)
        .Method("SetIsOn", &Toggle::SetIsOn)
        .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify);

    // The limits and wholeNumbers load through their own Load functions, and value through
    // SetValueWithoutNotify; SetValue is reachable only as a method.
    r.Component<Slider, Selectable>("Slider")
        .Setter("minValue", &Slider::LoadMinValue, &Slider::minValue)
        .Setter("maxValue", &Slider::LoadMaxValue, &Slider::maxValue)
        .Setter("wholeNumbers", &Slider::LoadWholeNumbers, &Slider::wholeNumbers)
        .Setter("value", &Slider::SetValueWithoutNotify, &Slider::value)
        .Setter("direction", &Slider::SetDirection, &Slider::direction)
        .Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Field("onValueChanged", &Slider::onValueChanged)
        .Method("SetValue", &Slider::SetValue)
        .Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify)
        .Method("SetNormalizedValue", &Slider::SetNormalizedValue);

    r.Component<EventSystem>("EventSystem")
        .Field("pixelDragThreshold", &EventSystem::pixelDragThreshold);
}

}  // namespace engine
