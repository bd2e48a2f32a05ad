/*
 * Forwards the size query, the block read and the value query unchanged to the portable reader, as
 * POSIX has no version-information functions of its own.
 */
#include "support/VerInfoSystem.h"

#include "support/VerInfoFile.h"

std::uint32_t SystemVersionInfoSize(const std::string& fileName, std::uint32_t& handle)
{
    return FileVersionInfoSize(fileName, handle);
}

bool SystemReadVersionInfo(const std::string& fileName, std::uint32_t handle, std::uint32_t size, void* data)
{
    return ReadFileVersionInfo(fileName, handle, size, data);
}

bool SystemQueryVersionValue(std::span<const std::uint8_t> block, std::string_view path, TVerValue& value)
{
    return QueryVersionValue(block, path, value);
}
