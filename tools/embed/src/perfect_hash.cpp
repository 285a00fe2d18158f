/*
 * Builds minimal perfect hash tables by hash and displace. Keys are hashed with a seed and grouped
 * into about half as many buckets. Buckets are then placed largest first: a bucket of two or more
 * keys takes the first displacement under which all of its keys land in distinct free slots. A
 * single-key bucket takes the next free slot directly, recorded as kDirectSlot with the slot
 * index. build_perfect_hash retries with the next seed whenever a bucket cannot be placed, and
 * stops at once on a repeated key.
 */
#include "perfect_hash.hpp"

#include <algorithm>
#include <string>

namespace kestrel::embed {

namespace {

// Keys per bucket on average. Buckets of one key (about one in seven keys at
// this load) take the slots left over directly; larger buckets are placed
// first, into a table that is still mostly free, so few trials are needed.
constexpr std::uint32_t kKeysPerBucket = 2;

enum class Outcome { placed, next_seed, duplicate };

class Builder {
 public:
  // For n keys there are ceil(n / 2) buckets, at least one (n = 5 gives 3). start_ has one more
  // entry than there are buckets.
  Builder(std::span<const std::string_view> keys, const PerfectHashLimits& limits)
      : keys_(keys),
        limits_(limits),
        n_(static_cast<std::uint32_t>(keys.size())),
        buckets_(std::max<std::uint32_t>(1, (n_ + kKeysPerBucket - 1) / kKeysPerBucket)),
        hashes_(n_),
        start_(buckets_ + 1),
        members_(n_),
        taken_(n_) {}

  // Every call resets `out` and taken_, so one Builder serves each seed in turn.
  Outcome build(std::uint64_t seed, PerfectHashTables& out) {
    out.seed = seed;
    out.displacements.assign(buckets_, 0);
    out.slots.assign(n_, 0);
    std::fill(taken_.begin(), taken_.end(), false);
    group_by_bucket(seed);

    // Largest buckets first; ties in bucket order, so the result depends
    // on nothing but the keys and the seed.
    std::uint32_t largest = 0;
    for (std::uint32_t b = 0; b < buckets_; ++b) largest = std::max(largest, size(b));
    std::vector<std::uint32_t> by_size(largest + 2, 0);
    // Counting sort by descending size: a bucket of size s is counted at index largest - s + 1.
    // Sizes [1, 3, 2] give order [1, 2, 0]. Empty buckets come last and place nothing.
    for (std::uint32_t b = 0; b < buckets_; ++b) ++by_size[largest - size(b) + 1];
    for (std::size_t s = 1; s < by_size.size(); ++s) by_size[s] += by_size[s - 1];
    std::vector<std::uint32_t> order(buckets_);
    for (std::uint32_t b = 0; b < buckets_; ++b) order[by_size[largest - size(b)]++] = b;

    // Slots are never freed during one build, so the search for a free slot only moves forward.
    std::uint32_t free_slot = 0;
    for (const std::uint32_t b : order) {
      const std::span<const std::uint32_t> bucket(members_.data() + start_[b], size(b));
      if (bucket.size() > 1) {
        if (const Outcome o = place(bucket, out, b); o != Outcome::placed) return o;
      } else if (bucket.size() == 1) {
        while (taken_[free_slot]) ++free_slot;
        taken_[free_slot] = true;
        // The flag bit distinguishes a direct slot from a displacement, which is why place keeps d
        // below kDirectSlot.
        out.displacements[b] = kDirectSlot | free_slot;
        out.slots[free_slot] = bucket[0];
      }
    }
    return Outcome::placed;
  }

  std::string_view duplicate() const { return duplicate_; }

 private:
  std::uint32_t size(std::uint32_t b) const { return start_[b + 1] - start_[b]; }

