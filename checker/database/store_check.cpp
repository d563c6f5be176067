/*
 * Judges or prints a store held as three byte vectors. verify_store runs header, records and free
 * list in that order, because each pass relies on the one before: the header's depth and slot
 * count bound the directory walk, and that walk collects the record extents that the free
 * stretches are tested against. Each check hands back an empty string for success or the text of
 * the first broken rule. dump_store shares the two parsers but not the cross-checks, so it carries
 * on past a bad record.
 */
#include "checker/database/store_check.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "checker/database/little_endian.h"
#include "checker/database/slot_hash.h"

namespace vx {

namespace {

// Text beyond 255 characters is cut to fit the buffer. The arguments go through C varargs, so
// callers cast 64-bit values to long long to match %lld and join std::string pieces with +
// outside.
std::string format(const char* fmt, auto... args) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, fmt, args...);
  return buffer;
}

// sizes[i] belongs to keys[i]. The two are sure to match in number, and length is set, only after
// parse_record has succeeded.
struct Record {
  int local_depth = 0;
  std::vector<std::uint32_t> keys;
  std::vector<std::vector<std::uint32_t>> sizes;
  std::int64_t length = 0;
};

// Parses the record at `offset`; an empty string when it is well formed.
std::string parse_record(const std::vector<std::uint8_t>& idx, std::int64_t offset, int depth,
                         Record& record) {
  const auto size = static_cast<std::int64_t>(idx.size());
  std::int64_t at = offset;
  if (offset < 0 || offset >= size)
    return format("record at %lld: lies outside DUPE.IDX (%lld bytes)", (long long)offset,
                  (long long)size);
  if (at + 2 > size) return format("record at %lld: runs past the end of DUPE.IDX", (long long)offset);
  record.local_depth = idx[at];
  const int count = idx[at + 1];
  at += 2;
  if (record.local_depth > depth)
    return format("record at %lld: local depth %d above the global depth %d", (long long)offset,
                  record.local_depth, depth);
  if (count > 50) return format("record at %lld: %d keys, more than 50", (long long)offset, count);
  // Bounds the whole key table at once, so the loop after it needs no test. The size lists vary in
  // length and are tested key by key.
  if (at + 4 * count > size) return format("record at %lld: runs past the end of DUPE.IDX", (long long)offset);
  for (int i = 0; i < count; ++i, at += 4) record.keys.push_back(get_u32(&idx[at]));
  for (int i = 0; i < count; ++i) {
    if (at + 1 > size) return format("record at %lld: runs past the end of DUPE.IDX", (long long)offset);
    const int n = idx[at++];
    if (n == 0 || n > 127)
      return format("record at %lld: key %08X has a size count of %d", (long long)offset,
                    record.keys[i], n);
    if (at + 4 * n > size) return format("record at %lld: runs past the end of DUPE.IDX", (long long)offset);
    std::vector<std::uint32_t> sizes;
    for (int j = 0; j < n; ++j, at += 4) sizes.push_back(get_u32(&idx[at]));
    record.sizes.push_back(std::move(sizes));
  }
  // Two keys with 1 and 3 sizes take 2 + 2 * 4 + (1 + 4) + (1 + 12) = 28 bytes.
  record.length = at - offset;
  return {};
}

// Wider than the signed 32-bit values in the file, so that offset + length cannot overflow.
struct FreeEntry {
  std::int64_t offset, length;
};

// Reads the free list up to its end marker (or the end of the file).
void parse_free_list(const StoreBytes& store, std::vector<FreeEntry>& list, bool& marker) {
  marker = false;
  // Entries follow the 5-byte header, and a tail shorter than 8 bytes is ignored: 21 bytes give
  // entries at 5 and 13.
  for (std::size_t at = 5; at + 8 <= store.izx.size(); at += 8) {
    const auto offset = static_cast<std::int32_t>(get_u32(&store.izx[at]));
    const auto length = static_cast<std::int32_t>(get_u32(&store.izx[at + 4]));
    // The length alone marks the end; the offset beside it is not looked at, and nothing after the
    // marker is read.
    if (length == -1) {
      marker = true;
      break;
    }
    list.push_back({offset, length});
  }
}

using Extents = std::map<std::int64_t, std::int64_t>;   // offset -> length, no two overlapping

// The offset of an extent in `extents` that [offset, offset + length) overlaps (or, with
// `touching`, also one that ends where it begins or begins where it ends): the one after it
// first, then the one before it.
std::optional<std::int64_t> overlapped(const Extents& extents, std::int64_t offset,
                                       std::int64_t length, bool touching) {
  // Since the stored extents do not overlap each other, testing the two neighbours in offset order
  // is enough. With 100 -> 20 stored, the extent before [120, 130) ends at 120: that is a touch
  // but no overlap.
  const std::int64_t end = offset + length;
  // An extent that begins at the same offset counts as the next one, not as the one before.
  const auto next = extents.lower_bound(offset);
  if (next != extents.end() && (touching ? next->first <= end : next->first < end))
    return next->first;
  if (next != extents.begin()) {
    const auto before = std::prev(next);
    const std::int64_t before_end = before->first + before->second;
    if (touching ? before_end >= offset : before_end > offset) return before->first;
  }
  return std::nullopt;
}

