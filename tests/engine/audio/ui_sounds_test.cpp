// The UI sounds in assets/sounds (made by tools/make_sounds) load and stay short and soft.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine {
namespace {

const char* const kSounds[] = {"select", "decide", "discard", "return", "page_up", "page_down"};

std::shared_ptr<AudioClip> LoadSound(const std::string& name) {
    return AudioClip::LoadWav(std::string(OSTRELLE_SOURCE_ASSETS) + "/sounds/" + name + ".wav");
}

TEST(UiSounds, AreShortSoftMonoClipsWithoutClicks) {
    for (const char* name : kSounds) {
        SCOPED_TRACE(name);
        const auto clip = LoadSound(name);
        // A missing or unreadable file ends the test here, so the sounds after it in the list go
        // unchecked in that run.
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->name(), name);
        EXPECT_EQ(clip->channels(), 1);
        EXPECT_EQ(clip->frequency(), 44100);
        // At 44100 Hz these limits are 2646 and 11025 frames.
        EXPECT_GE(clip->length(), 0.060);
        EXPECT_LE(clip->length(), 0.250);
        const auto& s = clip->data();
        float peak = 0;
        // The peak takes absolute values, so a loud negative swing counts as much as a positive
        // one.
        for (float v : s) peak = std::max(peak, std::abs(v));
        EXPECT_GT(peak, 0.1f);  // audible
        EXPECT_LT(peak, 0.5f);  // never startling
        // Starting or stopping away from zero would click.
        EXPECT_LT(std::abs(s.front()), 0.01f);
        EXPECT_LT(std::abs(s.back()), 0.01f);
    }
}

TEST(UiSounds, AreDistinct) {
    std::vector<std::shared_ptr<AudioClip>> clips;
    for (const char* name : kSounds) clips.push_back(LoadSound(name));
    // Starting b at a + 1 compares each pair once, 15 pairs for six sounds, and no clip with
    // itself.
    for (std::size_t a = 0; a < clips.size(); ++a)
        for (std::size_t b = a + 1; b < clips.size(); ++b) {
            // Both pointers are checked before the next line dereferences them.
            ASSERT_TRUE(clips[a] && clips[b]);
            EXPECT_NE(clips[a]->data(), clips[b]->data()) << kSounds[a] << " and " << kSounds[b];
        }
}

}  // namespace
}  // namespace engine
