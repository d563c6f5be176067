// vextrel-db run as a sysop runs it, on a store in a temporary C: drive.
#include <gtest/gtest.h>

#include <filesystem>

#include "store_fixture.h"

namespace vx {
namespace {

class StoreTool : public StoreTest {
 protected:
  void make_store() {
    open();
    for (std::uint32_t key = 1; key <= 51; ++key) insert(key, 10 * key);
    insert(51, 5);
    close();
    settle();
  }
  // The next open finishes the committed run of the last close: no journal stands after it.
  void settle() {
    open();
    close();
    ASSERT_FALSE(exists("DUPE.JNL"));
  }
};

TEST_F(StoreTool, VerifyStatsDumpAndLookupOfAGoodStore) {
  make_store();
  const StoreBytes before = store_bytes();
  ToolRun run = tool("verify 'C:\\DUPE'");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, "ok: 51 keys, 52 signatures in 2 buckets, global depth 1\n");

  run = tool("stats 'C:\\DUPE'");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("global depth: 1\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("buckets: 2\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("keys: 51\nsignatures: 52\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("DUPE.IXX: 8 bytes\n"), std::string::npos) << run.out;

  run = tool("lookup 'C:\\DUPE' 33");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "00000033: 2 sizes 510 5\n");
  run = tool("lookup 'C:\\DUPE' 0xABCDEF01");
  EXPECT_EQ(run.out, "ABCDEF01: 0 sizes\n");

  run = tool("dump 'C:\\DUPE'");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("  slot 0 -> 0\n  slot 1 -> "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("    00000033: 510 5\n"), std::string::npos) << run.out;

  const StoreBytes after = store_bytes();
  EXPECT_EQ(after.idx, before.idx);
  EXPECT_EQ(after.ixx, before.ixx);
  EXPECT_EQ(after.izx, before.izx);
}

TEST_F(StoreTool, ReportsBrokenStoresMissingStoresAndBadUse) {
  make_store();
  Bytes izx = file("DUPE.IZX");
  izx[1] = 9;   // top slot no longer 2^1 - 1
  put_file("DUPE.IZX", izx);
  ToolRun run = tool("verify 'C:\\DUPE'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "broken: header: top slot 9, but global depth 1 needs 1\n");
  EXPECT_EQ(file("DUPE.IZX"), izx);

  run = tool("verify 'C:\\NOTHERE\\DUPE'");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.out.find("no store at C:\\NOTHERE\\DUPE"), std::string::npos) << run.out;
  run = tool("verify 'C:\\OTHER'");
  EXPECT_EQ(run.status, 2);
  EXPECT_FALSE(exists("OTHER.IDX"));   // nothing created
  EXPECT_EQ(tool("lookup 'C:\\DUPE' XYZ").status, 2);
  EXPECT_EQ(tool("frobnicate 'C:\\DUPE'").status, 2);
  EXPECT_EQ(tool("").status, 2);
}

TEST_F(StoreTool, StoreLeftByAKilledRunIsReportedNotChanged) {
  make_store();
  open();
  insert(1000, 1);   // the change is held in memory: no store file and no journal changed yet
  ASSERT_FALSE(exists("DUPE.JNL"));
  ASSERT_TRUE(db_.idx_file.flush());   // the journal is made before the change reaches DUPE.IDX
  ASSERT_TRUE(exists("DUPE.JNL"));
  abandon(db_);
  const StoreBytes left = store_bytes();
  const Bytes journal = file("DUPE.JNL");
  ToolRun run = tool("verify 'C:\\DUPE'");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("DUPE.JNL is present"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("needs the rollback that a checker's next open performs"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("broken: the store was not closed cleanly"), std::string::npos) << run.out;
  EXPECT_EQ(file("DUPE.JNL"), journal);
  EXPECT_EQ(store_bytes().idx, left.idx);
  EXPECT_EQ(store_bytes().ixx, left.ixx);
  EXPECT_EQ(store_bytes().izx, left.izx);
}

TEST_F(StoreTool, CompleteRunOfThisBootIsReportedInOneLineAndVerifiedAsUsual) {
  make_store();
  open();
  insert(1000, 1);
  close();
  const Bytes journal = file("DUPE.JNL");
  const StoreBytes closed = store_bytes();
  ToolRun run = tool("verify 'C:\\DUPE'");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out,
            "vextrel-db: the last run is complete (C:\\DUPE.JNL holds its commit record); the checker's "
            "next open makes it durable and retires the journal\n"
            "ok: 52 keys, 53 signatures in 2 buckets, global depth 1\n");
  // A broken rule is still one.
  Bytes izx = closed.izx;
  izx[1] = 9;
  put_file("DUPE.IZX", izx);
  run = tool("verify 'C:\\DUPE'");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("broken: header: top slot 9"), std::string::npos) << run.out;
  put_file("DUPE.IZX", closed.izx);
  EXPECT_EQ(file("DUPE.JNL"), journal);
  EXPECT_EQ(store_bytes().idx, closed.idx);
  EXPECT_EQ(store_bytes().ixx, closed.ixx);
}

TEST_F(StoreTool, CommittedRunOfAnEarlierBootIsCheckedAgainstTheFiles) {
  make_store();
  open();
  insert(1000, 1);
  close();
  const StoreBytes closed = store_bytes();
  // The record as a run of an earlier boot left it.
  const Bytes journal = with_boot_id(file("DUPE.JNL"), "an-earlier-boot");
  ASSERT_FALSE(journal.empty());
  put_file("DUPE.JNL", journal);
  const std::string line =
      "vextrel-db: the last run committed before the machine restarted (C:\\DUPE.JNL); the checker's "
      "next open checks that all of it reached the disk, and rolls it back if not\n";
  ToolRun run = tool("verify 'C:\\DUPE'");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, line + "ok: 52 keys, 53 signatures in 2 buckets, global depth 1\n");
  // DUPE.IDX a byte short: the run's last write never wholly reached the disk.
  const Bytes cut(closed.idx.begin(), closed.idx.end() - 1);
  put_file("DUPE.IDX", cut);
  run = tool("verify 'C:\\DUPE'");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_EQ(run.out, line +
                         "broken: the last run's writes did not all reach the disk; the checker's next open "
                         "rolls that run back\n");
  EXPECT_EQ(file("DUPE.JNL"), journal);
  EXPECT_EQ(store_bytes().idx, cut);
}