// The header: a depth of at most 31, its top slot, and a directory of that many entries.
std::string check_header(const StoreBytes& store, StoreFacts& facts) {
  if (store.izx.size() < 5) return "DUPE.IZX: shorter than its 5-byte header";
  const int depth = store.izx[0];
  const auto top = static_cast<std::int32_t>(get_u32(&store.izx[1]));
  // Set before the depth is judged, so that a refused header still reports it; slots stays 0 until
  // the depth is known to be in range.
  facts.global_depth = depth;
  if (depth > 31) return format("header: global depth %d above 31", depth);
  // Needs 64 bits: at depth 31 the count is 2^31, which a signed 32-bit integer cannot hold,
  // though the top slot 2^31 - 1 fits.
  const std::int64_t slots = std::int64_t{1} << depth;
  facts.slots = slots;
  if (top != slots - 1)
    return format("header: top slot %d, but global depth %d needs %lld", top, depth,
                  (long long)(slots - 1));
  // Only a lower bound; a longer directory file passes. Depth 3 needs 8 entries, or 32 bytes.
  if (static_cast<std::int64_t>(store.ixx.size()) < 4 * slots)
    return format("DUPE.IXX: %zu bytes, fewer than the %lld entries of depth %d", store.ixx.size(),
                  (long long)slots, depth);
  return {};
}

// The slots that the record at `offset`, found through slot `s`, serves: exactly the aligned
// block of its local depth, each naming it.
std::string check_block(const StoreBytes& store, std::int64_t s, std::int32_t offset,
                        const Record& record, int depth, SlotRange& block) {
  // The walk arrives at s just past the previous block, so s must open its own. At global depth 3
  // a record of local depth 1 serves 4 slots; met first at slot 2, its block would be 0 to 3, and
  // it is refused.
  block = slot_range(record.local_depth, depth, static_cast<std::int32_t>(s));
  if (block.first != s)
    return format("slot %lld: record at %d (local depth %d) should serve slots %d to %d",
                  (long long)s, offset, record.local_depth, block.first, block.last);
  // The counter is 64-bit because the last slot can be 2^31 - 1, where a 32-bit one would overflow
  // on its final step.
  for (std::int64_t t = s; t <= block.last; ++t) {
    if (static_cast<std::int32_t>(get_u32(&store.ixx[4 * t])) != offset)
      return format("slot %lld: names another record than slot %lld of the same block (%d)",
                    (long long)t, (long long)s, offset);
  }
  return {};
}

// The record's keys: each belongs in its block, none twice. Counts their signatures.
std::string check_keys(std::int32_t offset, const Record& record, int depth, const SlotRange& block,
                       StoreFacts& facts) {
  // One set per record is enough: equal keys have the same home slot, and no two blocks share a
  // slot.
  std::set<std::uint32_t> distinct;
  for (std::size_t i = 0; i < record.keys.size(); ++i) {
    const std::uint32_t key = record.keys[i];
    const std::int32_t home = slot_of(key, depth);
    if (home < block.first || home > block.last)
      return format("record at %d: key %08X belongs in slot %d, outside slots %d to %d", offset,
                    key, home, block.first, block.last);
    if (!distinct.insert(key).second)
      return format("record at %d: key %08X stored twice", offset, key);
    // Added key by key, so a record refused at a later key has already counted here, though not in
    // facts.keys.
    facts.signatures += static_cast<std::int64_t>(record.sizes[i].size());
  }
  return {};
}

// Every record that the directory names, block by block; `used` gets each record's extent.
std::string check_records(const StoreBytes& store, StoreFacts& facts, Extents& used) {
  const int depth = facts.global_depth;
  const auto idx_size = static_cast<std::int64_t>(store.idx.size());
  // The step is taken at the bottom, a whole block at a time. It always moves forward, because
  // check_block has proved that the block begins at s.
  for (std::int64_t s = 0; s < facts.slots;) {
    const auto offset = static_cast<std::int32_t>(get_u32(&store.ixx[4 * s]));
    if (offset < 0 || offset >= idx_size)
      return format("slot %lld: entry %d lies outside DUPE.IDX (%lld bytes)", (long long)s, offset,
                    (long long)idx_size);
    // check_block has already matched each slot of an earlier block, so meeting its offset again
    // means a second block.
    if (used.count(offset))
      return format("slot %lld: record at %d already serves another block", (long long)s, offset);
    Record record;
    if (std::string error = parse_record(store.idx, offset, depth, record); !error.empty())
      return format("slot %lld: ", (long long)s) + error;
    SlotRange block;
    if (std::string error = check_block(store, s, offset, record, depth, block); !error.empty())
      return error;
    if (std::string error = check_keys(offset, record, depth, block, facts); !error.empty())
      return error;
    // Records may lie directly against each other, so touching is not asked for. Testing before
    // the insertion keeps the extents free of overlaps, which overlapped depends on.
    if (const auto other = overlapped(used, offset, record.length, false))
      return format("record at %d overlaps the record at %lld", offset, (long long)*other);
    used[offset] = record.length;
    facts.buckets += 1;
    facts.keys += static_cast<std::int64_t>(record.keys.size());
    facts.record_bytes += record.length;
    s = block.last + 1;
  }
  return {};
}

