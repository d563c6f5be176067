// Saving into MORVAINE.INI: the order of the writer calls decides where every line goes.
#include "setup/save.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/drive_map.h"
#include "platform/file_ops.h"
#include "platform/file_stream.h"
#include "setup/detect.h"
#include "tests/setup/env_var.h"
#include "tests/setup/golden_file.h"
#include "tests/support/temp_drive.h"

namespace vx::setup {
namespace {

using testing::read_golden;
using testing::ScopedEnv;
using testing::visible;

class SaveTest : public vx::test::TempDrive {
 protected:
  SaveTest() : path_("PATH", "") { make_dir("C:\\VEXTREL"); }

  // Two definitions (PKZIP first, ARJ second), EXE and COM, the setup defaults.
  static DupeConfig example() {
    DupeConfig config;
    ArchiverDef zip;
    zip.extension = "ZIP";
    fill_known_archiver(zip);
    zip.dearchiveparms = "-n -d -o-";   // as detection gives it
    zip.dearchivecommand = zip.archivecommand = zip.addcommentcommand = zip.deletefilecommand = "";
    ArchiverDef arj;
    arj.extension = "ARJ";
    fill_known_archiver(arj);
    arj.deletefileparms = "";
    config.archivers[0] = zip;
    config.archivers[1] = arj;
    config.archiver_count = 2;
    config.EXEExt[0] = "EXE";
    config.EXEExt[1] = "COM";
    config.exe_ext_count = 2;
    config.Work = "C:\\VEXTREL\\DUPEWORK";
    config.Recurse = true;
    config.PercentEXE = 1;
    config.PercentALL = 50;
    return config;
  }

  SetupState state(const std::string& ini = "C:\\VEXTREL\\MORVAINE.INI") const {
    SetupState s;
    s.ini_path = ini;
    s.program_dir = "C:\\VEXTREL";
    return s;
  }

