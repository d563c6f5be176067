#pragma once
// The checker's full-screen progress display: the start screen, the run screen's frame and
// labels, and the writers that the scanner uses to keep its lines current.
//
// Run screen (columns and rows from 1): row 1 the title bar with the program banner; rows 2
// to 23 light shade, black on blue; a box from (3,5) to (77,20), black inside, with its
// shadow; "Dir: " at (5,7), "File: " at (5,8), "Files scanned: " at (5,10), "Duplicates: " at
// (5,11), white on black. The counters go to (25,10) and (22,11).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console/console.h"

namespace vx {

inline constexpr int kDirRow = 7;
inline constexpr int kDirColumn = 10;
inline constexpr int kFileRow = 8;
inline constexpr int kFileColumn = 11;
inline constexpr int kLineEndColumn = 76;   // the File: and Dir: rows are blanked up to here

// Text mode, black background, cursor hidden, cleared, "Scanning your system...." in light
// grey at (23,12).
void show_start_screen(Console& con);
// Background, box, title bar with the program banner; leaves white on black.
void draw_run_frame(Console& con);
// The four labels, white on black.
void draw_run_labels(Console& con);
// Writes one blank at each column from the cursor's column up to kLineEndColumn on `row`;
// nothing when the cursor is past that column or has wrapped off `row` (a long name is
// neither cut nor followed by blanks on the next row).
void blank_to_line_end(Console& con, int row);
// "%.60s\" of the directory at (10,7), then blanks up to column 76.
void show_directory(Console& con, std::string_view directory);
// A name as the File: and Dir: rows show it: printable_name (printable_name.h), so that a
// name from an upload or the disk can neither move the output off its row nor put a control
// byte on the screen.
std::string screen_safe(std::string_view name);
void show_processed(Console& con, std::int32_t processed);   // "%ld" at (25,10)
void show_dupes(Console& con, std::int32_t dupes);           // "%ld" at (22,11)

}  // namespace vx
