#include "checker/database/journal_fit.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace vx {

namespace {

constexpr std::int64_t kUnbounded = std::numeric_limits<std::int64_t>::max();
constexpr std::size_t kChunk = std::size_t{1} << 16;

struct Bounds {
  std::int64_t least = 0, greatest = 0;
  bool zeros = false;   // a byte of 0 may stand for any (a new file's page that never reached the disk)
};

// The lengths each file may have, and where 0 stands for anything.
std::array<Bounds, JOURNAL_FILES> bounds_of(const JournalContents& journal) {
  std::array<Bounds, JOURNAL_FILES> out;
  for (int f = 0; f < JOURNAL_FILES; ++f) {
    const std::int64_t at_open = journal.lengths[f];
    Bounds& b = out[f];
    b.least = b.greatest = at_open;
    if (journal.version == 1) {
      // Only the commit record says how long a file of such a run may be; DUPE.IZX is replaced
      // at the close by a file that may be shorter, or not yet on disk.
      b.greatest = journal.committed ? std::max<std::int64_t>(at_open, journal.commit.lengths[f]) : kUnbounded;
      if (f == 2) b.least = 0;
      continue;
    }
    for (const JournalLengths& later : journal.later_lengths) {
      b.least = std::min<std::int64_t>(b.least, later.lengths[f]);
      b.greatest = std::max<std::int64_t>(b.greatest, later.lengths[f]);
      if (later.unsynced & (1u << f)) b.zeros = true;
    }
    if (journal.committed) b.greatest = std::max<std::int64_t>(b.greatest, journal.commit.lengths[f]);
    if (b.zeros) b.least = 0;
  }
  return out;
}

// The noted pieces of one file, walked along its originals in the order of their offsets:
// `active` holds every piece that may reach into the original at hand.
class NotedPieces {
 public:
  explicit NotedPieces(std::vector<const JournalEntry*> pieces) : pieces_(std::move(pieces)) {
    std::stable_sort(pieces_.begin(), pieces_.end(),
                     [](const JournalEntry* a, const JournalEntry* b) { return a->offset < b->offset; });
  }
  // Moves on to [begin, end); calls for begins that never decrease.
  void reach(std::int64_t begin, std::int64_t end) {
    while (next_ < pieces_.size() && pieces_[next_]->offset < end) active_.push_back(pieces_[next_++]);
    std::erase_if(active_, [&](const JournalEntry* e) {
      return std::int64_t{e->offset} + static_cast<std::int64_t>(e->bytes.size()) <= begin;
    });
  }
  // Whether a noted piece puts `byte` at `place` (inside the range last reached).
  bool notes(std::int64_t place, std::uint8_t byte) const {
    for (const JournalEntry* e : active_) {
      const std::int64_t into = place - e->offset;
      if (into >= 0 && into < static_cast<std::int64_t>(e->bytes.size()) &&
          e->bytes[static_cast<std::size_t>(into)] == byte)
        return true;
    }
    return false;
  }

 private:
  std::vector<const JournalEntry*> pieces_;
  std::size_t next_ = 0;
  std::vector<const JournalEntry*> active_;
};

// Whether every byte of one original that lies inside the file holds its original, a byte
// the run noted there, or 0 where that stands for anything.
JournalFit judge_original(const JournalEntry& original, std::int64_t length, const Bounds& bounds,
                          NotedPieces& noted, std::vector<std::uint8_t>& now, const CommitReader& read) {
  const std::int64_t begin = original.offset;
  const std::int64_t end = std::min<std::int64_t>(begin + static_cast<std::int64_t>(original.bytes.size()), length);
  noted.reach(begin, begin + static_cast<std::int64_t>(original.bytes.size()));
  for (std::int64_t at = begin; at < end;) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(kChunk), end - at));
    if (!read(original.file, at, now.data(), n)) return JournalFit::failed;
    const std::uint8_t* before = original.bytes.data() + (at - begin);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t byte = now[i];
      if (byte == before[i] || (byte == 0 && bounds.zeros)) continue;
      if (!noted.notes(at + static_cast<std::int64_t>(i), byte)) return JournalFit::foreign;
    }
    at += static_cast<std::int64_t>(n);
  }
  return JournalFit::fits;
}

}  // namespace

JournalFit journal_fits_files(const JournalContents& journal,
                              const std::array<std::int64_t, JOURNAL_FILES>& lengths, const CommitReader& read) {
  const std::array<Bounds, JOURNAL_FILES> bounds = bounds_of(journal);
  for (int f = 0; f < JOURNAL_FILES; ++f)
    if (lengths[f] < bounds[f].least || lengths[f] > bounds[f].greatest) return JournalFit::foreign;
  // A journal of an earlier build says nothing of the bytes its run wrote. With a commit
  // record the lengths are narrow enough to tell; without one its originals must be there.
  if (journal.version == 1 && journal.committed) return JournalFit::fits;

  std::array<std::vector<const JournalEntry*>, JOURNAL_FILES> written, originals;
  for (const JournalEntry& piece : journal.written) written[piece.file].push_back(&piece);
  for (const JournalEntry& original : journal.entries) originals[original.file].push_back(&original);
  std::vector<std::uint8_t> now(kChunk);
  for (int f = 0; f < JOURNAL_FILES; ++f) {
    std::stable_sort(originals[f].begin(), originals[f].end(),
                     [](const JournalEntry* a, const JournalEntry* b) { return a->offset < b->offset; });
    NotedPieces noted(std::move(written[f]));
    for (const JournalEntry* original : originals[f]) {
      const JournalFit fit = judge_original(*original, lengths[f], bounds[f], noted, now, read);
      if (fit != JournalFit::fits) return fit;
    }
  }
  return JournalFit::fits;
}

}  // namespace vx
