#pragma once
// A fresh folder for one test, removed with everything in it when the test ends.
#include <filesystem>
#include <random>
#include <string>

class TTempDir {
public:
    TTempDir()
    {
        std::random_device rd;
        for (;;) {
            FPath = std::filesystem::temp_directory_path() / ("koru-test-" + std::to_string(rd()));
            if (std::filesystem::create_directory(FPath))
                break;
        }
    }
    ~TTempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    std::string operator/(const std::string& name) const { return (FPath / name).string(); }

private:
    std::filesystem::path FPath;
};
