// Fuzzes the catalogue lookup: the input is split at its first NUL byte into a catalogue
// text and an id, and the id is looked up in both languages. A lookup must never crash, and
// an id it does not find must come back unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/localisation/message_catalogue.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "get_message_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view catalogue = input.substr(0, split);
    const std::string id(split == std::string_view::npos ? std::string_view()
                                                         : input.substr(split + 1));

    pugi::xml_document document;
    const std::string fault = MessageCatalogue::Load(document, catalogue);
    if (!fault.empty() && document.first_child())
        Fail("a catalogue that does not parse left nodes behind");

    for (TextLanguage language : kTextLanguages) {
        const std::string text = MessageCatalogue::GetMessage(document, id, language);
        // A message's text never holds the two characters backslash and n.
        if (text != id && text.find("\\n") != std::string::npos) Fail("a backslash-n survived");
    }
    if (!document.first_child() &&
        MessageCatalogue::GetMessage(document, id, TextLanguage::English) != id)
        Fail("an empty catalogue gave something other than the id");
    return 0;
}
