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

/// Reads the font lookup's configuration and caches now: fontconfig's first lookup spends
/// several milliseconds on them, which a start can spend on a worker while the GL driver
/// loads. Safe to call from any thread, beside LocateFont; a failure is left for LocateFont
/// to report.
void PrepareFontLookup();

}  // namespace engine
