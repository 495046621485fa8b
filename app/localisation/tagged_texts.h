// The choice among texts tagged with a two-character language prefix ("en", "ja"), shared
// by the plain and mesh text kinds.
#pragma once

#include <string>
#include <vector>

#include "app/localisation/text_language.h"

class TaggedTexts {
public:
    /// The first entry of `current`'s prefix without its prefix, else `directText`. An entry
    /// shorter than two characters is never chosen; one whose prefix names no language
    /// counts as Unknown.
    static std::string Choose(const std::string& directText,
                              const std::vector<std::string>& multiTexts, TextLanguage current);
};
