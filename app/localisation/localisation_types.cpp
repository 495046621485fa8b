/*
 * Describes the localisation enums, records and components to the engine's type registry, pairing
 * string names with values and member pointers. Enums come first, then the records that font
 * tables are built from, then the components, with each base ahead of the kinds derived from it. A
 * static flag lets the body run once per process. A field or method added to one of these classes
 * is not in the registry until it is listed here too.
 */
#include "app/localisation/localisation_types.h"

#include "app/localisation/choose_ex_id_text_langauge.h"
#include "app/localisation/choose_ex_id_text_mesh_langauge.h"
#include "app/localisation/choose_ex_text_langauge.h"
#include "app/localisation/choose_ex_text_mesh_langauge.h"
#include "app/localisation/choose_id_text_langauge.h"
#include "app/localisation/choose_id_text_mesh_langauge.h"
#include "app/localisation/choose_langauge_font.h"
#include "app/localisation/choose_langauge_mesh_font.h"
#include "app/localisation/choose_object_langauge.h"
#include "app/localisation/choose_text_langauge.h"
#include "app/localisation/choose_text_mesh_langauge.h"
#include "app/localisation/language_changer.h"
#include "engine/core/type_registry.h"

void RegisterLocalisationTypes() {
    // The flag is set before the registry is touched, so a second call returns at once and no type
    // is registered twice. It is a plain bool without a lock, so calls are expected one after
    // another.
    static bool done = false;
    if (done) return;
    done = true;
    auto& registry = engine::TypeRegistry::Get();

    // The numbers repeat the enum's declared values by hand, for example 22 for Japanese, so a
    // change in text_language.h has to be made here as well.
    registry.Enum<TextLanguage>({{"English", 10}, {"Japanese", 22}, {"Unknown", 42}});
    registry.Enum<ChooseLangaugeFont::Style>({{"Basic", 0}});
    registry.Enum<ChooseLangaugeMeshFont::Style>(
        {{"Basic", 0}, {"Outline", 1}, {"OutlineWhite", 2}});
    // These pairs mirror the Mode declaration: 1 has to stay ActiveChildren in both places, or a
    // mode chosen by name would select another action.
    registry.Enum<ChooseObjectLangauge::Mode>(
        {{"SwitchChildren", 0}, {"ActiveChildren", 1}, {"EnableAllComponent", 2}});

    // The record name is a string of its own, with a dot where C++ writes two colons; renaming the
    // nested struct does not change it.
    registry.Record<ChooseLangaugeFont::FontSet>("ChooseLangaugeFont.FontSet")
        .Field("language", &ChooseLangaugeFont::FontSet::language)
        .Field("font", &ChooseLangaugeFont::FontSet::font);
    registry.Record<ChooseLangaugeMeshFont::MeshFontSet>("ChooseLangaugeMeshFont.MeshFontSet")
        .Field("language", &ChooseLangaugeMeshFont::MeshFontSet::language)
        .Field("fontAsset", &ChooseLangaugeMeshFont::MeshFontSet::fontAsset)
        .Field("materialPreset", &ChooseLangaugeMeshFont::MeshFontSet::materialPreset);

    // The plain table has a single list, matching its single Basic style, while the mesh table
    // below has one list for each of its three styles.
    registry.Component<ChooseLangaugeFont>("ChooseLangaugeFont")
        .Field("basicMeshFontSet", &ChooseLangaugeFont::basicMeshFontSet);
    registry.Component<ChooseLangaugeMeshFont>("ChooseLangaugeMeshFont")
        .Field("basicMeshFontSet", &ChooseLangaugeMeshFont::basicMeshFontSet)
        .Field("outlineMeshFontSet", &ChooseLangaugeMeshFont::outlineMeshFontSet)
        .Field("outlineWhiteMeshFontSet", &ChooseLangaugeMeshFont::outlineWhiteMeshFontSet);

    registry.Component<ChooseTextLangauge>("ChooseTextLangauge")
        .Field("directText", &ChooseTextLangauge::directText)
        .Field("multiTexts", &ChooseTextLangauge::multiTexts)
        .Method("Setup", &ChooseTextLangauge::Setup);
    registry.Component<ChooseTextMeshLangauge>("ChooseTextMeshLangauge")
        .Field("directText", &ChooseTextMeshLangauge::directText)
        .Field("multiTexts", &ChooseTextMeshLangauge::multiTexts)
        .Method("Setup", &ChooseTextMeshLangauge::Setup);
    registry.Component<ChooseIdTextLangauge>("ChooseIdTextLangauge")
        .Field("idText", &ChooseIdTextLangauge::idText)
        .Method("Setup", &ChooseIdTextLangauge::Setup);
    registry.Component<ChooseIdTextMeshLangauge>("ChooseIdTextMeshLangauge")
        .Field("idText", &ChooseIdTextMeshLangauge::idText)
        .Method("Setup", &ChooseIdTextMeshLangauge::Setup);

    // The second template argument names the base class. Only fontStyle is listed for the derived
    // kinds, because directText, multiTexts, idText and Setup are registered on their bases.
    registry.Component<ChooseExTextLangauge, ChooseTextLangauge>("ChooseExTextLangauge")
        .Field("fontStyle", &ChooseExTextLangauge::fontStyle);
    registry.Component<ChooseExIdTextLangauge, ChooseIdTextLangauge>("ChooseExIdTextLangauge")
        .Field("fontStyle", &ChooseExIdTextLangauge::fontStyle);
    registry.Component<ChooseExTextMeshLangauge, ChooseTextMeshLangauge>("ChooseExTextMeshLangauge")
        .Field("fontStyle", &ChooseExTextMeshLangauge::fontStyle);
    registry
        .Component<ChooseExIdTextMeshLangauge, ChooseIdTextMeshLangauge>(
            "ChooseExIdTextMeshLangauge")
        .Field("fontStyle", &ChooseExIdTextMeshLangauge::fontStyle);

    registry.Component<ChooseObjectLangauge>("ChooseObjectLangauge")
        .Field("actionMode", &ChooseObjectLangauge::actionMode)
        .Field("language", &ChooseObjectLangauge::language)
        .Method("Setup", &ChooseObjectLangauge::Setup);
    // Setup is listed as a method here too, although Update already calls it when the language
    // changes; a call by name re-applies the current language without changing it.
    registry.Component<LanguageChanger>("LanguageChanger")
        .Field("targetLanguage", &LanguageChanger::targetLanguage)
        .Method("Setup", &LanguageChanger::Setup);
}
