// fuzz_seeds SOURCE_DIR OUT_DIR: writes the seed inputs of the fuzz targets, OUT_DIR/<target>/
// seed-<what>, from the project's worked examples and golden files:
//  - store: real stores made by the store's own code on the fuzz drive (the worked examples
//    of docs/duplicate-store.md, a store of a few hundred keys), each with the journal its
//    last run left (committed in kSeedBootId's boot, or cut short by a run that never closed),
//    the golden journal of that page with the store it belongs to, a DUPE.SAV of an earlier
//    build; each followed by a short run of operations (fuzz/store_input.h);
//  - zip: the golden HELLO.ZIP of docs/zip-central-directory.md and archives written by the
//    tests' ZIP writer with every structure the reader knows (comments, ZIP64, extra fields);
//  - ini: the golden MORVAINE.INI files of tests/ and the cases of docs/morvaine-ini.md.
// The output is the same at every run: `make fuzz-seeds` writes it into fuzz/corpus.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "checker/database/dupe_db.h"
#include "checker/database/little_endian.h"
#include "checker/scan/crc32.h"
#include "fuzz/fuzz_drive.h"
#include "fuzz/store_input.h"
#include "tests/support/docs_golden.h"
#include "tests/support/zip_builder.h"

namespace vx::fuzz {
namespace {
namespace fs = std::filesystem;

fs::path g_source, g_out;

void write_seed(const std::string& target, const std::string& what, const Bytes& bytes) {
  const fs::path dir = g_out / target;
  fs::create_directories(dir);
  std::ofstream out(dir / ("seed-" + what), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) fuzz_fail("seeds", "cannot write " + (dir / what).string());
}

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes source_file(const std::string& relative) {
  std::ifstream in(g_source / relative, std::ios::binary);
  if (!in) fuzz_fail("seeds", "cannot read " + (g_source / relative).string());
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// ---- store ----

constexpr const char* kBase = "C:\\DUPE";

// The files the store's runs left on the fuzz drive, as an input's parts.
StoreInput files_left(const FuzzDrive& drive) {
  StoreInput input;
  for (int i = 0; i < kStoreInputFiles; ++i) {
    Bytes bytes;
    if (drive.read(kStoreFileNames[i], bytes)) input.files[i] = std::move(bytes);
  }
  return input;
}

// Runs `work` on an open store made anew, then closes it (or, when `kill`, lets it go
// without its close, as a killed checker does).
void run_store(const std::function<void(DupeDatabase&)>& work, bool kill = false) {
  std::optional<DupeDatabase> db(std::in_place);
  if (dupe_db_open(kBase, *db, 'w') != 0) fuzz_fail("seeds", "the store cannot be opened");
  work(*db);
  if (!kill) dupe_db_close(*db);
  db.reset();
}

void insert_all(DupeDatabase& db, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs) {
  for (const auto& [crc, size] : pairs) dupe_db_insert(db, crc, size);
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> three_insertions() {
  return {{0xAAAAAAAAu, 100}, {0xBBBBBBBBu, 300}, {0xAAAAAAAAu, 200}};
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> keys(std::uint32_t from, std::uint32_t to,
                                                           std::uint32_t step = 1) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  for (std::uint32_t k = from; k <= to; k += step) out.emplace_back(k, 10 * k);
  return out;
}

// A few hundred keys spread over the directory, from a fixed sequence.
std::vector<std::pair<std::uint32_t, std::uint32_t>> many_keys() {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  std::uint32_t x = 12345;
  for (int i = 0; i < 300; ++i) {
    x = x * 1103515245u + 12345u;
    out.emplace_back(x, (x >> 8) % 5000 + 1);
    if (i % 7 == 0) out.emplace_back(x, (x >> 12) % 700 + 1);   // a second size
  }
  return out;
}

// The operations that follow a seed's files: the checker's checks of keys found and new, and
// each kind of step once.
std::vector<StoreStep> mixed_steps(std::uint32_t known, std::uint32_t known_size) {
  return {{StoreOp::check, known, known_size}, {StoreOp::check, 0x12345678u, 77},
          {StoreOp::lookup, known, 0},         {StoreOp::insert, known, known_size + 1},
          {StoreOp::reopen, 0, 0},             {StoreOp::check, 0x12345679u, 78},
          {StoreOp::kill, 0, 0},               {StoreOp::restart, 0, 0},
          {StoreOp::check, 0x1234567Au, 79},   {StoreOp::reopen, 0, 0},
          {StoreOp::lookup, 0x12345678u, 0}};
}

void store_seed(const std::string& what, StoreInput input) {
  const std::optional<Bytes> bytes = format_store_input(input);
  if (!bytes) fuzz_fail("seeds", "a store file of " + what + " holds the separator");
  write_seed("store", what, *bytes);
}

// A seed from the files that `make` leaves on a drive made empty first.
void store_seed_from(const FuzzDrive& drive, const std::string& what, const std::function<void()>& make,
                     std::vector<StoreStep> steps, int boot = 0) {
  drive.clear();
  make();
  StoreInput input = files_left(drive);
  input.boot = boot;
  input.steps = std::move(steps);
  store_seed(what, std::move(input));
}

// DUPE.SAV as earlier builds wrote it: magic, the three lengths, the three files, a CRC-32.
Bytes legacy_saving(const StoreInput& store) {
  Bytes out = bytes_of("DUPESAV1");
  for (int i = 0; i < 3; ++i) put_u32(out, static_cast<std::uint32_t>(store.files[i]->size()));
  for (int i = 0; i < 3; ++i) out.insert(out.end(), store.files[i]->begin(), store.files[i]->end());
  put_u32(out, crc32_update(out.data(), out.size(), kCrc32Start) ^ kCrc32Final);
  return out;
}

void store_seeds() {
  const FuzzDrive& drive = FuzzDrive::get();
  drive.set_boot_id(kSeedBootId);
  const auto nothing = [](DupeDatabase&) {};
  const auto three = [](DupeDatabase& db) { insert_all(db, three_insertions()); };

  // No files at all, and the new store's files: the store is created, then used.
  {
    StoreInput input;
    input.steps = mixed_steps(0xAAAAAAAAu, 100);
    store_seed("no-store", input);
  }
  store_seed_from(drive, "new-store", [&] { run_store(nothing); }, mixed_steps(0xAAAAAAAAu, 100));
  // The three insertions of the worked example, closed cleanly: the journal's commit record
  // is of kSeedBootId's boot, opened in it, in another boot and in one whose id is unknown.
  for (int boot = 0; boot < 3; ++boot)
    store_seed_from(drive, "three-insertions-boot-" + std::to_string(boot), [&] { run_store(three); },
                    mixed_steps(0xAAAAAAAAu, 200), boot);
  // ... and a run over it that never closed: its journal has no commit record.
  store_seed_from(drive, "three-insertions-then-killed", [&] {
    run_store(three);
    run_store([](DupeDatabase& db) { insert_all(db, {{0xCCCCCCCCu, 5}, {0xAAAAAAAAu, 300}}); }, true);
  }, mixed_steps(0xBBBBBBBBu, 300));
  // Keys 1 to 50, then 51: the split that doubles the directory, closed and cut short.
  store_seed_from(drive, "keys-1-to-51", [&] {
    run_store([](DupeDatabase& db) { insert_all(db, keys(1, 51)); });
  }, mixed_steps(33, 330));
  store_seed_from(drive, "keys-1-to-50-then-51-killed", [&] {
    run_store([](DupeDatabase& db) { insert_all(db, keys(1, 50)); });
    run_store([](DupeDatabase& db) { insert_all(db, keys(51, 51)); }, true);
  }, mixed_steps(51, 510));
  // The 51 even keys: a split that moves nothing, then a second doubling.
  store_seed_from(drive, "even-keys-2-to-102", [&] {
    run_store([](DupeDatabase& db) { insert_all(db, keys(2, 102, 2)); });
  }, mixed_steps(4, 40), 1);
  // A store of a few hundred keys in many buckets, and a run over it cut short.
  store_seed_from(drive, "many-keys", [&] {
    run_store([](DupeDatabase& db) { insert_all(db, many_keys()); });
  }, mixed_steps(many_keys()[10].first, many_keys()[10].second), 1);
  store_seed_from(drive, "many-keys-then-killed", [&] {
    run_store([](DupeDatabase& db) { insert_all(db, many_keys()); });
    run_store([](DupeDatabase& db) { insert_all(db, keys(1000, 1100)); }, true);
  }, mixed_steps(1050, 10500));

  // The golden journal of docs/duplicate-store.md beside the store it was written for (one
  // insertion into a new store), closed in a boot that is not the fuzzer's.
  {
    drive.clear();
    run_store([](DupeDatabase& db) { dupe_db_insert(db, 0xAAAAAAAAu, 100); });
    StoreInput input = files_left(drive);
    const std::string page = (g_source / "docs/duplicate-store.md").string();
    input.files[3] = bytes_of(test::golden_from_page(page, "dupe-jnl-one-insertion"));
    if (input.files[3]->empty()) fuzz_fail("seeds", "no golden journal in " + page);
    input.steps = mixed_steps(0xAAAAAAAAu, 100);
    store_seed("docs-journal-one-insertion", input);
  }
  // A DUPE.SAV of an earlier build that saved the three insertions, beside the files its run
  // left: a key more, the free list of the saving.
  {
    drive.clear();
    run_store(three);
    StoreInput saved = files_left(drive);
    run_store([](DupeDatabase& db) { dupe_db_insert(db, 500, 1); });
    StoreInput input = files_left(drive);
    input.files[3].reset();
    input.files[4] = legacy_saving(saved);
    input.steps = mixed_steps(500, 1);
    store_seed("saved-by-an-earlier-build", input);
  }
  drive.clear();
}

// ---- zip ----

void zip_seed(const std::string& what, const std::string& bytes) { write_seed("zip", what, bytes_of(bytes)); }

void zip_seeds() {
  using test::ZipEntry;
  using test::ZipOptions;
  const std::string page = (g_source / "docs/zip-central-directory.md").string();
  const std::string hello = test::golden_from_page(page, "hello.zip");
  if (hello.empty()) fuzz_fail("seeds", "no golden HELLO.ZIP in " + page);
  zip_seed("docs-hello", hello);

  zip_seed("three-members", test::build_zip({{"ONE.TXT", "1"}, {"TWO.EXE", "22"}, {"THREE.TXT", "333"}}).bytes);
  {
    ZipOptions options;
    options.prefix = "self-extractor stub";
    options.comment = "An archive comment, as boards add them";
    zip_seed("prefix-and-comment", test::build_zip({{"README.TXT", "read me"}}, options).bytes);
  }
  {
    ZipOptions options;
    options.zip64_end = true;
    zip_seed("zip64-end-record", test::build_zip({{"BIG.DAT", "data"}, {"TOOL.COM", "com"}}, options).bytes);
  }
  {
    ZipEntry big("HUGE.BIN", "x");
    big.size = 0xFFFFFFFFu;
    big.extra = test::zip64_size_extra(4096);
    ZipEntry commented("NOTE.TXT", "note");
    commented.extra = std::string("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9);   // a time stamp block
    commented.comment = "a member comment";
    zip_seed("zip64-size-and-extras", test::build_zip({big, commented}).bytes);
  }
  {
    std::vector<ZipEntry> members;
    for (int i = 1; i <= 18; ++i) members.emplace_back("FILE" + std::to_string(i) + ".TXT", std::string(i, 'a'));
    zip_seed("eighteen-members", test::build_zip(members).bytes);
  }
  zip_seed("same-member-twice", test::build_zip({{"GAME.EXE", "game"}, {"GAME.EXE", "game"}}).bytes);
  zip_seed("directory-and-empty", test::build_zip({{"DIR/", ""}, {"DIR/EMPTY.TXT", ""}}).bytes);
  zip_seed("no-members", test::build_zip({}).bytes);
}

// ---- ini ----

void ini_seeds() {
  write_seed("ini", "tests-config-golden", source_file("tests/config/golden/MORVAINE.INI"));
  write_seed("ini", "tests-setup-before-save", source_file("tests/setup/golden/morvaine_before_save.ini"));
  write_seed("ini", "tests-setup-saved", source_file("tests/setup/golden/morvaine_saved.ini"));
  // The cases of the format's page: LF-only lines, an over-long entry line cut into pieces, a
  // section twice, a header that only begins with a wanted name, blanks around keys and
  // values, an empty value, a Ctrl-Z that ends the file.
  write_seed("ini", "format-cases", bytes_of(
      "lines before any header\n"
      "[VextrelOld]\nVersion=Vextrel 0.9\n"
      "[Vextrel]\nVersion=Vextrel 1.0\nWork=C:\\TEMP  \n Work=C:\\OTHER\nRecurse=\n"
      "LogDupes=yessir\nPercentEXE=  -75xyz\nPercentALL=99999\n"
      "Archiver=ARJ\nArchiver=TOOLONG\nArchiver=LZH\nEXEExt=EXE\nEXEExt=COM\nEXTRA=1\n"
      "Work=C:\\A\\VERY\\LONG\\PATH\\THAT\\RUNS\\PAST\\THE\\SEVENTY\\NINE\\CHARACTERS\\OF\\A\\LINE\\PIECE\n"
      "[ARJ]\nname=ARJ\nextension=LZH\ndearchiver=ARJ.EXE\ndearchivecommand=e\n"
      "[LZH]\nname=LHA\nextension=LZH\ndearchiver=LHA.EXE\ndearchiveparms=/m\n"
      "[Vextrel]\nVersion=second section\n"
      "[Morvaine]\nVersion=2.10\nPlugins=Vextrel\nPlugins=Other\n"
      "\x1a[After]\nkey=after the end of the file\n"));
}

}  // namespace
}  // namespace vx::fuzz

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_seeds SOURCE_DIR OUT_DIR\n");
    return 2;
  }
  vx::fuzz::g_source = argv[1];
  vx::fuzz::g_out = argv[2];
  vx::fuzz::store_seeds();
  vx::fuzz::zip_seeds();
  vx::fuzz::ini_seeds();
  return 0;
}
