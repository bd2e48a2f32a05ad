// The version reader over arbitrary bytes: as a whole file (PE or ELF) and as a bare block.
// Anything may fail with the reader's own errors; nothing may read outside the input.
#include "support/TxVerInfo.h"
#include "support/VerInfoBlock.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    try {
        const TVerInfoRes info(input, "fuzz");
        for (int i = 0; i < VersionStringCount; ++i)
            (void)info.GetVersionString(i);
        (void)info.GetFileVersion();
    } catch (const ENoVerInfoError&) {
    } catch (const EVerInfoError&) {
    } catch (const eNoFixeVerInfo&) {
    }

    // The same bytes as a block, so that the node walk is reached without a container around it.
    TVerValue value;
    for (const char* path : {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\040904E4\\ProductName"})
        if (QueryVersionValue(input, path, value))
            (void)VersionValueText(value);
    return 0;
}
