/*
 * Runs one sweep: steps the coil through the combinations of the chosen inputs, calculates each
 * point and writes it as a line to a sink, while an observer shows the progress. Run turns the
 * variable table into a chain of levels, DoLoop walks it recursively and CompletePoint handles the
 * innermost step. FCoil, FSink and FLevels carry the run's context, so Run must fill them before
 * it calls DoLoop. Failures and stops travel up as exceptions and end as a TSweepOutcome.
 */
#include "sweep/SweepRun.h"

#include <charconv>

namespace {

// Thrown by CompletePoint to leave all nested DoLoop calls at once, and caught in Run, where it
// counts as a stop and not as an error.
struct TStopped {};

// Restores the running flag however the run ends.
struct TRunningGuard {
    bool& Flag;
    explicit TRunningGuard(bool& flag) : Flag(flag) { Flag = true; }
    ~TRunningGuard() { Flag = false; }
};

} // namespace

std::size_t FormatResultsLine(const std::array<double, ResultsColumnCount>& values, char* out)
{
    // std::to_chars gives the same correctly rounded digits as "%0.Nf" at a fraction of the cost,
    // and never looks at the locale.
    char* p = out;
    char* const end = out + MaxResultsLine;
    for (std::size_t i = 0; i < ResultsColumns.size(); ++i) {
        if (i > 0) {
            *p++ = ',';
            *p++ = ' ';
        }
        p = std::to_chars(p, end, values[i], std::chars_format::fixed, ResultsColumns[i].Decimals).ptr;
    }
    *p++ = '\r';
    *p++ = '\n';
    // No terminating zero is written, so the caller needs this length.
    return static_cast<std::size_t>(p - out);
}

void TSweepRun::SetInput(TEngineInput input, double value) const
{
    switch (input) {
    case eiVfi: FCoil->Set_Vfi(value); break;
    case eiDBi: FCoil->Set_DBi(value); break;
    case eiWBi: FCoil->Set_WBi(value); break;
    case eiTe: FCoil->Set_te(value); break;
    case eiNone: break;
    }
}

