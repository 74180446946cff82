/*
 * base64 of an image-sized buffer: ours beside Boost.Beast's codec as the
 * reference.  Beast writes no line breaks, so its decoder reads the same
 * text without them; bytes_per_second reads off the ratio.
 */
#include <benchmark/benchmark.h>
#include <boost/beast/core/detail/base64.hpp>

#include <cstdlib>
#include <string>

#include "monadex/foundation/base64.h"

namespace {

namespace beast64 = boost::beast::detail::base64;

// 65536 bytes; Beast encodes them as 21846 four-character groups, 87384 characters.
const size_t kImageBytes = 64 * 1024;

// A linear congruential sequence from seed 12345 that wraps modulo 2^32; each byte is the state's
// top eight bits, so every run encodes the same bytes.
std::string imageBytes() {
  std::string bytes(kImageBytes, '\0');
  uint32_t state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

// Views the string's chars as the unsigned bytes that base64Encode takes.
const unsigned char* data(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

void Encode_Ours(benchmark::State& state) {
  const std::string bytes = imageBytes();
  for (auto _ : state) {
    benchmark::DoNotOptimize(base64Encode(data(bytes), bytes.size()));
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}

void Encode_Reference(benchmark::State& state) {
  const std::string bytes = imageBytes();
  for (auto _ : state) {
    // The output is allocated inside the timed loop, as ours builds a new string each round, then
    // trimmed to the length encode reports.
    std::string text(beast64::encoded_size(bytes.size()), '\0');
    text.resize(beast64::encode(&text[0], bytes.data(), bytes.size()));
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * bytes.size());
}

void Decode_Ours(benchmark::State& state) {
  // The encoding happens once, outside the timing; only decoding is measured.
  const std::string text = base64Encode(data(imageBytes()), kImageBytes);
  for (auto _ : state) {
    unsigned char* bytes = nullptr;
    size_t count = 0;
    base64Decode(text, bytes, count);
    benchmark::DoNotOptimize(bytes);
    // Each round frees its decoded buffer, so memory does not grow with the iteration count.
    std::free(bytes);
  }
  // Both decoders are credited with the 65536 decoded bytes per round, so their bytes_per_second
  // compare directly.
  state.SetBytesProcessed(state.iterations() * kImageBytes);
}

void Decode_Reference(benchmark::State& state) {
  const std::string bytes = imageBytes();
  std::string text(beast64::encoded_size(bytes.size()), '\0');
  text.resize(beast64::encode(&text[0], bytes.data(), bytes.size()));
  for (auto _ : state) {
    // decoded_size is an upper bound; the buffer is left at that size.
    std::string out(beast64::decoded_size(text.size()), '\0');
    benchmark::DoNotOptimize(beast64::decode(&out[0], text.data(), text.size()));
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * kImageBytes);
}

}  // namespace

BENCHMARK(Encode_Ours);
BENCHMARK(Encode_Reference);
BENCHMARK(Decode_Ours);
BENCHMARK(Decode_Reference);

BENCHMARK_MAIN();
