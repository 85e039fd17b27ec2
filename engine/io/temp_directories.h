// The per-run temporary directory and the per-game cache directory. Both are private to this
// user (0700, made through the sandbox, which enters them in both allow-lists) and are given
// with a trailing "/". The temporary one is new for every start-up and removed at shutdown;
// the cache one stays.
#pragma once

#include <string>

// Start-up: $TMPDIR (else /tmp) / "<project>.XXXXXX", the project name being the game's (or
// "Kilnary"). A message on the debug console when it cannot be made; the game runs on.
void TempDirectory_Create(const std::string& project_name);
// The directory, or empty when none was made.
const std::string& TempDirectory_Get();
// Shutdown: removes the directory and everything in it.
void TempDirectory_Remove();
// The same with system calls only, safe in a signal handler and at exit: removes the directory
// this process made and has not removed yet (a forked child leaves its parent's alone). The
// process's exit() calls it by itself.
void TempDirectory_RemoveFromSignal();
// Removes the folders under base named "<prefix><pid><separator><rest>" (rest_length characters
// of rest, or any number when 0) that a process of this user made and that no longer runs: a run
// that was killed or crashed never removed its own. This process's own are kept.
void TempDirectory_RemoveStale(const std::string& base, const std::string& prefix, char separator, size_t rest_length = 0);
// Makes SIGINT, SIGTERM and SIGHUP remove the directory before they end the process as they
// would have (a signal the process was started ignoring stays ignored). For a process's entry.
void TempDirectory_RemoveOnEndSignals();
// $XDG_CACHE_HOME (else ~/.cache) / "<project>/", made on first use; empty for an empty (or
// unusable) project name or when it cannot be made.
std::string CacheDirectory_Create(const std::string& project_name);
// Forgets the cache directory (a new game's pass asks again).
void CacheDirectory_Reset();
