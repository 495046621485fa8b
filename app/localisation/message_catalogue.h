// Lookups in the message catalogue: an XML document of `message` elements keyed by `id`,
// each with one `content` child per language code. The application object's GetMessage
// runs these over its catalogue.
#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "app/localisation/text_language.h"

class MessageCatalogue {
public:
    /// "ja-JP" for Japanese, "en-US" for every other value.
    static std::string_view LanguageCode(TextLanguage language);

    /// The text of the first message `id` (at any depth) in its first content of the
    /// language's code, with every backslash-n turned into a line break; `id` itself when
    /// there is no such message or content. The id and the code are XPath variables, so
    /// any id, quotes and brackets included, is only ever compared, never parsed.
    static std::string GetMessage(const pugi::xml_document& document, const std::string& id,
                                  TextLanguage language);

    /// `text` with every backslash-n (two characters, as texts are written in catalogues and
    /// scenes) turned into a line break.
    static std::string ExpandLineBreaks(const std::string& text);

    /// Parses a catalogue text into `document`; on bad XML the document is left empty and
    /// the reason is returned.
    static std::string Load(pugi::xml_document& document, std::string_view text);
};
