// Prints how far RateCoil strays from the integration at 200 segments over the dense grid of the
// validated range: the accuracy table of docs/engine.md. Run: build/bin/engine_accuracy
#include "CoilOracle.h"

#include <cstdio>

int main()
{
    const TAccuracy a = MeasureAccuracy(true);
    std::printf("points compared %ld, frost at the wet surface %ld, refused by the engine %ld\n", a.Compared, a.Frost,
                a.Refused);
    std::printf("| max error | Qt | Qs | DBo | WBo |\n|---|---|---|---|---|\n");
    std::printf("| | %.2f %% | %.2f %% | %.3f K | %.3f K |\n", 100 * a.Qt, 100 * a.Qs, a.DBo, a.WBo);
    std::printf("largest Qt error at %s\nlargest DBo error at %s\n", a.WorstQt.c_str(), a.WorstDBo.c_str());
    return 0;
}
