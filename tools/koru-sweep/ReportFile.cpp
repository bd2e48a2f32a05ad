/*
 * Saves a report through SaveFile and turns an EWriteError into a message on standard error and a
 * status.
 */
#include "ReportFile.h"

#include "support/SafeWriter.h"

#include <cstdio>

int SaveReport(const std::string& path, std::string_view text, const char* what)
{
    try {
        SaveFile(path, text);
        return 0;
    } catch (const EWriteError& e) {
        std::fprintf(stderr, "koru-sweep: cannot write the %s to %s: %s\n", what, path.c_str(), e.what());
        return e.Refused() ? 2 : 3;
    }
}