TSweepOutcome TSweepRun::Run(const TKoruCoil& coil, const TLoopVariables& vars,
                             const std::array<bool, LoopVariableCount>& checked, TResultsSink& sink)
{
    // An event handler run by ProcessMessages can lead back here. Returning before the guard is
    // made leaves the flag and state of the sweep in progress untouched.
    if (FRunning)
        return TSweepOutcome::soBusy;
    TRunningGuard running(FRunning);
    FStopRequested = false;
    FFailureText.clear();
    FPointsDone = 0;

    FCalcError = false;
    if (!coil) {
        FObserver.ShowMessage("Not Connected...");
        return TSweepOutcome::soNotConnected;
    }
    FCoil = &coil;
    FSink = &sink;
    bool stopped = false;
    try {
        FPointCount = 0;
        for (int k = 0; k < LoopVariableCount; ++k)
            FStep[k] = LoopStep(vars[k]);
        FObserver.SetModelText(coil.Get_CoilModel().Utf8());
        sink.Open();
        try {
            // When no outermost variable is found, the sink is opened and closed without a line,
            // and the run ends ready with 0 points.
            const int outer = IndexOfOrder(vars, 0);
            if (outer >= 0) {
                const double savedVfi = coil.Get_Vfi();
                const double savedDBi = coil.Get_DBi();
                const double savedWBi = coil.Get_WBi();
                const double savedTe = coil.Get_te();

                // Three checked variables with 3, 5 and 2 values give 30 points. The loops follow
                // Order and not the check marks, so both must name the same variables for this
                // total to hold.
                FPointCount = 1;
                for (int k = 0; k < LoopVariableCount; ++k)
                    if (checked[k])
                        FPointCount *= vars[k].Count;
                FObserver.SetProgressStep(1);
                FObserver.SetProgressPosition(0);
                FObserver.SetProgressMin(0);
                FObserver.SetProgressMax(FPointCount);
                FObserver.SetStatusText("Busy...");
                sink.Write(ResultsHeader);

                // The nesting chain, worked out once from the table as it stood at the start.
                int count = 0;
                int previous = -1;
                // The limit on count keeps the chain within FLevels even if the orders lead back
                // to an earlier variable.
                for (int index = outer; index >= 0 && count < LoopVariableCount; index = IndexOfOrder(vars, vars[index].Order)) {
                    const TLoopVariable& v = vars[index];
                    FLevels[count] = {index, EngineInputOf(v.Name), v.Start, FStep[index], v.Count, -1};
                    // Each level starts with Next at -1 and is linked when its successor is found:
                    // three levels end with 1, 2 and -1.
                    if (previous >= 0)
                        FLevels[previous].Next = count;
                    previous = count++;
                }
                FNextBreathe = std::chrono::steady_clock::now() + FBreatheInterval;
                try {
                    DoLoop(0);
                } catch (const TStopped&) {
                    stopped = true;
                }

                coil.Set_Vfi(savedVfi);
                coil.Set_DBi(savedDBi);
                coil.Set_WBi(savedWBi);
                coil.Set_te(savedTe);
                // Calculates once more so that the coil's results belong to the restored inputs.
                coil.Calculate();
                FObserver.SetProgressPosition(0);
            }
        } catch (...) {
            // Open lies outside this try, so a sink that failed to open is not abandoned here.
            sink.Abandon();
            throw;
        }
        sink.Close();
    } catch (const std::exception& e) {
        FFailureText = e.what();
        FObserver.ShowMessage("Data file or connection error...");
        FObserver.SetStatusText("Error...");
        return TSweepOutcome::soError;
    } catch (...) {
        FFailureText = "Unknown failure";
        FObserver.ShowMessage("Data file or connection error...");
        FObserver.SetStatusText("Error...");
        return TSweepOutcome::soError;
    }

    if (stopped) {
        // A stop must not hide that some of the lines written are the engine's failed calculations.
        std::string status = "Stopped... (" + std::to_string(FPointsDone) + " of " + std::to_string(FPointCount) +
                             " Points written)";
        if (FCalcError)
            status += ", Calculation error...";
        FObserver.SetStatusText(status);
        return TSweepOutcome::soStopped;
    }
    if (FCalcError) {
        FObserver.SetStatusText("Calculation error...");
        return TSweepOutcome::soCalcError;
    }
    FObserver.SetStatusText("Ready... (" + std::to_string(FPointCount) + " Points)");
    return TSweepOutcome::soReady;
}

void TSweepRun::DoLoop(int level)
{
    const TLevel& v = FLevels[static_cast<std::size_t>(level)];
    const TKoruCoil& coil = *FCoil;
    for (std::int32_t i = 0; i < v.Count; ++i) {
        // Worked out from i rather than by adding Step each time, so rounding errors do not build
        // up: Start 2 and Step 0.5 give 3.5 at i = 3.
        SetInput(v.Input, static_cast<double>(i) * v.Step + v.Start);
        coil.Set_CoilModel(coil.Get_CoilModel());
        coil.Set_Vfi(coil.Get_Vfi());
        if (v.Next >= 0)
            DoLoop(v.Next);
        else
            CompletePoint();
    }
}

void TSweepRun::CompletePoint()
{
    const TKoruCoil& coil = *FCoil;
    coil.Calculate();
    // A failed calculation is remembered, but its line is still written and the sweep goes on.
    if (coil.Get_CalcError() != 0)
        FCalcError = true;
    // The order must be that of ResultsColumns, because FormatResultsLine takes the decimals by
    // position.
    const std::array<double, ResultsColumnCount> values = {coil.Get_ma(),  coil.Get_Qai(), coil.Get_Vfi(), coil.Get_DBi(),
                                           coil.Get_WBi(), coil.Get_te(),  coil.Get_Qt(),  coil.Get_Qs(),
                                           coil.Get_DBo(), coil.Get_WBo()};
    char line[MaxResultsLine];
    FSink->Write(std::string_view(line, FormatResultsLine(values, line)));
    ++FPointsDone;
    FObserver.StepProgress();

    const auto now = std::chrono::steady_clock::now();
    if (now >= FNextBreathe) {
        FNextBreathe = now + FBreatheInterval;
        FObserver.ProcessMessages();
    }
    // Tested last, so that the point's line is written and counted before the stop.
    if (FStopRequested)
        throw TStopped{};
}