  ScopedEnv path_;
};

TEST_F(SaveTest, TheExampleFileComesOutByteForByte) {
  write_file("C:\\VEXTREL\\MORVAINE.INI", read_golden("morvaine_before_save.ini"));
  MemoryConsole con;
  con.textmode();
  EXPECT_EQ(save_config(con, example(), state()), 0);
  EXPECT_EQ(visible(read_file("C:\\VEXTREL\\MORVAINE.INI")), visible(read_golden("morvaine_saved.ini")));
  EXPECT_FALSE(exists("C:\\VEXTREL\\PCBTEST.OLD"));
  // The closing text on a cleared screen.
  EXPECT_EQ(con.screen().text(),
            "\n\nMorvaine Duplicate Monitor Setup 1.00 - Copyright (c) the Vextrel developers\n"
            "Configuration saved.\n");
  EXPECT_EQ(con.cursor_type(), CursorShape::normal);
}

// A DOS editor ends the file with a Ctrl-Z: the save reads up to it and drops it, giving the
// same bytes as the worked example.
TEST_F(SaveTest, ACtrlZAtTheEndOfTheFileIsHarmless) {
  write_file("C:\\VEXTREL\\MORVAINE.INI", read_golden("morvaine_ctrl_z_end.ini"));
  MemoryConsole con;
  EXPECT_EQ(save_config(con, example(), state()), 0);
  EXPECT_EQ(visible(read_file("C:\\VEXTREL\\MORVAINE.INI")), visible(read_golden("morvaine_saved.ini")));
}

// A Ctrl-Z with more after it: every rewrite would drop the [Morvaine] section behind it (and
// append the checker's sections where no reader looks). The save changes nothing and ends
// with -5, before any question about PCBTEST.BAT.
TEST_F(SaveTest, AStrayCtrlZChangesNothingAndIsErrorMinus5) {
  const std::string before = read_golden("morvaine_stray_ctrl_z.ini");
  write_file("C:\\VEXTREL\\MORVAINE.INI", before);
  write_file("C:\\VEXTREL\\PCBTEST.BAT", "@echo off\r\n");
  ASSERT_EQ(change_directory("C:\\VEXTREL"), DosError::ok);
  MemoryConsole con("y");
  EXPECT_EQ(save_config(con, example(), state()), -5);
  EXPECT_EQ(visible(read_file("C:\\VEXTREL\\MORVAINE.INI")), visible(before));
  EXPECT_FALSE(exists("C:\\VEXTREL\\MORVAINE.IN~"));
  EXPECT_EQ(read_file("C:\\VEXTREL\\PCBTEST.BAT"), "@echo off\r\n");
  EXPECT_TRUE(con.keys_left());
}

TEST_F(SaveTest, LoadingTheSavedFileGivesTheListsReversedAndASecondSaveRestoresThem) {
  write_file("C:\\VEXTREL\\MORVAINE.INI", read_golden("morvaine_before_save.ini"));
  MemoryConsole con;
  const DupeConfig saved = example();
  ASSERT_EQ(save_config(con, saved, state()), 0);
  DupeConfig loaded;
  ASSERT_EQ(load_config("C:\\VEXTREL\\MORVAINE.INI", loaded), 0);
  EXPECT_EQ(loaded.archiver_count, 2);
  EXPECT_EQ(loaded.archivers[0], saved.archivers[1]);
  EXPECT_EQ(loaded.archivers[1], saved.archivers[0]);
  EXPECT_EQ(loaded.exe_ext_count, 2);
  EXPECT_EQ(loaded.EXEExt[0], "COM");
  EXPECT_EQ(loaded.EXEExt[1], "EXE");
  EXPECT_EQ(loaded.Version, "Vextrel 1.0");
  EXPECT_EQ(loaded.Work, saved.Work);
  EXPECT_TRUE(loaded.Recurse);
  EXPECT_EQ(loaded.PercentALL, 50);
  // Saving what was loaded reverses the lists again: one [Vextrel], one section per
  // definition, and the same bytes as after the first save.
  ASSERT_EQ(save_config(con, loaded, state()), 0);
  const std::string twice = read_file("C:\\VEXTREL\\MORVAINE.INI");
  DupeConfig again;
  ASSERT_EQ(load_config("C:\\VEXTREL\\MORVAINE.INI", again), 0);
  EXPECT_EQ(again.archivers[0], saved.archivers[0]);
  EXPECT_EQ(again.EXEExt[0], "EXE");
  std::size_t sections = 0;
  for (std::size_t at = twice.find("[Vextrel]"); at != std::string::npos; at = twice.find("[Vextrel]", at + 1)) ++sections;
  EXPECT_EQ(sections, 1u);
  EXPECT_EQ(twice.find("[ZIP]"), twice.rfind("[ZIP]"));
  EXPECT_EQ(twice.find("[ARJ]"), twice.rfind("[ARJ]"));
  // Plugins=Vextrel is there once: the second save found it.
  EXPECT_EQ(twice.find("Plugins=Vextrel"), twice.rfind("Plugins=Vextrel"));
}

TEST_F(SaveTest, NoFileYetCreatesOneWithJustTheCheckersSections) {
  MemoryConsole con;
  DupeConfig config = example();
  config.exe_ext_count = 0;
  EXPECT_EQ(save_config(con, config, state()), 0);
  const std::string ini = read_file("C:\\VEXTREL\\MORVAINE.INI");
  EXPECT_TRUE(ini.starts_with("[Vextrel]\r\nArchiver=ARJ\r\nArchiver=ZIP\r\nVersion=Vextrel 1.0\r\n"))
      << visible(ini);
  EXPECT_EQ(ini.find("EXEExt"), std::string::npos);
  EXPECT_EQ(ini.find("[Morvaine]"), std::string::npos);
}

TEST_F(SaveTest, OtherSectionsKeepTheirPlacesAndADeletedDefinitionsSectionStays) {
  write_file("C:\\VEXTREL\\MORVAINE.INI",
             "; first line\r\n[Other]\r\nA=1\r\n[Vextrel]\r\nArchiver=RAR\r\nVersion=Vextrel 1.0\r\n"
             "[RAR]\r\nname=RAR\r\n[ZIP]\r\nname=OLD\r\n[Last]\r\nB=2\r\n");
  MemoryConsole con;
  DupeConfig config = example();
  config.archiver_count = 1;   // ZIP only
  config.exe_ext_count = 1;
  EXPECT_EQ(save_config(con, config, state()), 0);
  const std::string ini = read_file("C:\\VEXTREL\\MORVAINE.INI");
  EXPECT_TRUE(ini.starts_with("; first line\r\n[Other]\r\nA=1\r\n[RAR]\r\nname=RAR\r\n[Last]\r\nB=2\r\n"
                              "[Vextrel]\r\nEXEExt=EXE\r\nArchiver=ZIP\r\nVersion=Vextrel 1.0\r\n"))
      << visible(ini);
  EXPECT_NE(ini.find("PercentALL=50\r\n[ZIP]\r\nname=PKZIP\r\n"), std::string::npos) << visible(ini);
  EXPECT_EQ(ini.find("name=OLD"), std::string::npos);
}

TEST_F(SaveTest, TwoDefinitionsOfOneExtensionLeaveTwoArchiverLinesAndOneSection) {
  MemoryConsole con;
  DupeConfig config = example();
  config.archivers[1] = config.archivers[0];
  config.archivers[1].name = "LATER";
  EXPECT_EQ(save_config(con, config, state()), 0);
  const std::string ini = read_file("C:\\VEXTREL\\MORVAINE.INI");
  EXPECT_NE(ini.find("Archiver=ZIP\r\nArchiver=ZIP\r\n"), std::string::npos);
  EXPECT_EQ(ini.find("[ZIP]"), ini.rfind("[ZIP]"));
  EXPECT_NE(ini.find("[ZIP]\r\nname=LATER\r\n"), std::string::npos);
}

TEST_F(SaveTest, ADefinitionWithoutExtensionIsNotWritten) {
  write_file("C:\\VEXTREL\\MORVAINE.INI", "[]\r\nKeep=1\r\n[Other]\r\nA=1\r\n");
  MemoryConsole con;
  DupeConfig config = example();
  config.archivers[1] = ArchiverDef{};
  config.archivers[1].name = "blank";
  EXPECT_EQ(save_config(con, config, state()), 0);
  const std::string ini = read_file("C:\\VEXTREL\\MORVAINE.INI");
  EXPECT_TRUE(ini.starts_with("[]\r\nKeep=1\r\n[Other]\r\nA=1\r\n[Vextrel]\r\n")) << visible(ini);
  EXPECT_EQ(ini.find("Archiver=\r\n"), std::string::npos);
  EXPECT_EQ(ini.find("blank"), std::string::npos);
}

struct PluginCase {
  const char* what;
  std::string before;
  int result;
  std::string morvaine_after;   // the start of the file after the registration
};

TEST_F(SaveTest, RegisterPluginOnlyWhereTheHostIsInstalledAndNotTwice) {
  const PluginCase cases[] = {
      {"OTHERCHK and VEXTREL: no new line", "[Morvaine]\r\nVersion=1\r\nPlugins=OTHERCHK\r\nPlugins=VEXTREL\r\n", 1,
       "[Morvaine]\r\nVersion=1\r\nPlugins=OTHERCHK\r\nPlugins=VEXTREL\r\n"},
      {"OTHERCHK only: Plugins=Vextrel right after the header",
       "[Morvaine]\r\nVersion=1\r\nPlugins=OTHERCHK\r\n", 1,
       "[Morvaine]\r\nPlugins=Vextrel\r\nVersion=1\r\nPlugins=OTHERCHK\r\n"},
      {"lower case vextrel counts", "[Morvaine]\r\nPlugins=vextrel2\r\nVersion=1\r\n", 1,
       "[Morvaine]\r\nPlugins=vextrel2\r\nVersion=1\r\n"},
      {"no Version: the host is absent", "[Morvaine]\r\nPlugins=OTHERCHK\r\n", 0,
       "[Morvaine]\r\nPlugins=OTHERCHK\r\n"},
      {"no section", "[Other]\r\nVersion=1\r\n", 0, "[Other]\r\nVersion=1\r\n"},
  };
  for (const PluginCase& c : cases) {
    write_file("C:\\M.INI", c.before);
    EXPECT_EQ(register_plugin("C:\\M.INI"), c.result) << c.what;
    EXPECT_EQ(visible(read_file("C:\\M.INI")), visible(c.morvaine_after)) << c.what;
  }
  EXPECT_EQ(register_plugin("C:\\MISSING.INI"), -8);
}

TEST_F(SaveTest, ARegistrationThatCannotBeWrittenIsErrorMinus3) {
  // The host family is installed but the Plugins line cannot go in: the host would never
  // start the checker, so the save must not end with "Configuration saved.".
  write_file("C:\\M.INI", "[Morvaine]\r\nVersion=1\r\nPlugins=OTHERCHK\r\n");
  ASSERT_EQ(set_attributes("C:\\M.INI", attr::read_only), DosError::ok);
  EXPECT_EQ(register_plugin("C:\\M.INI"), -3);
  EXPECT_EQ(read_file("C:\\M.INI"), "[Morvaine]\r\nVersion=1\r\nPlugins=OTHERCHK\r\n");
  // Listed already, nothing needs writing: a read-only file is no failure then.
  write_file("C:\\L.INI", "[Morvaine]\r\nVersion=1\r\nPlugins=Vextrel\r\n");
  ASSERT_EQ(set_attributes("C:\\L.INI", attr::read_only), DosError::ok);
  EXPECT_EQ(register_plugin("C:\\L.INI"), 1);
}

TEST_F(SaveTest, AReadOnlyFileIsErrorMinus3AndTheRestIsStillTried) {
  write_file("C:\\VEXTREL\\MORVAINE.INI", "[Vextrel]\r\nVersion=Vextrel 1.0\r\n");
  ASSERT_EQ(set_attributes("C:\\VEXTREL\\MORVAINE.INI", attr::read_only), DosError::ok);
  MemoryConsole con;
  con.textmode();
  EXPECT_EQ(save_config(con, example(), state()), -3);
  EXPECT_EQ(read_file("C:\\VEXTREL\\MORVAINE.INI"), "[Vextrel]\r\nVersion=Vextrel 1.0\r\n");
  EXPECT_EQ(con.screen().row_text(12, 28, 51), "Saving configuration....");
}

TEST_F(SaveTest, AFailedSaveLeavesNoTemporaryFile) {
  // A read-only MORVAINE.INI is copied into MORVAINE.IN~ by every writer, and refuses to be
  // replaced by it.
  write_file("C:\\VEXTREL\\MORVAINE.INI", "[Vextrel]\r\nVersion=Vextrel 1.0\r\n");
  ASSERT_EQ(set_attributes("C:\\VEXTREL\\MORVAINE.INI", attr::read_only), DosError::ok);
  MemoryConsole con;
  EXPECT_EQ(save_config(con, example(), state()), -3);
  EXPECT_FALSE(exists("C:\\VEXTREL\\MORVAINE.IN~"));
}

TEST_F(SaveTest, WithoutTheHostThePcbtestStepRuns) {
  write_file("C:\\VEXTREL\\PCBTEST.BAT", "@echo off\r\n");
  ASSERT_EQ(change_directory("C:\\VEXTREL"), DosError::ok);
  MemoryConsole con("y");
  EXPECT_EQ(save_config(con, example(), state("MORVAINE.INI")), 0);
  EXPECT_TRUE(exists("C:\\VEXTREL\\PCBTEST.OLD"));
  EXPECT_TRUE(read_file("C:\\VEXTREL\\PCBTEST.BAT").starts_with("@ECHO OFF\r\n"));
  EXPECT_TRUE(exists("C:\\VEXTREL\\MORVAINE.INI"));
  // The question box is gone again: the closing text stands on a cleared screen.
  EXPECT_EQ(con.screen().row_text(4, 1, 20), "Configuration saved.");
  EXPECT_EQ(con.screen().row_text(9), std::string(80, ' '));
}

// A PCBTEST.BAT change that fails after the sysop's Y, or a batch file that cannot even be
// tested, ends with -4 instead of "Configuration saved.": MORVAINE.INI is written, the batch
// file is as it was.
TEST_F(SaveTest, AFailedPcbtestChangeIsErrorMinus4) {
  struct Case {
    const char* what;
    bool old_read_only;   // PCBTEST.OLD read-only (else PCBTEST.BAT held by another program)
    bool asked;
  };
  const Case cases[] = {{"PCBTEST.OLD read-only", true, true}, {"PCBTEST.BAT held", false, false}};
  ASSERT_EQ(change_directory("C:\\VEXTREL"), DosError::ok);
  for (const Case& c : cases) {
    write_file("C:\\VEXTREL\\PCBTEST.BAT", "@echo off\r\n");
    write_file("C:\\VEXTREL\\PCBTEST.OLD", "the sysop's copy");
    if (c.old_read_only) {
      ASSERT_EQ(set_attributes("C:\\VEXTREL\\PCBTEST.OLD", attr::read_only), DosError::ok);
    }
    FileStream holder;
    if (!c.old_read_only) {
      ASSERT_EQ(holder.open("C:\\VEXTREL\\PCBTEST.BAT", OpenMode::update, Share::deny_write),
                DosError::ok);
    }
    MemoryConsole con("y");
    con.textmode();
    EXPECT_EQ(save_config(con, example(), state("MORVAINE.INI")), -4) << c.what;
    (void)holder.close();
    EXPECT_EQ(con.keys_left(), !c.asked) << c.what;
    EXPECT_EQ(con.screen().text().find("Configuration saved."), std::string::npos) << c.what;
    EXPECT_EQ(read_file("C:\\VEXTREL\\PCBTEST.BAT"), "@echo off\r\n") << c.what;
    EXPECT_EQ(read_file("C:\\VEXTREL\\PCBTEST.OLD"), "the sysop's copy") << c.what;
    EXPECT_TRUE(read_file("C:\\VEXTREL\\MORVAINE.INI").starts_with("[Vextrel]\r\n")) << c.what;
    ASSERT_EQ(set_attributes("C:\\VEXTREL\\PCBTEST.OLD", 0), DosError::ok);
  }
}

}  // namespace
}  // namespace vx::setup
