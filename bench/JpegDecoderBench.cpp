// A 4000 x 3000 logo decoded for its 102 x 102 preview (libjpeg's reduced
// scale), and whole for comparison.

#include <benchmark/benchmark.h>

#include <cmath>

#include "JpegEncoder.h"
#include "platform/JpegDecoder.h"

namespace {

// A photograph-like picture: smooth shading with detail, so the compressed size is realistic.
const std::string& largeLogo()
{
    static const std::string bytes = [] {
        DecodedPicture picture{4000, 3000, {}};
        picture.rgb.resize(4000u * 3000u * 3u);
        for (int y = 0; y < 3000; ++y)
            for (int x = 0; x < 4000; ++x) {
                unsigned char* p = &picture.rgb[(static_cast<std::size_t>(y) * 4000 + x) * 3];
                p[0] = static_cast<unsigned char>(x * 255 / 4000);
                p[1] = static_cast<unsigned char>(y * 255 / 3000);
                p[2] = static_cast<unsigned char>(127 + 120 * std::sin(x * 0.05) * std::cos(y * 0.03));
            }
        return encodeJpeg(picture, {85});
    }();
    return bytes;
}

void decode(benchmark::State& state, JpegTargetSize target)
{
    const std::string& bytes = largeLogo();
    for (auto _ : state) {
        DecodedPicture picture = decodeJpeg(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), target);
        benchmark::DoNotOptimize(picture.rgb.data());
    }
}

void BM_LargeLogoForItsPreview(benchmark::State& state)
{
    decode(state, {102, 102});
}
BENCHMARK(BM_LargeLogoForItsPreview)->Unit(benchmark::kMillisecond);

void BM_LargeLogoWhole(benchmark::State& state)
{
    decode(state, {});
}
BENCHMARK(BM_LargeLogoWhole)->Unit(benchmark::kMillisecond);

}  // namespace
