// vextrel-db check and lookup: what the store knows of files and signatures, and the exit
// statuses a script acts on; the store is never written.
#include <gtest/gtest.h>

#include "store_fixture.h"
#include "tests/support/zip_builder.h"

namespace vx {
namespace {

using test::build_zip;
using test::reference_crc32;

// Each test starts from a store that holds one CRC with the sizes 9 and 77, and TearDown compares
// the store files with the snapshot in before_, so a tool run that changes a byte fails whichever
// test made it.
class StoreToolCheck : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    put_text("UP/KNOWN.TXT", "123456789");                 // CBF43926, 9 bytes: stored
    put_text("UP/NEW.TXT", "not on the board");
    put_text("UP/EMPTY.TXT", "");
    // One member matches the stored signature and one does not, so this archive as a whole counts
    // as not known.
    put_text("UP/BOTH.ZIP", build_zip({{"README.TXT", "123456789"}, {"FRESH.TXT", "fresh"}}).bytes);
    // The member has another name than KNOWN.TXT but the same bytes; only CRC and size decide the
    // match.
    put_text("UP/KNOWN.ZIP", build_zip({{"A\\README.TXT", "123456789"}}).bytes);
    put_text("UP/FAKE.ZIP", "no central directory here");
    open();
    insert(0xCBF43926u, 9);
    insert(0xCBF43926u, 77);   // another size under the same CRC
    close();
    open();   // the next open finishes the committed run: no journal after it
    close();
    // Taken after the second close, when the files have settled; a snapshot from before that open
    // could differ from what the tests see.
    before_ = store_bytes();
  }
  void put_text(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(host(name).parent_path());
    put_file(name, Bytes(bytes.begin(), bytes.end()));
  }
  void TearDown() override {
    const StoreBytes after = store_bytes();
    EXPECT_EQ(after.idx, before_.idx);
    EXPECT_EQ(after.ixx, before_.ixx);
    EXPECT_EQ(after.izx, before_.izx);
    // A journal left by a tool run fails here even if the three store files are unchanged.
    EXPECT_FALSE(exists("DUPE.JNL"));
  }
  StoreBytes before_;
};

TEST_F(StoreToolCheck, StatusOfEachSetOfFiles) {
  // Status 0 needs every signature known; one new or empty file gives 3, and a file that cannot be
  // read as named gives 2.
  struct Case {
    const char* files;
    int status;
  } cases[] = {
      {"'C:\\UP\\KNOWN.TXT'", 0},
      {"'C:\\UP\\KNOWN.ZIP' 'C:\\UP\\KNOWN.TXT'", 0},
      {"'C:\\UP\\NEW.TXT'", 3},
      {"'C:\\UP\\KNOWN.TXT' 'C:\\UP\\NEW.TXT'", 3},
      {"'C:\\UP\\BOTH.ZIP'", 3},
      {"'C:\\UP\\EMPTY.TXT'", 3},
      {"'C:\\UP\\MISSING.TXT'", 2},
      {"'C:\\UP\\FAKE.ZIP'", 2},
      {"'C:\\UP\\NEW.TXT' 'C:\\UP\\MISSING.TXT'", 2},   // trouble outranks "not known"
      {"/nowhere/on/any/drive.txt", 2},
  };
  for (const Case& c : cases) {
    const ToolRun run = tool(std::string("check 'C:\\DUPE' ") + c.files);
    EXPECT_EQ(run.status, c.status) << c.files << "\n" << run.out;
  }
}

TEST_F(StoreToolCheck, ReportsEverySignatureByDosAndHostPath) {
  ToolRun run = tool("check 'C:\\DUPE' 'C:\\UP\\BOTH.ZIP' " + host("UP/KNOWN.TXT").string() +
                     " 'C:\\UP\\NEW.TXT' 'C:\\UP\\EMPTY.TXT'");
  EXPECT_EQ(run.status, 3);
  // The longest line is 54 characters (8 + 1 + 10 + 7 for the columns, 27 for the path and member,
  // 1 newline), so 64 holds it with its terminator.
  char fresh[64];
  std::snprintf(fresh, sizeof fresh, "%08X %10u new   C:\\UP\\BOTH.ZIP -> FRESH.TXT\n",
                reference_crc32("fresh"), 5u);
  char fresh_file[64];
  std::snprintf(fresh_file, sizeof fresh_file, "%08X %10u new   C:\\UP\\NEW.TXT\n",
                reference_crc32("not on the board"), 16u);
  // Lines follow the order of the arguments, with archive members listed singly, and the host path
  // comes back in its DOS form. An empty file shows CRC 0 and size 0.
  EXPECT_EQ(run.out, std::string("CBF43926          9 known C:\\UP\\BOTH.ZIP -> README.TXT\n") + fresh +
                         "CBF43926          9 known C:\\UP\\KNOWN.TXT\n" + fresh_file +
                         "00000000          0 empty C:\\UP\\EMPTY.TXT\n");
}

TEST_F(StoreToolCheck, BrokenStoreIsStatusOne) {
  Bytes ixx = file("DUPE.IXX");
  ixx[0] = 0x7F;   // slot 0 points far past DUPE.IDX
  put_file("DUPE.IXX", ixx);
  // The test itself changed DUPE.IXX, so the snapshot is taken again; otherwise TearDown would
  // blame the tool for that change.
  before_ = store_bytes();
  EXPECT_EQ(tool("check 'C:\\DUPE' 'C:\\UP\\KNOWN.TXT'").status, 1);
  EXPECT_EQ(tool("lookup 'C:\\DUPE' CBF43926").status, 1);
}

TEST_F(StoreToolCheck, LookupWithAndWithoutSize) {
  struct Case {
    const char* arguments;
    int status;
    // Null where the arguments are refused: only the status is compared then.
    const char* out;
  } cases[] = {
      {"CBF43926", 0, "CBF43926: 2 sizes 9 77\n"},
      {"cbf43926 9", 0, "CBF43926: 2 sizes 9 77\n"},
      {"CBF43926 77", 0, "CBF43926: 2 sizes 9 77\n"},
      {"CBF43926 10", 3, "CBF43926: 2 sizes 9 77\n"},
      {"ABCDEF01", 3, "ABCDEF01: 0 sizes\n"},
      {"ABCDEF01 9", 3, "ABCDEF01: 0 sizes\n"},
      {"CBF43926 nine", 2, nullptr},
      {"CBF43926 -9", 2, nullptr},
      {"CBF43926 4294967296", 2, nullptr},
      {"CBF43926 9 1", 2, nullptr},
  };
  for (const Case& c : cases) {
    const ToolRun run = tool(std::string("lookup 'C:\\DUPE' ") + c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.out;
    if (c.out != nullptr) {
      EXPECT_EQ(run.out, c.out) << c.arguments;
    }
  }
}

TEST_F(StoreToolCheck, UsageWithoutFiles) {
  EXPECT_EQ(tool("check 'C:\\DUPE'").status, 2);
  EXPECT_EQ(tool("check").status, 2);
  EXPECT_EQ(tool("check 'C:\\NOSTORE' 'C:\\UP\\KNOWN.TXT'").status, 2);
  // Naming a store that does not exist must not create one.
  EXPECT_FALSE(exists("NOSTORE.IDX"));
}

}  // namespace
}  // namespace vx
