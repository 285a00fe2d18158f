#pragma once
// The lookup half of the embed step's minimal perfect hashes, shared by the
// generator and the code it writes, so both compute the same slot.
//
// A key's seeded 64-bit hash picks a bucket; the bucket's displacement either
// names a slot outright (buckets of one key) or is mixed into the hash to give
// the slot (buckets of several keys). The slot holds the index of the only key
// that can match; the caller compares that one key. No loop but the hash's.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kestrel::embed {

// A displacement with this bit set is the slot itself.
inline constexpr std::uint32_t kDirectSlot = 0x8000'0000u;

// splitmix64's finalizer: a bijection with full avalanche.
constexpr std::uint64_t mix64(std::uint64_t x) noexcept {
  x ^= x >> 30;
  x *= 0xbf58'476d'1ce4'e5b9u;
  x ^= x >> 27;
  x *= 0x94d0'49bb'1331'11ebu;
  return x ^ (x >> 31);
}

// The whole key, eight bytes at a time, each step a bijection of the state;
// the length goes in first, so keys that differ only in trailing zero bytes
// differ too. Bytes are assembled explicitly: the same value on every host.
constexpr std::uint64_t key_hash(std::string_view key, std::uint64_t seed) noexcept {
  std::uint64_t h = mix64(seed ^ (key.size() * 0x9e37'79b9'7f4a'7c15u));
  std::size_t at = 0;
  while (at < key.size()) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < 8 && at < key.size(); ++i, ++at) {
      word |= std::uint64_t{static_cast<unsigned char>(key[at])} << (8 * i);
    }
    h = mix64(h ^ word);
  }
  return h;
}

// Maps the top 32 bits of `x` evenly onto [0, n).
constexpr std::uint32_t reduce(std::uint64_t x, std::uint32_t n) noexcept {
  return static_cast<std::uint32_t>(((x >> 32) * n) >> 32);
}

constexpr std::uint32_t bucket_of(std::uint64_t hash, std::uint32_t buckets) noexcept {
  return reduce(hash, buckets);
}

constexpr std::uint32_t slot_of(std::uint64_t hash, std::uint32_t displacement,
                                std::uint32_t slots) noexcept {
  if ((displacement & kDirectSlot) != 0) return displacement & ~kDirectSlot;
  return reduce(mix64(hash ^ (displacement * 0xc2b2'ae3d'27d4'eb4fu)), slots);
}

// The tables of one key set: as many slots as keys, each holding the index of
// its key in the caller's own table.
struct PerfectHash {
  std::uint64_t seed = 0;
  std::span<const std::uint32_t> displacements;  // one per bucket
  std::span<const std::uint32_t> slots;          // slot -> key index

  // The index of the only key that `key` can be; npos for an empty set.
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  [[nodiscard]] constexpr std::size_t candidate(std::string_view key) const noexcept {
    if (slots.empty()) return npos;
    const std::uint64_t h = key_hash(key, seed);
    const std::uint32_t d =
        displacements[bucket_of(h, static_cast<std::uint32_t>(displacements.size()))];
    return slots[slot_of(h, d, static_cast<std::uint32_t>(slots.size()))];
  }

  // The index of `key`, or npos; key_at(i) gives the key at index i.
  template <typename KeyAt>
  [[nodiscard]] constexpr std::size_t find(std::string_view key, KeyAt key_at) const noexcept {
    const std::size_t i = candidate(key);
    return i != npos && key_at(i) == key ? i : npos;
  }
};

}  // namespace kestrel::embed
