// Every template the application ships copies faithfully: Instantiate makes each component
// from its registered fields, so a kind whose data is not all registered shows up here.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "engine/core/instantiate.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/mesh_text.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "tests/support/test_host.h"

namespace {

namespace fs = std::filesystem;
using engine::SceneObject;

/// Resource paths of the shipped templates: JSON files outside scenes/ whose name has no second
/// extension (those are fonts, materials and sprite side files).
std::vector<std::string> ShippedTemplates() {
    // Paths are taken relative to the asset root, because that is the form LoadTemplate expects.
    const fs::path root = OSTRELLE_SOURCE_ASSETS;
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::path rel = fs::relative(entry.path(), root);
        if (!entry.is_regular_file() || rel.extension() != ".json") continue;
        // The first path element decides the folder. A name such as "Main.mat.json" has the stem
        // "Main.mat", which still has an extension, so it is skipped, while "PopupUI.json" passes.
        if (*rel.begin() == "scenes" || rel.stem().has_extension()) continue;
        // This file has a plain name like a template, so the rule above does not catch it and it
        // must be left out by name.
        if (rel == "sorting_layers.json") continue;
        // Drops the extension: "UI/PopupUI.json" becomes "UI/PopupUI". generic_string keeps
        // forward slashes on every platform.
        out.push_back((rel.parent_path() / rel.stem()).generic_string());
    }
    return out;
}

// Compares the template a with its copy b, depth first. The string at grows by one name per level,
// so a failure message gives the full path of the object. A failed ASSERT leaves the current call
// only, and the siblings of that object are still compared.
void ExpectSameTree(const SceneObject& a, const SceneObject& b, const std::string& at) {
    EXPECT_EQ(a.name(), b.name()) << at;
    EXPECT_EQ(a.activeSelf(), b.activeSelf()) << at;
    EXPECT_EQ(a.layer(), b.layer()) << at;
    EXPECT_EQ(a.tag(), b.tag()) << at;
    // Must hold before the loop, which uses the same index for both lists.
    ASSERT_EQ(a.components().size(), b.components().size()) << at;
    for (size_t i = 0; i < a.components().size(); ++i) {
        const engine::Component& ca = *a.components()[i];
        const engine::Component& cb = *b.components()[i];
        const std::string where = at + " " + ca.typeName();
        // The reference casts below throw std::bad_cast on a mismatch, so differing kinds have to
        // end the comparison here.
        ASSERT_EQ(ca.typeName(), cb.typeName()) << where;
        // The blocks from here on are not alternatives: a component is checked by each one whose
        // type it matches, so the fields of a base type are compared along with those of the
        // derived type.
        if (auto* ba = dynamic_cast<const engine::Behaviour*>(&ca))
            EXPECT_EQ(ba->enabled(), dynamic_cast<const engine::Behaviour&>(cb).enabled()) << where;
        if (auto* ra = dynamic_cast<const engine::RectTransform*>(&ca)) {
            auto& rb = dynamic_cast<const engine::RectTransform&>(cb);
            EXPECT_EQ(ra->anchorMin, rb.anchorMin) << where;
            EXPECT_EQ(ra->anchorMax, rb.anchorMax) << where;
            EXPECT_EQ(ra->pivot, rb.pivot) << where;
            EXPECT_EQ(ra->sizeDelta, rb.sizeDelta) << where;
            EXPECT_EQ(ra->anchoredPosition, rb.anchoredPosition) << where;
        }
        if (auto* ga = dynamic_cast<const engine::Graphic*>(&ca)) {
            auto& gb = dynamic_cast<const engine::Graphic&>(cb);
            EXPECT_EQ(ga->color, gb.color) << where;
            EXPECT_EQ(ga->raycastTarget, gb.raycastTarget) << where;
            EXPECT_EQ(ga->material, gb.material) << where;
        }
        if (auto* ia = dynamic_cast<const engine::Image*>(&ca))
            EXPECT_EQ(ia->sprite, dynamic_cast<const engine::Image&>(cb).sprite) << where;
        if (auto* ta = dynamic_cast<const engine::Text*>(&ca)) {
            auto& tb = dynamic_cast<const engine::Text&>(cb);
            EXPECT_EQ(ta->text(), tb.text()) << where;
            EXPECT_EQ(ta->font(), tb.font()) << where;
            EXPECT_EQ(ta->fontSize, tb.fontSize) << where;
        }
        if (auto* ma = dynamic_cast<const engine::MeshText*>(&ca)) {
            auto& mb = dynamic_cast<const engine::MeshText&>(cb);
            EXPECT_EQ(ma->text(), mb.text()) << where;
            EXPECT_EQ(ma->fontAsset(), mb.fontAsset()) << where;
            EXPECT_EQ(ma->sharedMaterial(), mb.sharedMaterial()) << where;
        }
        if (auto* sa = dynamic_cast<const engine::Selectable*>(&ca))
            EXPECT_EQ(sa->interactable(),
                      dynamic_cast<const engine::Selectable&>(cb).interactable())
                << where;
        if (auto* oa = dynamic_cast<const engine::Toggle*>(&ca))
            EXPECT_EQ(oa->isOn(), dynamic_cast<const engine::Toggle&>(cb).isOn()) << where;
        if (auto* la = dynamic_cast<const engine::Slider*>(&ca)) {
            auto& lb = dynamic_cast<const engine::Slider&>(cb);
            EXPECT_EQ(la->value(), lb.value()) << where;
            EXPECT_EQ(la->minValue(), lb.minValue()) << where;
            EXPECT_EQ(la->maxValue(), lb.maxValue()) << where;
        }
        if (auto* na = dynamic_cast<const engine::Canvas*>(&ca)) {
            auto& nb = dynamic_cast<const engine::Canvas&>(cb);
            EXPECT_EQ(na->renderMode, nb.renderMode) << where;
            EXPECT_EQ(na->sortingOrder, nb.sortingOrder) << where;
        }
        if (auto* aa = dynamic_cast<const engine::AudioSource*>(&ca))
            EXPECT_EQ(aa->clip, dynamic_cast<const engine::AudioSource&>(cb).clip) << where;
        // Looks at the copy alone. A click target inside the template has to be redirected to the
        // matching object in the copy, or pressing the copied button would act on the template.
        // Targets that are not components are passed over.
        if (auto* btn = dynamic_cast<const engine::Button*>(&cb))
            for (const auto& call : btn->onClick.persistent)
                if (auto* target = dynamic_cast<engine::Component*>(call.target.Get()))
                    EXPECT_FALSE(target->sceneObject()->isPrototype())
                        << where << " calls " << call.method << " on the template";
    }
    // Equal counts make the index valid for both sides in the recursion.
    ASSERT_EQ(a.childCount(), b.childCount()) << at;
    for (size_t i = 0; i < a.childCount(); ++i)
        ExpectSameTree(*a.GetChild(i), *b.GetChild(i), at + "/" + a.GetChild(i)->name());
}

