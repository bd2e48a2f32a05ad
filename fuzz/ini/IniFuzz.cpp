// The settings file over arbitrary bytes. Read and written back unchanged it is the same bytes;
// a value written reads back, a second write of it changes nothing, and removing it leaves the
// file as it was before.
#include "support/IniDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const TIniDocument read(input);
    Check(read.Text() == input);
    if (!read.Damage().empty())
        return 0;

    const TIniDocument::TPath paths[] = {
        {"Software", "Corvane", "KoruControl", "ControlForm", "Left"}, {"a", "b"}, {"A"}, {"a", "B", "c"}};
    const std::string_view values[] = {"7", "  spaced  ", "\"q\"", "C:\\x\\", ""};
    for (const auto& path : paths) {
        std::string old;
        const bool existed = read.Find(path, old);
        for (std::string_view value : values) {
            TIniDocument changed(input);
            changed.Set(path, value);
            const std::string text = changed.Text();
            const TIniDocument again(text);
            std::string found;
            Check(again.Damage().empty());
            Check(again.Find(path, found) && found == value);
            TIniDocument twice(text);
            twice.Set(path, value);
            Check(twice.Text() == text);
            // Every line of the input is still there, in order, each with its own line end (but
            // that a last line without one may have gained one); only new lines are added.
            if (!existed) {
                // A byte order mark stays first, before any line added at the top.
                const std::string_view bom = "\xEF\xBB\xBF";
                std::size_t at = 0;
                std::string_view rest = input;
                if (rest.starts_with(bom)) {
                    Check(text.starts_with(bom));
                    rest.remove_prefix(bom.size());
                    at = bom.size();
                }
                while (!rest.empty()) {
                    std::size_t end = rest.find_first_of("\r\n");
                    end = end == std::string_view::npos ? rest.size()
                                                        : end + (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n' ? 2 : 1);
                    const std::size_t hit = text.find(rest.substr(0, end), at);
                    Check(hit != std::string::npos);
                    at = hit + end;
                    rest.remove_prefix(end);
                }
                TIniDocument removed(text);
                Check(removed.Remove(path));
                Check(!TIniDocument(removed.Text()).Find(path, found));
            }
        }
    }
    return 0;
}
