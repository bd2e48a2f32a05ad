#pragma once
// UTF-8 <-> wide text for the engine's BSTRs. Written by hand because the standard's converters
// are deprecated and the core stays free of Qt. wchar_t is UTF-32 here and UTF-16 on Windows.
#include <string>
#include <string_view>

std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);
// A lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
