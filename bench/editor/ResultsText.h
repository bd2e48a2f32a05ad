#pragma once
// A results file as a sweep writes it: the header, then ten fixed-point numbers per line with
// CR LF. The first number is the line number, so the last line holds a text found nowhere else.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

inline void WriteResultsFile(const std::string& path, int lines)
{
    std::vector<char> buffer(1 << 20);
    std::ofstream out;
    out.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    out.open(path, std::ios::binary);
    out << "ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo\r\n";
    char line[160];
    for (int i = 1; i <= lines; ++i) {
        const double f = (i % 977) / 977.0;
        const int n = std::snprintf(line, sizeof line,
                                    "%d.000, %.4f, %.3f, %.2f, %.2f, %.2f, %.1f, %.1f, %.2f, %.2f\r\n", i,
                                    1.2 + f, 2.0 + f, 26.0 + f, 19.5 + f, 7.0 - f, 35210.4 * (1 + f),
                                    25170.9 * (1 + f), 12.41 + f, 11.87 + f);
        out.write(line, n);
    }
}
