#pragma once
// The identity of the running boot of the machine: the kernel's random boot id
// (/proc/sys/kernel/random/boot_id), new at every start of the machine. Two equal ids mean
// that no power cut or restart lies between them, so whatever a process wrote in the one is
// still held by the kernel in the other, synced or not.

#include <string>

namespace vx {

// The boot id as the kernel gives it (text, the line end cut), read through host(). Empty
// when it cannot be opened or read, is empty, or is longer than BOOT_ID_MAX: a caller then
// knows nothing about the boot and must act as after a restart.
std::string host_boot_id();

inline constexpr std::size_t BOOT_ID_MAX = 64;

// Where host_boot_id reads (a host path), for test doubles that stand in for it.
inline constexpr const char* BOOT_ID_PATH = "/proc/sys/kernel/random/boot_id";

}  // namespace vx
