#include "engine/platform/share_sheet.h"

#include <emscripten/emscripten.h>

#include <map>

extern "C" void ostrelle_page_share(int ticket, const char* path, const char* text,
                                    const char* subject);

namespace engine {
namespace {

/// The shares the page has not answered yet, by ticket; main thread only.
std::map<int, ShareSheet::Refused>& Waiting() {
    static auto* waiting = new std::map<int, ShareSheet::Refused>;  // the page's, for good
    return *waiting;
}

}  // namespace

bool ShareSheet::available() {
    return true;
}

void ShareSheet::Send(const std::filesystem::path& picture, const std::string& text,
                      const std::string& subject, Refused refused) {
    static int tickets = 0;
    const int ticket = ++tickets;
    if (refused) Waiting()[ticket] = std::move(refused);
    ostrelle_page_share(ticket, picture.c_str(), text.c_str(), subject.c_str());
}

}  // namespace engine

extern "C" {

/// The page's answer to a share: done or cancelled (`why` null), or refused with the reason.
EMSCRIPTEN_KEEPALIVE void ostrelle_web_share_answer(int ticket, const char* why) {
    auto& waiting = engine::Waiting();
    const auto it = waiting.find(ticket);
    if (it == waiting.end()) return;
    engine::ShareSheet::Refused refused = std::move(it->second);
    waiting.erase(it);
    if (why && refused) refused(why);
}
}
