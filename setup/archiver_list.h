#pragma once
// Adding and deleting archiver definitions (Alt-I and Alt-D on the menus). Definitions are
// numbered from 1; the list always holds at least one and at most MAX_ARCHIVERS.

#include "config/dupe_config.h"

namespace vx::setup {

// With fewer than 10 definitions, definition count + 1 gets all twelve fields empty and the
// count grows by one; with 10 nothing happens.
void add_archiver(DupeConfig& config);

// Definitions n + 1 to the count move up one place, definition 10 gets all fields empty and
// the count falls by one, never below 1: the only definition cannot be removed, and an `n`
// above the count removes nothing but drops the last definition from the count (its slot
// keeps its fields until add_archiver empties it). An `n` below 1 changes nothing.
void delete_archiver(DupeConfig& config, int n);

}  // namespace vx::setup
