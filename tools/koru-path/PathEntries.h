#pragma once
// The user's PATH with the program's folder added or taken out, every other byte as it was: the
// installer's only change to a value that belongs to the user.
#include <optional>
#include <string>
#include <string_view>

// Whether two PATH entries name the same folder: letters compared without case (ASCII only, as
// an installed folder's name is typed back by hand at most in those) and one trailing backslash
// ignored.
bool SameEntry(std::wstring_view a, std::wstring_view b);

// PATH with entry appended, ";" before it unless PATH is empty; nothing when PATH already has it.
// The separator is always added, so that WithoutEntry gives back a trailing ";" too.
std::optional<std::wstring> WithEntry(std::wstring_view path, std::wstring_view entry);

// PATH without any entry equal to entry, each taken with the ";" that WithEntry put before it
// (the one after it when it comes first); nothing when PATH does not have it.
std::optional<std::wstring> WithoutEntry(std::wstring_view path, std::wstring_view entry);
