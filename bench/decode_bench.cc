// ZipdataCode on cards of typical (200) and full (1024) size.
#include <benchmark/benchmark.h>

#include <vector>

#include "tervolin/tervolin.h"

namespace {

void BM_ZipdataCode(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<unsigned short> words(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    // Loads spread over the whole code range, every time step in turn.
    const int code = (i * 37) % 4096;
    words[i] = static_cast<unsigned short>(0x4000 | ((i % 4) << 12) | code);
  }
  for (auto _ : state) {
    Figure* card = ZipdataCode(words.data(), count);
    // Not DoNotOptimize(card): in the sanitizer build (g++ 12, benchmark
    // 1.7.1) that call was seen to change the pointer itself.
    benchmark::DoNotOptimize(card->Points[count - 1].W);
    FreeFigure(card);
  }
  state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_ZipdataCode)->Arg(200)->Arg(1024);

}  // namespace
