// The least a sweep can do: drive the engine directly through its interface in four nested loops
// and write the same bytes as koru-sweep. koru-sweep's time is measured against this.
//   sweep-baseline N FILE [printf]
#include "engine/KoruCoil.h"
#include "engine/SimEngine.h"
#include "study/SweepRun.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Exit status 2 means too few arguments, 3 that the file could not be opened or that closing it
// failed.
int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: sweep-baseline N FILE [printf]\n", stderr);
        return 2;
    }
    const int n = std::atoi(argv[1]);
    const bool usePrintf = argc > 3 && std::strcmp(argv[3], "printf") == 0;
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out)
        return 3;
    // Static, since a megabyte is much for a stack. The stream writes through this buffer until it
    // is closed, and setvbuf has to come before the first output.
    static char buffer[1 << 20];
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);

    RegisterSimEngine();
    TKoruCoil wrapper = CoKoruCoil::Create();
    IKoruCoil* coil = wrapper.Get();
    // The koru-sweep run this is compared with: vf 2..5, dbi 25..35, wbi 16..20, te 4..8.
    const double start[4] = {2, 25, 16, 4}, end[4] = {5, 35, 20, 8};
    double step[4];
    // n values take in both ends, so there are n - 1 steps between them: with n = 5, vf runs 2,
    // 2.75, 3.5, 4.25, 5.
    for (int k = 0; k < 4; ++k)
        step[k] = (end[k] - start[k]) / (n - 1);

    std::fputs("ma, Qai, Vfi, DBi, WBi, te, Qt, Qs, DBo, WBo\r\n", out);
    char line[MaxResultsLine];
    for (int a = 0; a < n; ++a) {
        // Each input is set at the level of its own loop, so vf is set n times and te n^4 times.
        // Values come from the index and not from a running sum, so rounding errors do not build
        // up along an axis.
        coil->Set_Vfi(a * step[0] + start[0]);
        for (int b = 0; b < n; ++b) {
            coil->Set_DBi(b * step[1] + start[1]);
            for (int c = 0; c < n; ++c) {
                coil->Set_WBi(c * step[2] + start[2]);
                for (int d = 0; d < n; ++d) {
                    coil->Set_te(d * step[3] + start[3]);
                    double ignored;
                    coil->Calculate(&ignored);
                    std::array<double, 10> v;
                    // The getters follow Calculate so that they read this point's results, and
                    // they fill v in the order of the header's columns.
                    coil->Get_ma(&v[0]);
                    coil->Get_Qai(&v[1]);
                    coil->Get_Vfi(&v[2]);
                    coil->Get_DBi(&v[3]);
                    coil->Get_WBi(&v[4]);
                    coil->Get_te(&v[5]);
                    coil->Get_Qt(&v[6]);
                    coil->Get_Qs(&v[7]);
                    coil->Get_DBo(&v[8]);
                    coil->Get_WBo(&v[9]);
                    // Both branches take the same ten values; only the formatting differs, so
                    // their times can be compared.
                    if (usePrintf)
                        std::fprintf(out, "%0.3f, %0.3f, %0.2f, %0.2f, %0.2f, %0.2f, %0.3f, %0.3f, %0.2f, %0.2f\r\n",
                                     v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
                    else
                        std::fwrite(line, 1, FormatResultsLine(v, line), out);
                }
            }
        }
    }
    // Up to a megabyte may still be in the buffer here, so a full disk may show only when fclose
    // flushes it.
    return std::fclose(out) == 0 ? 0 : 3;
}
