/*
 * Replaces global new and delete to keep a running total of bytes held. Each allocation adds its
 * size and may raise the peak; each release subtracts the size stored before the block. ResetPeak
 * notes the total as the base that PeakBytes subtracts.
 */
#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_held{0};
std::atomic<std::size_t> g_peak{0};
std::atomic<std::size_t> g_base{0};

// Each block carries its size in front of it, so that delete knows what it gives back.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (!block) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = size;
  const std::size_t held = g_held.fetch_add(size) + size;
  std::size_t peak = g_peak.load();
  // A failed exchange reloads peak, so the loop ends once another thread has stored one as high.
  while (held > peak && !g_peak.compare_exchange_weak(peak, held)) {
  }
  // A header as wide as the strictest fundamental alignment keeps the caller's pointer aligned as
  // malloc's was.
  return block + kHeader;
}

void Release(void* p) {
  if (!p) return;
  auto* block = static_cast<unsigned char*>(p) - kHeader;
  g_held.fetch_sub(*reinterpret_cast<std::size_t*>(block));
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace vq::bench {

void ResetPeak() {
  g_base = g_held.load();
  g_peak = g_base.load();
}

// With 100 bytes held at the reset, a rise to 150 and a fall to 120 give 50.
std::size_t PeakBytes() { return g_peak.load() - g_base.load(); }

}  // namespace vq::bench
