#pragma once
// Whether the store's files are in a state that a journal's run left them in, or could have
// left them in after a power cut: the test that keeps a journal from ever changing a store it
// was not written for (one restored from a backup, deleted and made anew, rebuilt, replaced
// in part). docs/duplicate-store.md gives the rules for the sysop.
//
// A rollback writes the journal's originals back and cuts each file to its length at open.
// That only ever changes what the run wrote when every byte it writes holds, now, either its
// original (then nothing changes) or a byte that the run wrote there, and when each file's
// length is one that the run gave it. A journal of this build notes, before any write-back or
// replace, the bytes that write leaves over the bytes whose originals it holds, and the
// files' lengths then, so it can tell byte by byte, whatever part of a write reached the disk
// (a page, a sector, half a write of a killed process). So, for such a journal:
//  - each file's length lies between the least and the greatest length the run gave it, its
//    length at open among them; for a file that the run replaced by one whose bytes and name
//    were not synced (DUPE.IZX at a clean close), the least is 0;
//  - every byte of every original holds its original, or one of the bytes the run noted
//    there, or, in a file replaced without a sync, 0 (the new file's page never reached the
//    disk); a byte past the file's end is judged by the length alone.
// A journal of an earlier build notes nothing of what its run wrote. With a commit record it
// is judged by the lengths alone: DUPE.IDX and DUPE.IXX no shorter than at open, and no file
// longer than the record's final length (a store restored from an older backup, or deleted,
// is shorter). Without one, the lengths say too little (its run may have grown the files
// without bound): every byte of its originals inside the file must hold its original, so
// such a journal is applied only where it writes nothing but cuts what its run appended.

#include <array>
#include <cstdint>

#include "checker/database/commit_record.h"
#include "checker/database/journal_format.h"

namespace vx {

enum class JournalFit {
  fits,      // the files are in a state the run left, or could have left after a power cut
  foreign,   // they are not: the journal must not touch them
  failed,    // a file could not be read
};

// Judges the files, whose current lengths are `lengths`, against `journal` (parsed whole).
// Reads only the ranges of the journal's originals.
JournalFit journal_fits_files(const JournalContents& journal,
                              const std::array<std::int64_t, JOURNAL_FILES>& lengths, const CommitReader& read);

}  // namespace vx
