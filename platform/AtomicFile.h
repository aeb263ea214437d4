// Replacing a file's content so that a reader finds the old file or the new one, never a part.
#pragma once

#include <string>
#include <string_view>

#include "platform/FileFailure.h"

namespace platform {

// Makes bytes the whole content of the file at path: written to a temporary file in the same
// folder (with the old file's permissions, or a new file's), synced, then renamed over path,
// which replaces whatever name stands there (a link itself, not what it points to). The first
// failure, or none; on a failure the old file stays as it was and no temporary file is left.
FileFailure replaceFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace platform
