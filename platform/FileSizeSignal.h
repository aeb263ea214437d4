// The file size limit as an error of the write, not as the end of the program.
#pragma once

namespace platform {

// Ignores SIGXFSZ for the whole program: a write beyond the file size limit (ulimit -f) then
// fails with EFBIG and is reported like a full disk, and no temporary file is left behind by
// a program killed half-way through a save.
void ignoreFileSizeSignal();

}  // namespace platform
