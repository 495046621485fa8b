// A tagged-text mesh label that also takes its language's font asset and material from the
// application's mesh font table.
#pragma once

#include "app/localisation/choose_langauge_mesh_font.h"
#include "app/localisation/choose_text_mesh_langauge.h"

class ChooseExTextMeshLangauge : public ChooseTextMeshLangauge {
public:
    /// The style of font the label takes.
    ChooseLangaugeMeshFont::Style fontStyle = ChooseLangaugeMeshFont::Style::Basic;

    /// Sets the label's font for the current language, then its text.
    void Setup() override;
};
