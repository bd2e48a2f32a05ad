#pragma once
// The version-information functions that TVerInfoRes calls on a file: the system's own on
// Windows (GetFileVersionInfoSize, GetFileVersionInfo, VerQueryValue), our portable reader
// elsewhere. Same shapes as the portable ones in VerInfoFile.h and VerInfoBlock.h.
#include "support/VerInfoBlock.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

std::uint32_t SystemVersionInfoSize(const std::string& fileName, std::uint32_t& handle);
bool SystemReadVersionInfo(const std::string& fileName, std::uint32_t handle, std::uint32_t size, void* data);
// block is what SystemReadVersionInfo filled.
bool SystemQueryVersionValue(std::span<const std::uint8_t> block, std::string_view path, TVerValue& value);