// Checks all registered kinds, including those that no shipped template uses, so a new component
// with unregistered data is found before a template relies on it.
TEST(ShippedTemplates, EveryRegisteredComponentKindCanBeCopied) {
    testing_support::TestHost host;  // registers the engine's and the application's kinds
    for (const engine::TypeInfo* kind : engine::TypeRegistry::Get().kinds()) {
        // Kinds made without a default constructor are abstract bases; kinds of tests in this
        // process (in anonymous namespaces) may be uncopyable on purpose.
        if (!kind->isComponent || !kind->create) continue;
        if (engine::TypeRegistry::CppName(kind->type).find("anonymous") != std::string::npos)
            continue;
        // An empty string means that the kind can be copied; otherwise the text names the problem
        // and appears in the failure message.
        EXPECT_EQ(engine::TypeRegistry::Get().CopyProblem(*kind), "") << kind->name;
    }
}

// Complements the registry check above by loading and copying the real files, so it also covers
// nested objects and the references between them.
TEST(ShippedTemplates, EveryOneCopiesFieldByField) {
    testing_support::TestHost host;
    // Copies made under an inactive parent do not wake, so what they hold is what was copied.
    SceneObject* shelf = host.MakeObject("Shelf");
    shelf->SetActive(false);
    const auto templates = ShippedTemplates();
    // Guards against passing without testing anything: with an empty list the loop below would not
    // run at all.
    ASSERT_GE(templates.size(), 5u)
        << "UI/PopupUI, UI/QuitPopupUI, UI/Area Canvas, SE Control, ...";
    for (const std::string& path : templates) {
        std::string error;
        SceneObject* prototype = engine::Resources::LoadTemplate(path, &error);
        ASSERT_NE(prototype, nullptr) << path << ": " << error;
        // Created after the template is loaded and anew for each one, so it holds just the lines
        // logged while this copy is made and compared.
        engine::LogCapture cap;
        SceneObject* copy = engine::Instantiate(prototype, shelf);
        // If the copy fails, the first captured line is added to the message, as Instantiate
        // itself returns no error text.
        ASSERT_NE(copy, nullptr) << path << ": " << (cap.lines().empty() ? "" : cap.lines()[0]);
        ExpectSameTree(*prototype, *copy, path);
        // Searching backwards from position 0 can match only at the start of the line, so a line
        // that merely mentions "error: " further in does not fail the test.
        for (const auto& line : cap.lines())
            EXPECT_EQ(line.rfind("error: ", 0), std::string::npos) << path << ": " << line;
    }
}

}  // namespace
