/*
 * Turns a small JSON description into a mesh by choosing a generator by name and reading its
 * numbers. Each branch starts from default values, lets Settings overwrite those the document
 * gives, and calls Finish before building anything, so a bad or unknown key stops the work.
 * Settings keeps the first error and ignores later values, which is why the reads need no checks
 * between them.
 */
#include "engine/render/procedural_mesh.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/json_document.h"
#include "engine/render/stratovolcano.h"

namespace engine {
namespace {

using nlohmann::json;

/// Reads the settings a generator knows from `doc`; an unknown key, a value of the wrong
/// kind or outside its range is an error naming the key.
class Settings {
public:
    // Keeps a reference, so the document must outlive this object. It must also be a JSON object,
    // which FromJson checks first.
    explicit Settings(const json& doc) : doc_(doc) {}

    void Number(const char* key, float& out, float lo, float hi) {
        // Noted even when the key is absent or an error is already set, so that Finish knows all
        // the keys this generator accepts.
        seen_.push_back(key);
        // A missing key leaves out at the caller's default. The test is also needed because
        // operator[] on a const json must not be given an absent key.
        if (!error_.empty() || !doc_.contains(key)) return;
        const json& v = doc_[key];
        if (!v.is_number() || v.get<double>() < lo || v.get<double>() > hi) {
            error_ =
                std::string(key) + ": expected a number from " + Format(lo) + " to " + Format(hi);
            return;
        }
        out = v.get<float>();
    }
    template <class Int>
    void Whole(const char* key, Int& out, long long lo, long long hi) {
        seen_.push_back(key);
        if (!error_.empty() || !doc_.contains(key)) return;
        const json& v = doc_[key];
        // A number written with a fraction, such as 10.5, is refused rather than rounded. The
        // range is checked before the cast to Int, so the caller's limits must fit that type.
        if (!v.is_number_integer() || v.get<long long>() < lo || v.get<long long>() > hi) {
            error_ = std::string(key) + ": expected a whole number from " + std::to_string(lo) +
                     " to " + std::to_string(hi);
            return;
        }
        out = Int(v.get<long long>());
    }
    /// The first fault, including keys no setting read.
    std::string Finish() {
        // Call this after the last read, as any key not yet read would be reported as unknown. A
        // bad value takes precedence over an unknown key.
        if (!error_.empty()) return error_;
        for (const auto& [key, value] : doc_.items()) {
            if (key == "generator") continue;
            if (std::find(seen_.begin(), seen_.end(), key) == seen_.end())
                return key + ": unknown setting";
        }
        return {};
    }

private:
    static std::string Format(float v) {
        // to_string writes six decimals, so 0.001 comes out as "0.001000" and is trimmed to
        // "0.001", and 255 loses its zeros and then its point. The point stops the trimming before
        // it reaches zeros of the whole part.
        std::string s = std::to_string(v);
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }

    const json& doc_;
    std::vector<std::string> seen_;
    std::string error_;
};

}  // namespace

std::optional<Mesh> ProceduralMesh::FromJson(std::string_view text, std::string* error) {
    auto fail = [&](const std::string& reason) -> std::optional<Mesh> {
        if (error) *error = reason;
        return std::nullopt;
    };
    std::string why;
    const auto parsed = JsonDocument::Parse(text, why);
    if (!parsed) return fail(why);
    const json& doc = *parsed;
    if (!doc.is_object()) return fail("expected an object");
    if (!doc.contains("generator") || !doc["generator"].is_string())
        return fail("generator: expected quad, plane or stratovolcano");
    const std::string generator = doc["generator"].get<std::string>();
    Settings settings(doc);
    std::optional<Mesh> mesh;
    if (generator == "quad") {
        float width = 1, height = 1;
        settings.Number("width", width, 1e-6f, 1e9f);
        settings.Number("height", height, 1e-6f, 1e9f);
        if (auto e = settings.Finish(); !e.empty()) return fail(e);
        mesh = Mesh::Quad(width, height);
    } else if (generator == "plane") {
        float width = 10, depth = 10;
        int segments = 10;
        settings.Number("width", width, 1e-6f, 1e9f);
        settings.Number("depth", depth, 1e-6f, 1e9f);
        settings.Whole("segments", segments, 1, 255);
        if (auto e = settings.Finish(); !e.empty()) return fail(e);
        mesh = Mesh::Plane(width, depth, segments);
    } else if (generator == "stratovolcano") {
        StratovolcanoSettings s;
        settings.Number("height", s.height, 1e-3f, 1e7f);
        settings.Number("baseRadius", s.baseRadius, 1e-3f, 1e8f);
        settings.Number("craterRadius", s.craterRadius, 1e-4f, 1e7f);
        settings.Number("craterDepth", s.craterDepth, 0, 1e7f);
        settings.Whole("rings", s.rings, 4, 2000);
        settings.Whole("segments", s.segments, 8, 4096);
        settings.Whole("seed", s.seed, 0, 0xffffffffLL);
        if (auto e = settings.Finish(); !e.empty()) return fail(e);
        // The limits between settings come after this, once each value is known to be in its own
        // range. They apply to defaults too: a crater radius of 350 needs a baseRadius of at least
        // 1400, whichever of the two was written.
        if (s.craterRadius * 4 > s.baseRadius)
            return fail("craterRadius: must be at most a quarter of baseRadius");
        if (s.craterDepth * 2 > s.height)
            return fail("craterDepth: must be at most half of height");
        // The separate limits would allow 2000 x 4096 = 8192000, so the product is capped as well.
        // It is computed in 64 bits to rule out overflow.
        if (int64_t(s.rings) * s.segments > (int64_t(1) << 22))
            return fail("rings: rings times segments must be at most 4194304");
        mesh = BuildStratovolcano(s);
    } else {
        return fail("generator: unknown generator '" + generator +
                    "' (quad, plane or stratovolcano)");
    }
    // Replaces the name the builder gave, such as "Quad", with the generator's; GetNativeMesh uses
    // the name in its error messages.
    mesh->SetName(generator);
    return mesh;
}

}  // namespace engine
