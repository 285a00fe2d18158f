#pragma once
// Building minimal perfect hashes over any set of distinct byte strings, in
// time linear in the number of keys whatever the keys look like.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "kestrel/perfect_hash_lookup.hpp"
#include "weft/error.hpp"

namespace kestrel::embed {

struct PerfectHashTables {
  std::uint64_t seed = 0;
  std::vector<std::uint32_t> displacements;
  std::vector<std::uint32_t> slots;

  [[nodiscard]] PerfectHash view() const noexcept { return {seed, displacements, slots}; }
};

struct PerfectHashLimits {
  // Displacements tried for one bucket before the seed is given up.
  std::uint32_t trials_per_bucket = 1u << 16;
  // Seeds tried, 0, 1, 2, ... in turn, before the build fails.
  std::uint32_t seeds = 64;
};

// Tables under which keys[i] is the candidate of exactly keys[i], i.e.
// view().candidate(keys[i]) == i. Fails on a repeated key, or when no seed
// within `limits` works (in practice only with tiny limits).
weft::Result<PerfectHashTables> build_perfect_hash(std::span<const std::string_view> keys,
                                                   const PerfectHashLimits& limits = {});

}  // namespace kestrel::embed