  // Counting sort of the keys by bucket, each bucket in key order.
  void group_by_bucket(std::uint64_t seed) {
    // start_ first counts the keys per bucket (shifted by one), and the prefix sums below turn
    // those counts into bucket starts.
    std::fill(start_.begin(), start_.end(), 0);
    std::vector<std::uint32_t> bucket(n_);
    for (std::uint32_t i = 0; i < n_; ++i) {
      hashes_[i] = key_hash(keys_[i], seed);
      bucket[i] = bucket_of(hashes_[i], buckets_);
      ++start_[bucket[i] + 1];
    }
    for (std::uint32_t b = 0; b < buckets_; ++b) start_[b + 1] += start_[b];
    std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
    // Keys are visited in index order, so each bucket lists its keys in key order.
    for (std::uint32_t i = 0; i < n_; ++i) members_[next[bucket[i]]++] = i;
  }

  Outcome place(std::span<const std::uint32_t> bucket, PerfectHashTables& out, std::uint32_t b) {
    // Keys with one hash fall together under every displacement.
    for (std::size_t i = 0; i < bucket.size(); ++i) {
      for (std::size_t j = i + 1; j < bucket.size(); ++j) {
        if (hashes_[bucket[i]] != hashes_[bucket[j]]) continue;
        // Distinct keys with one hash can never be separated under this seed, so only a new seed
        // helps. Equal keys are a duplicate and end the whole build.
        if (keys_[bucket[i]] != keys_[bucket[j]]) return Outcome::next_seed;
        duplicate_ = keys_[bucket[i]];
        return Outcome::duplicate;
      }
    }
    std::vector<std::uint32_t> at(bucket.size());
    // Displacements are tried 0, 1, 2, ...; the first that fits is kept.
    for (std::uint32_t d = 0; d < limits_.trials_per_bucket && d < kDirectSlot; ++d) {
      bool fits = true;
      for (std::size_t i = 0; i < bucket.size() && fits; ++i) {
        at[i] = slot_of(hashes_[bucket[i]], d, n_);
        // A slot fits only if it is free and no earlier key of this bucket chose it under this
        // displacement.
        fits = !taken_[at[i]] && std::find(at.begin(), at.begin() + i, at[i]) == at.begin() + i;
      }
      if (!fits) continue;
      // Slots are claimed only once every key of the bucket fits, so a failed trial leaves no
      // trace.
      for (std::size_t i = 0; i < bucket.size(); ++i) {
        taken_[at[i]] = true;
        out.slots[at[i]] = bucket[i];
      }
      out.displacements[b] = d;
      return Outcome::placed;
    }
    return Outcome::next_seed;
  }

  std::span<const std::string_view> keys_;
  PerfectHashLimits limits_;
  std::uint32_t n_;
  std::uint32_t buckets_;
  std::vector<std::uint64_t> hashes_;
  std::vector<std::uint32_t> start_;    // bucket b's keys: members_[start_[b], start_[b + 1])
  std::vector<std::uint32_t> members_;  // key indices grouped by bucket
  std::vector<bool> taken_;
  std::string_view duplicate_;
};

}  // namespace

weft::Result<PerfectHashTables> build_perfect_hash(std::span<const std::string_view> keys,
                                                   const PerfectHashLimits& limits) {
  // No keys gives the default tables: seed 0 and empty vectors.
  if (keys.empty()) return PerfectHashTables{};
  // Slot indices must stay below kDirectSlot, which is reserved as the direct-slot flag.
  if (keys.size() >= kDirectSlot) return weft::fail("too many keys for one perfect hash");
  Builder builder(keys, limits);
  PerfectHashTables tables;
  // Seeds are tried in a fixed order, so the same keys always give the same tables.
  for (std::uint64_t seed = 0; seed < limits.seeds; ++seed) {
    switch (builder.build(seed, tables)) {
      case Outcome::placed:
        return tables;
      case Outcome::duplicate:
        return weft::fail("key occurs twice: " + std::string(builder.duplicate()));
      case Outcome::next_seed:
        break;
    }
  }
  return weft::fail("no perfect hash found for " + std::to_string(keys.size()) + " keys within " +
                    std::to_string(limits.seeds) + " seeds");
}

}  // namespace kestrel::embed
