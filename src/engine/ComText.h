#pragma once
// Texts of the COM layer that everything else uses and that use nothing above them: class
// identifiers as text, and the text for a status code.
#include "engine/ComTypes.h"

#include <string>
#include <string_view>

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", braces optional, hex digits of either case.
bool ParseGuid(std::string_view text, GUID& guid);
std::string GuidToString(const GUID& guid);

// The text for a status code: the system's own where it has one, else the usual text of a common
// code ("Access is denied"), else the code in hex ("OLE error 8004D00A").
std::string SysErrorMessage(HRESULT code);
