// Textures of glyph atlas pages: one Texture2D (alpha only) per page, uploaded again
// whenever the atlas's version changes. They are the process's, as the atlases are: a run that
// made them again would copy every page (up to 4 MB each) for nothing. A texture bound to a
// device that is gone is uploaded again to the current one.
#pragma once

#include <cstdint>
#include <memory>

namespace engine {

class GlyphAtlas;
class Texture2D;

class AtlasTextures {
public:
    /// The texture of one page, synced to the atlas's current pixels.
    static std::shared_ptr<Texture2D> Page(const std::shared_ptr<GlyphAtlas>& atlas, int page);
    /// Re-uploads every page whose atlas changed since its last sync; forgets dead atlases.
    static void SyncAll();
    /// Sum of the generations of every atlas seen: changes when any page grows.
    static uint64_t GenerationSum();
};

}  // namespace engine
