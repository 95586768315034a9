#pragma once
// A disk that fills up, for tests that may not mount a small file system: while a limit is set,
// the file layer's writers (WholeFile, WriteFileAtomic, what a Qt writer filled for
// CommitWritten, ExclusiveFile, WriteUpdated for what OpenForUpdate opened) take at most that
// many more bytes and then fail as a full disk does (ENOSPC), keeping what fit.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform {

void SetWriteLimitForTests(std::optional<uint64_t> bytes);
// Of `wanted` bytes, how many may still be written (all of them without a limit); those granted
// are counted as written.
size_t GrantWrite(size_t wanted);
// Cuts the file held open as `fd` to what the limit lets it hold, as a disk that filled up
// while another writer wrote it; true when it was cut.
bool CutToWriteLimit(int fd);

}  // namespace platform
