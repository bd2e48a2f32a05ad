// The floor under a sweep: format N lines of ten numbers as the results file has them (three or
// two decimals, CR LF) with std::to_chars into one buffer, and write it. No engine, no run:
// koru-sweep's whole-process time is measured against this (bench/engine/run-engine-floor.sh).
//   sweep-floor N FILE
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
        return std::fputs("usage: sweep-floor N FILE\n", stderr), 2;
    const long n = std::atol(argv[1]);
    std::string buf(n * 96 + 64, '\0');
    char* p = buf.data();
    for (long i = 0; i < n; ++i)
        for (int j = 0; j < 10; ++j) {
            // Values of the file's sizes: 0.5 to 60, the line's inputs and results.
            const double v = 0.5 + (i % 997) * 0.013 * (j + 1) + j * 2.0;
            p = std::to_chars(p, p + 32, v, std::chars_format::fixed, j < 2 || (j >= 6 && j < 8) ? 3 : 2).ptr;
            const char* sep = j < 9 ? ", " : "\r\n";
            *p++ = sep[0], *p++ = sep[1];
        }
    std::FILE* out = std::fopen(argv[2], "wb");
    const size_t size = p - buf.data();
    return out && std::fwrite(buf.data(), 1, size, out) == size && std::fclose(out) == 0 ? 0 : 3;
}
