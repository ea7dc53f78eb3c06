// Writing results to files whole or not at all.
#pragma once

#include "tarvex/Error.h"
#include "tarvex/Export.h"

#include <atomic>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace tarvex {

/// Writes data to the file at path whole or not at all (a file beside it,
/// then a rename, keeping the permissions of a file it replaces), or to
/// standard output when path is empty or "-". Refuses to write over any of
/// inputs, however they are named. Fails, with the path and the reason, when
/// the file cannot be written. When stop is given and becomes non-zero (a
/// signal handler may set it) before the file is complete, the file beside
/// it is removed, the file at path is left as it was, and the result is a
/// failure that says so.
TARVEX_PUBLIC Expected<void> writeOutput(const std::string& path, const std::string& data,
                                         const std::vector<std::string>& inputs = {},
                                         const std::atomic<int>* stop = nullptr);

/// writeOutput of an output too large to hold whole: produce writes it to the
/// stream it is given (writeJson and writeSvg have forms that do), and the
/// bytes go to the file as they come, with the rules above. The file at path
/// changes only once produce has returned and every byte is written; when
/// produce throws, it stays as it was and the exception passes on. An output
/// that comes out byte for byte as the file already there leaves that file
/// untouched. stop as above: once it is set, nothing more is written and
/// the file stays as it was.
TARVEX_PUBLIC Expected<void> writeOutput(const std::string& path,
                                         const std::function<void(std::ostream&)>& produce,
                                         const std::vector<std::string>& inputs = {},
                                         const std::atomic<int>* stop = nullptr);

} // namespace tarvex