// The free list: each stretch inside DUPE.IDX, in order of length, touching no other stretch
// and overlapping no record.
std::string check_free_list(const StoreBytes& store, const Extents& used, StoreFacts& facts) {
  const auto idx_size = static_cast<std::int64_t>(store.idx.size());
  std::vector<FreeEntry> list;
  // The end marker is only noted in the facts; a list that runs to the end of the file without one
  // is still accepted.
  parse_free_list(store, list, facts.end_marker);
  Extents free_by_offset;
  std::int64_t previous_length = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const FreeEntry& f = list[i];
    const std::string name =
        format("free stretch %zu {%lld, %lld}", i, (long long)f.offset, (long long)f.length);
    if (f.offset < 0 || f.length <= 0 || f.offset + f.length > idx_size)
      return name + format(": not inside DUPE.IDX (%lld bytes)", (long long)idx_size);
    // Equal lengths pass, and the starting value 0 lets any first stretch through, since lengths
    // are positive by now.
    if (f.length < previous_length) return name + ": shorter than the stretch before it";
    previous_length = f.length;
    // Two free stretches that merely meet break the rule, while the test against records below
    // allows a stretch to begin where a record ends.
    if (const auto other = overlapped(free_by_offset, f.offset, f.length, true))
      return name + format(": overlaps or touches the free stretch at %lld", (long long)*other);
    if (const auto record = overlapped(used, f.offset, f.length, false))
      return name + format(": overlaps the record at %lld", (long long)*record);
    free_by_offset[f.offset] = f.length;
    facts.free_stretches += 1;
    facts.free_bytes += f.length;
  }
  return {};
}

}  // namespace

CheckResult verify_store(const StoreBytes& store) {
  CheckResult result;
  Extents used;
  std::string error = check_header(store, result.facts);
  if (error.empty()) error = check_records(store, result.facts, used);
  if (error.empty()) error = check_free_list(store, used, result.facts);
  // Must be read before the move below, which leaves the string's content unspecified.
  result.ok = error.empty();
  result.message = std::move(error);
  return result;
}

std::string dump_store(const StoreBytes& store) {
  std::string out;
  if (store.izx.size() < 5) return "DUPE.IZX: shorter than its 5-byte header\n";
  const int depth = store.izx[0];
  const auto top = static_cast<std::int32_t>(get_u32(&store.izx[1]));
  out += format("header: global depth %d, top slot %d\n", depth, top);
  const std::int64_t entries = static_cast<std::int64_t>(store.ixx.size() / 4);
  // The depth byte can reach 255, and a shift by 64 or more is undefined, so above 31 the
  // directory's size alone sets the count. Otherwise the smaller wins: depth 4 with 10 entries
  // lists 10 slots.
  const std::int64_t slots = depth <= 31 ? std::min<std::int64_t>(entries, std::int64_t{1} << depth) : entries;
  out += "directory:\n";
  // Sorted by offset, so buckets are listed in file order rather than slot order.
  std::map<std::int32_t, std::pair<std::int64_t, std::int64_t>> first_use;
  for (std::int64_t s = 0; s < slots;) {
    const auto offset = static_cast<std::int32_t>(get_u32(&store.ixx[4 * s]));
    std::int64_t t = s;
    while (t + 1 < slots && static_cast<std::int32_t>(get_u32(&store.ixx[4 * (t + 1)])) == offset) ++t;
    if (t == s) out += format("  slot %lld -> %d\n", (long long)s, offset);
    else out += format("  slots %lld to %lld -> %d\n", (long long)s, (long long)t, offset);
    // An offset that turns up again in a later run is not entered twice, so its bucket is printed
    // once.
    if (!first_use.count(offset)) first_use[offset] = {s, t};
    s = t + 1;
  }
  out += "buckets:\n";
  for (const auto& [offset, range] : first_use) {
    Record record;
    // No byte exceeds 255, so the local depth is never refused here and buckets deeper than the
    // global depth are still shown.
    const std::string error = parse_record(store.idx, offset, 255, record);
    if (!error.empty()) {
      out += "  " + error + "\n";
      continue;
    }
    out += format("  at %d, %lld bytes: local depth %d, %zu keys\n", offset,
                  (long long)record.length, record.local_depth, record.keys.size());
    for (std::size_t i = 0; i < record.keys.size(); ++i) {
      out += format("    %08X:", record.keys[i]);
      for (std::uint32_t size : record.sizes[i]) out += format(" %u", size);
      out += "\n";
    }
  }
  std::vector<FreeEntry> list;
  bool marker = false;
  parse_free_list(store, list, marker);
  out += format("free list: %zu stretches%s\n", list.size(), marker ? "" : " (no end marker)");
  for (const FreeEntry& f : list)
    out += format("  {%lld, %lld}\n", (long long)f.offset, (long long)f.length);
  return out;
}

}  // namespace vx
