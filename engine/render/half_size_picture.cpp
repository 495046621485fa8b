#include "engine/render/half_size_picture.h"

#include <algorithm>
#include <opencv2/core/mat.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

void ScaleUpHalfSize(const cv::Mat& small, cv::Mat& full, int first, int last,
                     std::vector<uint16_t>& row) {
    const int w = small.cols, h = small.rows, width = full.cols;
    // A row of small pixels mixed 3:1 with the row beyond, with one pixel repeated at each
    // end so that the columns need no clamping (and once more, so that the last two pixels
    // can be read whole).
    row.resize(size_t(w + 3) * 4);
    for (int y = first; y < last; ++y) {
        // Full row y lies between small rows (y - 1) / 2 and (y + 1) / 2, nearer y / 2.
        const int nearRow = std::min(y / 2, h - 1);
        const int farRow = std::clamp(y % 2 ? y / 2 + 1 : y / 2 - 1, 0, h - 1);
        const uint8_t* a = small.ptr<uint8_t>(nearRow);
        const uint8_t* b = small.ptr<uint8_t>(farRow);
        uint16_t* m = row.data() + 4;
        for (int i = 0; i < w * 4; ++i) m[i] = uint16_t(3 * a[i] + b[i]);
        for (int k = 0; k < 4; ++k) {
            m[k - 4] = m[k];
            m[w * 4 + k] = m[(w - 1) * 4 + k];
            m[w * 4 + 4 + k] = m[(w - 1) * 4 + k];
        }
        // Full pixels 2i and 2i + 1 lie either side of small pixel i.
        uint8_t* out = full.ptr<uint8_t>(y);
        const int pairs = width / 2;
        int i = 0;
#if defined(__SSE2__)
        // Two small pixels (four full ones) at a time, with the same sums as below.
        const __m128i eight = _mm_set1_epi16(8);
        for (; i + 2 <= pairs; i += 2) {
            const uint16_t* c = m + i * 4;
            const __m128i centre = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
            const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c - 4));
            const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 4));
            const __m128i thrice = _mm_add_epi16(centre, _mm_add_epi16(centre, centre));
            const __m128i even =
                _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(thrice, left), eight), 4);
            const __m128i odd =
                _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(thrice, right), eight), 4);
            const __m128i pixels =
                _mm_packus_epi16(_mm_unpacklo_epi64(even, odd), _mm_unpackhi_epi64(even, odd));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 8), pixels);
        }
#endif
        for (; i < pairs; ++i) {
            const uint16_t* c = m + i * 4;
            uint8_t* o = out + i * 8;
            for (int k = 0; k < 4; ++k) {
                o[k] = uint8_t((3 * c[k] + c[k - 4] + 8) >> 4);
                o[k + 4] = uint8_t((3 * c[k] + c[k + 4] + 8) >> 4);
            }
        }
        if (width % 2) {  // an odd last column: its small pixel's left half
            const uint16_t* c = m + pairs * 4;
            for (int k = 0; k < 4; ++k)
                out[pairs * 8 + k] = uint8_t((3 * c[k] + c[k - 4] + 8) >> 4);
        }
    }
}

}  // namespace engine
