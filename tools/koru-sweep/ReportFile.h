#pragma once
// The -o file of --select, --summary and --compare, written through the one writer: an existing
// report stays whole until the new one is on disk.
#include <string>
#include <string_view>

// Writes text to path; a failure is told on standard error, naming what was written.
// Returns 0, 2 when the path names no file that can be written (a folder), or 3.
int SaveReport(const std::string& path, std::string_view text, const char* what);
