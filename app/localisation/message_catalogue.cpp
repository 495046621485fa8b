/*
 * Finds a message by id in a parsed XML catalogue and returns its text for one language.
 * GetMessage selects the message, then its content child, gathers the text with InnerText and
 * passes it through ExpandLineBreaks; a miss on the way returns the id, so a label shows the key
 * instead of nothing. Load fills the document that GetMessage later reads.
 */
#include "app/localisation/message_catalogue.h"

namespace {

// The whole text of an element, nested elements included, in document order.
std::string InnerText(const pugi::xml_node& element) {
    // Walks depth first without recursion: down into children, else on to the next sibling,
    // climbing while there is none and stopping at the element itself. Text a, a nested element
    // holding c, then text d give acd.
    std::string out;
    for (pugi::xml_node node = element.first_child(); node;) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
            out += node.value();
        if (node.type() == pugi::node_element && node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && node != element && !node.next_sibling()) node = node.parent();
        if (!node || node == element) break;
        node = node.next_sibling();
    }
    return out;
}

}  // namespace

std::string MessageCatalogue::ExpandLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has no partner and is copied as it is. Backslash, backslash,
        // n becomes one backslash and a line break.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string_view MessageCatalogue::LanguageCode(TextLanguage language) {
    return language == TextLanguage::Japanese ? "ja-JP" : "en-US";
}

std::string MessageCatalogue::GetMessage(const pugi::xml_document& document, const std::string& id,
                                         TextLanguage language) {
    if (!document.first_child()) return id;
    // No attribute value holds a NUL; a C string would cut the id short and match another.
    if (id.find('\0') != std::string::npos) return id;

    // Both variables must be in the set before the queries are built, since pugixml resolves
    // variable names while compiling an expression.
    pugi::xpath_variable_set variables;
    variables.set("id", id.c_str());
    variables.set("code", std::string(LanguageCode(language)).c_str());

    const pugi::xpath_query messageQuery("descendant::message[@id = $id]", &variables);
    const pugi::xpath_node message = messageQuery.evaluate_node(document);
    if (!message.node()) return id;

    const pugi::xpath_query contentQuery("content[@Language = $code]", &variables);
    const pugi::xpath_node content = contentQuery.evaluate_node(message.node());
    if (!content.node()) return id;
    return ExpandLineBreaks(InnerText(content.node()));
}

std::string MessageCatalogue::Load(pugi::xml_document& document, std::string_view text) {
    const pugi::xml_parse_result result =
        document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    // A parse result converts to true on success, and an empty string then means no error.
    if (result) return {};
    document.reset();
    return std::string(result.description()) + " at offset " + std::to_string(result.offset);
}
