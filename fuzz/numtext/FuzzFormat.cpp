// Any format string against arguments of any kind and value: only EFormatError may come out,
// and the significant-digits helpers never fail.
#include "numedit/Format.h"
#include "numedit/NumText.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Reads arguments from the bytes after the format string: a kind byte, then the value.
class TArgReader {
public:
    TArgReader(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}

    bool Next(std::vector<TFormatArg>& args)
    {
        if (FPos >= FSize)
            return false;
        switch (FData[FPos++] % 3) {
        case 0: {
            long long v = 0;
            Take(&v, sizeof v);
            args.emplace_back(v);
            break;
        }
        case 1: {
            double v = 0;
            Take(&v, sizeof v);
            args.emplace_back(v);
            break;
        }
        default: {
            const std::size_t n = FPos < FSize ? FData[FPos++] : 0;
            const std::size_t take = std::min(n, FSize - FPos);
            args.emplace_back(std::string(reinterpret_cast<const char*>(FData + FPos), take));
            FPos += take;
        }
        }
        return true;
    }

    double NextDouble()
    {
        double v = 0;
        Take(&v, sizeof v);
        return v;
    }

private:
    void Take(void* out, std::size_t n)
    {
        const std::size_t take = std::min(n, FSize - FPos);
        std::memcpy(out, FData + FPos, take);
        FPos += take;
    }

    const std::uint8_t* FData;
    std::size_t FSize;
    std::size_t FPos = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto* chars = reinterpret_cast<const char*>(data);
    const std::string_view all(chars, size);
    const std::size_t nul = all.find('\0');
    const std::string_view format = all.substr(0, nul);
    const std::size_t rest = nul == std::string_view::npos ? size : nul + 1;

    TArgReader reader(data + rest, size - rest);
    std::vector<TFormatArg> args;
    for (int i = 0; i < 8 && reader.Next(args);)
        ++i;
    const char sep = (size & 1) ? ',' : '.';
    try {
        const std::string out = Format(format, args, sep);
        // Output is bounded by the literal text and what each argument may fill.
        std::size_t textArgs = 0;
        for (const auto& a : args)
            if (const auto* s = std::get_if<std::string>(&a.Value()))
                textArgs += s->size();
        if (out.size() > format.size() + args.size() * 2 * (MaxFormatField + 400) + textArgs)
            __builtin_trap();
    } catch (const EFormatError&) {
    }

    const double value = reader.NextDouble();
    const int sigDigs = static_cast<int>(static_cast<signed char>(size & 0xFF));
    const std::string f = SigDigsFormat(sigDigs, 12, value);
    Format(f, {value}, sep); // a format of our own making must always fit a double
    return 0;
}