TEST_F(StoreTool, DirectoryEntriesOutsideTheIndexAreNamedNotFollowed) {
  // A sysop looks at a damaged store with the tool: every entry is checked against the
  // length of DUPE.IDX before its record is read.
  make_store();
  const Bytes ixx = file("DUPE.IXX");
  const auto length = static_cast<std::uint32_t>(file("DUPE.IDX").size());
  for (const std::uint32_t entry : {0x80000000u, 0xFFFFFFFFu, length, 0x7FFFFFFFu}) {
    SCOPED_TRACE(entry);
    Bytes broken = ixx;
    const Bytes v = le32(entry);
    std::copy(v.begin(), v.end(), broken.begin() + 4);
    put_file("DUPE.IXX", broken);
    const std::string shown = std::to_string(static_cast<std::int32_t>(entry));
    ToolRun run = tool("dump 'C:\\DUPE'");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("  slot 1 -> " + shown + "\n"), std::string::npos) << run.out;
    const std::string named =
        "  record at " + shown + ": lies outside DUPE.IDX (" + std::to_string(length) + " bytes)\n";
    EXPECT_NE(run.out.find(named), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("    00000032: 500\n"), std::string::npos) << run.out;   // slot 0's bucket
    run = tool("verify 'C:\\DUPE'");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("slot 1: entry " + shown + " lies outside DUPE.IDX"), std::string::npos) << run.out;
  }
}

TEST_F(StoreTool, LongControlFileIsReadOnlyAsFarAsItsListCanReach) {
  // 1 GB after the end marker (never read), looked at with 256 MB of address space: the tool
  // reads DUPE.IZX as far as a free list of this DUPE.IDX can reach, and names its length.
  make_store();
  const Bytes izx = file("DUPE.IZX");
  std::filesystem::resize_file(host("DUPE.IZX"), std::uintmax_t{1} << 30);
  const std::string limit = "ulimit -v 262144; ";
  ToolRun run = tool("verify 'C:\\DUPE'", limit);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, "ok: 51 keys, 52 signatures in 2 buckets, global depth 1\n");
  run = tool("stats 'C:\\DUPE'", limit);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("DUPE.IZX: 1073741824 bytes\n"), std::string::npos) << run.out;
  // Without its end marker the list goes on into the zeros: entries {0, 0}, broken.
  Bytes cut(izx.begin(), izx.end() - 8);
  put_file("DUPE.IZX", cut);
  std::filesystem::resize_file(host("DUPE.IZX"), std::uintmax_t{1} << 30);
  run = tool("verify 'C:\\DUPE'", limit);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find(": not inside DUPE.IDX"), std::string::npos) << run.out;
}

TEST_F(StoreTool, AJournalOfOtherFilesIsReportedAsOneTheNextOpenSetsAsideAndNeverApplied) {
  make_store();
  const StoreBytes backup = store_bytes();
  open();
  for (std::uint32_t key = 1000; key <= 1100; ++key) insert(key, key);
  close();
  const Bytes journal = file("DUPE.JNL");
  // The backup restored over the store: the journal of the last run is not of these files.
  put_file("DUPE.IDX", backup.idx);
  put_file("DUPE.IXX", backup.ixx);
  put_file("DUPE.IZX", backup.izx);
  // verify reports the journal in one line, and passes on the store as it is.
  auto verify_says = [&](const std::string& line) {
    const ToolRun run = tool("verify 'C:\\DUPE'");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "vextrel-db: " + line + "\nok: 51 keys, 52 signatures in 2 buckets, global depth 1\n");
  };
  verify_says("C:\\DUPE.JNL does not belong to the store as it is (restored, deleted or rebuilt since its run): "
              "the checker's next open sets it aside, untouched, and uses the store as it is");
  EXPECT_EQ(file("DUPE.JNL"), journal);
  EXPECT_EQ(store_bytes().idx, backup.idx);
  EXPECT_EQ(store_bytes().ixx, backup.ixx);
  EXPECT_EQ(store_bytes().izx, backup.izx);
  // The checker's open sets it aside; the tool names it from then on.
  open();
  EXPECT_EQ(db_.notices.journal_set_aside, "C:\\DUPE.J01");
  close();
  verify_says("C:\\DUPE.J01 is a journal that a checker's open set aside: it did not belong to the store, and "
              "nothing of it was applied");
  EXPECT_EQ(file("DUPE.J01"), journal);
}

TEST_F(StoreTool, SavingOfAnEarlierBuildIsReported) {
  make_store();
  put_file("DUPE.SAV", Bytes(40, 0));
  ToolRun run = tool("verify 'C:\\DUPE'");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("DUPE.SAV is present"), std::string::npos) << run.out;
  EXPECT_EQ(file("DUPE.SAV"), Bytes(40, 0));
}

}  // namespace
}  // namespace vx
