// Breadth-first layer generation: layers 20-24, the pieces of the last layer only counted; and
// the compact coding of the stored layers' buckets (layers/compact_bucket.h), at the size and
// density of a bucket of layer 28.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "layers/board_mix.h"
#include "layers/compact_bucket.h"
#include "layers/layer_search.h"

namespace {

void BM_SearchLayer(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  uint64_t boards = 0;  // of the last layer, in one search
  for (auto _ : state) {
    layers::LayerSearchHooks hooks;
    boards = 0;
    hooks.piece = [&](std::span<const PackedBoard> piece) { boards += piece.size(); };
    benchmark::DoNotOptimize(layers::search_layer(depth, hooks));
  }
  // The layer's boards, and the layer's boards per second of one search (the counter is
  // multiplied by the iterations and divided by the whole time).
  state.counters["boards"] = static_cast<double>(boards);
  state.counters["boards_per_s"] = benchmark::Counter(
      static_cast<double>(boards), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_SearchLayer)->DenseRange(20, 24)->Unit(benchmark::kMillisecond)->UseRealTime();

// A bucket of layer 28: some 50000 boards spread over 2^31 codes (2^40 codes a square, 2^9
// groups), each with a mask; as entries value << 4 | mask, sorted.
std::vector<uint64_t> layer28_bucket() {
  uint64_t seed = 28;
  std::vector<uint64_t> values(50000);
  for (uint64_t& v : values)
    v = layers::splitmix64(seed) >> 33;
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  for (uint64_t& v : values)
    v = v << 4 | (v % 15 + 1);
  return values;
}

void BM_EncodeBucket(benchmark::State& state) {
  const std::vector<uint64_t> entries = layer28_bucket();
  uint64_t bytes = 0;
  for (auto _ : state) {
    const layers::CompactBucket bucket = layers::encode_bucket(entries);
    bytes = bucket.words.size() * 8;
    benchmark::DoNotOptimize(bucket.words.data());
  }
  state.counters["bytes_per_entry"] =
      static_cast<double>(bytes) / static_cast<double>(entries.size());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * entries.size()));
}

void BM_DecodeBucket(benchmark::State& state) {
  const layers::CompactBucket bucket = layers::encode_bucket(layer28_bucket());
  for (auto _ : state) {
    uint64_t sum = 0;
    layers::decode_bucket(bucket, [&](uint64_t value, unsigned mask) { sum += value ^ mask; });
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * bucket.count));
}

BENCHMARK(BM_EncodeBucket)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeBucket)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
