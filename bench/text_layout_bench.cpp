// Laying out a screen's worth of labels (300 short mixed Japanese/Latin strings) with a
// warm atlas, as the UI does when a language change or a resize dirties every label.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/text/text_layout.h"

namespace {

// Measures text layout in two states of the glyph atlas: warm, where a whole list of labels is
// laid out again and again, and cold, where a new atlas has to take in glyphs. ScreenOfLabels
// makes the same list on every call, so the Alpha and Sdf runs of LayoutScreen differ only in the
// atlas mode. The warm runs use a shared atlas and one untimed pass before the loop; the cold runs
// construct their own atlas per iteration.
std::vector<std::string> ScreenOfLabels() {
    const char* pieces[] = {"撮影",         "Settings",      "写真を保存しました", "Share to friends",
                            "カメラ 1080p", "OK",            "キャンセル",         "Flash: オート",
                            "ギャラリー",   "Timer 3 秒",    "HDR オン",           "画質を選んでください。",
                            "Zoom x2.0",    "レビューする！", "Privacy policy",    "言語 / Language"};
    std::vector<std::string> labels;
    for (int i = 0; i < 300; ++i) {
        std::string text = pieces[i % 16];
        // One label in three gets a second piece, 100 of the 300. For i = 3 it is piece (3 * 7 +
        // 3) % 16 = 8 after piece 3. The pattern repeats after 48 labels.
        if (i % 3 == 0) text += std::string(" ") + pieces[(i * 7 + 3) % 16];
        labels.push_back(text);
    }
    return labels;
}

void LayoutScreen(benchmark::State& state, engine::GlyphAtlasMode mode) {
    auto font = engine::Font::Find("Noto Sans CJK JP");
    if (!font) {
        state.SkipWithError("Noto Sans CJK JP is not installed");
        return;
    }
    auto atlas = engine::GlyphAtlas::Shared(font, 24, mode);
    const std::vector<std::string> labels = ScreenOfLabels();
    engine::TextLayoutSettings settings;
    settings.fontSize = 24;
    settings.rect = engine::Rect(-80, -20, 160, 40);
    settings.horizontalAlignment = engine::HorizontalAlignment::Center;
    settings.verticalAlignment = engine::VerticalAlignment::Middle;
    engine::TextLayout layout;
    engine::TextLayoutResult result;
    for (const auto& text : labels) layout.Layout(text, *atlas, settings, result);  // warm the atlas
    size_t quads = 0;
    for (auto _ : state) {
        // Reset per pass, so the counter reports the quads of one screen and not a sum over
        // iterations.
        quads = 0;
        for (const auto& text : labels) {
            layout.Layout(text, *atlas, settings, result);
            quads += result.quads.size();
        }
        benchmark::DoNotOptimize(quads);
    }
    state.counters["labels"] = static_cast<double>(labels.size());
    state.counters["quads"] = static_cast<double>(quads);
    // The rate is labels times iterations over time, and the inversion makes it seconds per label:
    // a pass of 600 microseconds over 300 labels gives 2 microseconds.
    state.counters["label_us"] =
        benchmark::Counter(static_cast<double>(labels.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
}

void BM_LayoutScreenAlpha(benchmark::State& state) { LayoutScreen(state, engine::GlyphAtlasMode::Alpha); }
void BM_LayoutScreenSdf(benchmark::State& state) { LayoutScreen(state, engine::GlyphAtlasMode::Sdf); }

// The cold cost a label pays for glyphs the atlas has not seen yet.
void BM_AddKanjiToAtlas(benchmark::State& state, engine::GlyphAtlasMode mode) {
    auto font = engine::Font::Find("Noto Sans CJK JP");
    if (!font) {
        state.SkipWithError("Noto Sans CJK JP is not installed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // A new atlas per iteration, made with the clock stopped, keeps glyphs of the previous
        // iteration from being found again. The size differs by mode: 64 for Sdf, 24 for Alpha.
        engine::GlyphAtlas atlas(font, mode == engine::GlyphAtlasMode::Sdf ? 64 : 24, mode);
        state.ResumeTiming();
        // 100 consecutive code points, U+4E00 to U+4E63; the item count below uses the same 100,
        // so the two must change together.
        for (char32_t c = 0x4E00; c < 0x4E00 + 100; ++c) benchmark::DoNotOptimize(atlas.Glyph(font->GlyphIndex(c)));
    }
    state.SetItemsProcessed(state.iterations() * 100);
}

}  // namespace

BENCHMARK(BM_LayoutScreenAlpha)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutScreenSdf)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AddKanjiToAtlas, alpha, engine::GlyphAtlasMode::Alpha)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AddKanjiToAtlas, sdf, engine::GlyphAtlasMode::Sdf)->Unit(benchmark::kMillisecond);
