#include "engine/platform/share_sheet.h"

extern "C" void ostrelle_page_share(const char* path, const char* text, const char* subject);

namespace engine {

bool ShareSheet::available() {
    return true;
}

void ShareSheet::Send(const std::filesystem::path& picture, const std::string& text,
                      const std::string& subject) {
    ostrelle_page_share(picture.c_str(), text.c_str(), subject.c_str());
}

}  // namespace engine
