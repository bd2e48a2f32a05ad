/*
 * Converts class identifiers between text and GUID, and turns status codes into messages.
 * ParseGuid checks the shape first, then collects sixteen bytes, and only then fills the GUID.
 * SysErrorMessage asks the platform first, then a fixed table, and at last prints the code itself,
 * so a code without a known text still yields a message. No state is kept between calls.
 */
#include "engine/ComText.h"

#include "engine/ComPlatform.h"

#include <cstdint>
#include <cstdio>

namespace {

// Gives -1 for a character that is no hex digit, so that ParseGuid can refuse a pair with a sign
// test before combining it.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool ParseGuid(std::string_view text, GUID& guid)
{
    // A braced text has 38 characters, and dropping both ends leaves the 36 that the checks below
    // index. With one brace missing the length is 37, which is refused.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, 36);
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return false;
    std::uint8_t bytes[16];
    std::size_t pos = 0;
    // The groups have 8, 4, 4, 4 and 12 digits, all even, so in a well-formed text a dash stands
    // only before a pair and never inside one.
    for (std::uint8_t& b : bytes) {
        if (text[pos] == '-')
            ++pos;
        const int hi = HexDigit(text[pos]);
        const int lo = HexDigit(text[pos + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // The first digit is the high half: "9E" gives 9 * 16 + 14 = 158.
        b = static_cast<std::uint8_t>(hi * 16 + lo);
        pos += 2;
    }
    // The text has the most significant byte first, so "9E3F6A51" becomes 0x9E3F6A51 whatever the
    // byte order of the machine. The widening to 32 bits keeps a first byte of 0x80 or more from
    // being shifted into the sign bit of an int. The GUID is written only from here on, so a
    // refused text leaves the caller's value as it was.
    guid.Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
    guid.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    guid.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = bytes[8 + i];
    return true;
}

std::string GuidToString(const GUID& g)
{
    // 32 digits, four dashes and two braces make 38 characters, plus the terminating null.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                  g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

std::string SysErrorMessage(HRESULT code)
{
    if (std::string text = SystemErrorText(code); !text.empty())
        return text;
    // The system's English texts for the codes an engine and its creation commonly produce, where
    // the system has none (everywhere but Windows, and Windows without the message for a code).
    switch (static_cast<std::uint32_t>(code)) {
    case 0x80004001u: return "Not implemented";                                             // E_NOTIMPL
    case 0x80004002u: return "No such interface supported";                                 // E_NOINTERFACE
    case 0x80004003u: return "Invalid pointer";                                             // E_POINTER
    case 0x80004004u: return "Operation aborted";                                           // E_ABORT
    case 0x80004005u: return "Unspecified error";                                           // E_FAIL
    case 0x8000FFFFu: return "Catastrophic failure";                                        // E_UNEXPECTED
    case 0x80070005u: return "Access is denied";                                            // E_ACCESSDENIED
    case 0x80070006u: return "The handle is invalid";                                       // E_HANDLE
    case 0x8007000Eu: return "Not enough storage is available to complete this operation"; // E_OUTOFMEMORY
    case 0x80070057u: return "The parameter is incorrect";                                  // E_INVALIDARG
    case 0x8007007Eu: return "The specified module could not be found";                     // from LoadLibrary
    case 0x80040110u: return "Class does not support aggregation (or class object is remote)"; // CLASS_E_NOAGGREGATION
    case 0x80040111u: return "ClassFactory cannot supply requested class";                  // CLASS_E_CLASSNOTAVAILABLE
    case 0x80040154u: return "Class not registered";                                        // REGDB_E_CLASSNOTREG
    case 0x800401F0u: return "CoInitialize has not been called";                            // CO_E_NOTINITIALIZED
    case 0x800401F3u: return "Invalid class string";                                        // CO_E_CLASSSTRING
    case 0x800401F9u: return "Error in the DLL";                                            // CO_E_ERRORINDLL
    case 0x80080005u: return "Server execution failed";                                     // CO_E_SERVER_EXEC_FAILURE
    case 0x8004F013u: return "The specified module could not be found";                     // CO_E_DLLNOTFOUND
    case 0x80010106u: return "Cannot change thread mode after it is set";                   // RPC_E_CHANGED_MODE
    case 0x8001010Eu: return "The application called an interface that was marshalled for a different thread"; // RPC_E_WRONG_THREAD
    default: break;
    }
    char text[64];
    std::snprintf(text, sizeof text, "OLE error %08X", static_cast<unsigned>(code));
    return text;
}
