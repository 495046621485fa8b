// Where the font file of a family and style is: through fontconfig on the desktop, among the
// fonts bundled with the page in the browser.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct FontLocation {
    std::string file;
    int faceIndex = 0;
};

/// The file and face holding `family` in `style`; nothing when no font of that family is there
/// (a substitute of another family does not count). Safe to call from any thread.
std::optional<FontLocation> LocateFont(std::string_view family, std::string_view style);

}  // namespace engine
