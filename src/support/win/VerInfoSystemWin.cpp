/*
 * Reads version information through the Windows version API. The size query comes first, its
 * result sizes the buffer that the read call fills, and values are then looked up in that block. A
 * value found points into the block rather than to a copy, so the block must outlive it.
 */
#include "support/VerInfoSystem.h"

#include "engine/WideText.h"

#include <windows.h>

#include <cwctype>

std::uint32_t SystemVersionInfoSize(const std::string& fileName, std::uint32_t& handle)
{
    DWORD h = 0;
    const DWORD size = GetFileVersionInfoSizeW(Utf8ToWide(fileName).c_str(), &h);
    handle = h;
    return size;
}

bool SystemReadVersionInfo(const std::string& fileName, std::uint32_t handle, std::uint32_t size, void* data)
{
    return GetFileVersionInfoW(Utf8ToWide(fileName).c_str(), handle, size, data) != FALSE;
}

bool SystemQueryVersionValue(std::span<const std::uint8_t> block, std::string_view path, TVerValue& value)
{
    void* data = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), Utf8ToWide(path).c_str(), &data, &length) || !data)
        return false;
    // The system counts a string value in characters and everything else in bytes.
    constexpr std::string_view Strings = "\\StringFileInfo\\";
    // Case is ignored, and the bare prefix with nothing after it does not count as a string path.
    const bool text = path.size() > Strings.size() &&
                      std::equal(Strings.begin(), Strings.end(), path.begin(),
                                 [](char a, char b) { return std::towlower(a) == std::towlower(b); });
    value.Data = static_cast<const std::uint8_t*>(data);
    // A string of 6 characters gives 12 bytes.
    value.Size = text ? std::size_t{length} * sizeof(wchar_t) : length;
    value.Text = text;
    return true;
}
