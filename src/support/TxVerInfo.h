#pragma once
// The version resource of a file, for the window captions.
#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>
#include <string>
#include <vector>

class ENoVerInfoError : public std::runtime_error {
public:
    ENoVerInfoError() : std::runtime_error("No Version Info Available.") {}
};

class EVerInfoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class eNoFixeVerInfo : public std::runtime_error {
public:
    eNoFixeVerInfo() : std::runtime_error("No fixed file info") {}
};

// Names of the string values, by index; each at most 20 characters.
constexpr int VersionStringCount = 10;
extern const std::array<const char*, VersionStringCount> VersionStringNames;

struct TVerValue;

class TVerInfoRes {
public:
    // Reads through the system's version-information functions where it has them (Windows).
    explicit TVerInfoRes(const std::string& fileName);
    // The same over a file's bytes already in memory, always with our own reader; name only
    // labels it.
    TVerInfoRes(std::span<const std::uint8_t> image, const std::string& name);
    ~TVerInfoRes() = default;
    // FTranslation and FFixedInfo point into FBuffer.
    TVerInfoRes(const TVerInfoRes&) = delete;
    TVerInfoRes& operator=(const TVerInfoRes&) = delete;

    // The text of string value index (0 to 9) in the first translation; empty when absent.
    // Throws std::out_of_range for any other index.
    std::string GetVersionString(int index) const;
    std::string GetProductName() const { return GetVersionString(7); }
    std::string GetFileVersion() const;

    const std::vector<std::string>& FileFlags() const { return FFileFlags; }
    std::uint32_t Translation() const; // low 16 bits language, high 16 bits code page
    std::uint32_t FixedField(int word) const; // a TFixedField of the fixed record
    const std::string& FileName() const { return FFileName; }

private:
    void LoadBlock(std::uint32_t size, bool read);
    void LocateFixedInfo();
    void FillFileFlags();
    bool Query(std::string_view path, TVerValue& value) const;

    std::uint32_t FHandle = 0;
    std::int32_t FSize = 0;
    std::vector<std::uint8_t> FBuffer;
    const std::uint8_t* FTranslation = nullptr;
    const std::uint8_t* FFixedInfo = nullptr;
    std::vector<std::string> FFileFlags;
    std::string FFileName;
    bool FSystem = false; // the block came from the system's functions, and is queried by them
};

// "%d.%d.%d.%d" of the four unsigned 16-bit halves of the two version words.
std::string VersionText(std::uint32_t ms, std::uint32_t ls);

// Product name, a blank, and the fixed file version: "KoruControl 1.2.2.0".
std::string VersionCaption(const std::string& fileName);
