// Files the game writes: replaced whole or not at all.
#pragma once
#include <cstddef>

// Replaces the file at `path` with `size` bytes: they go to `temporaryPath` beside it first, are
// flushed and synced to the disk, and only then is the temporary file renamed over the old one.
// So a crash, a kill or a full disk never leaves a cut or empty file. False when anything failed;
// the old file is then as it was, and no temporary file is left.
bool replaceFile(const char* path, const char* temporaryPath, const void* bytes, std::size_t size);
