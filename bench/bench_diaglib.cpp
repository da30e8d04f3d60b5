// Time of one full 12-point diagnosis: the export alone, and the program's load-call-unload.
#include "diagbinding.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace {

// Builds a repeatable input from formulas, with no random numbers, so that runs of the benchmark
// can be compared.
TDiagSrcOrvix MeasuredInput()
{
    TDiagSrcOrvix src;
    // Clears the fields not set below as well, LoadOnly among them, which main switches on later.
    std::memset(&src, 0, sizeof(src));
    src.RecordId = OrvixDiagRecordId;
    src.Trans.VibrationNorm = 7.1;
    src.Trans.IdleScale = 0.90745;
    src.Trans.LoadScale = 0.93245;
    src.LoadPercent = 80.0;
    src.PointCount = 12;
    // Twelve set bits, as many as PointCount.
    src.SteelPairMask = src.CoilPairMask = 0xFFF;
    for (int m = 0; m < OrvixMeasModes; ++m) {
        for (int p = 1; p <= 12; ++p) {
            // Every fifth point is raised by 6: in mode 0, point 4 gets 5.8 and point 5 gets 12.5.
            const double level = 3.0 + 0.7 * p + 2.0 * m + (p % 5 == 0 ? 6.0 : 0.0);
            // The remainder runs from 0 to 8, so the decay rate stays between 0.6 and 1.0.
            const double alpha = 0.6 + 0.05 * ((p * 7 + m * 3) % 9);
            src.PointLevel[m][p - 1] = level;
            src.PointRms[m][p - 1] = level / std::sqrt(2.0);
            for (int k = 1; k <= OrvixHarmCount; ++k) {
                const double shape = 1.0 + 0.15 * std::sin(p * 1.3 + k * 0.7 + m);
                // Harmonics decay exponentially with k, and odd ones are cut to a tenth, so the
                // even ones dominate.
                src.Harmonics[m][p - 1][k - 1]
                    = std::sqrt(2.0) * level * std::exp(-alpha * 0.5 * k) * shape * ((k % 2 != 0) ? 0.1 : 1.0);
            }
        }
    }
    return src;
}

// Returns the mean over the whole loop, so calls must not be zero.
template <typename F> double MicrosPerCall(int calls, F&& call)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        call();
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / calls;
}

} // namespace

int main()
{
    void* handle = dlopen(ORVIXDIAG_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", ORVIXDIAG_LIBRARY, dlerror());
        return 1;
    }
    auto diagnose = reinterpret_cast<TOrvixDiagnosisFunc>(dlsym(handle, OrvixDiagnosisSymbol));
    if (diagnose == nullptr) {
        std::fprintf(stderr, "no %s in %s\n", OrvixDiagnosisSymbol, ORVIXDIAG_LIBRARY);
        return 1;
    }

    TDiagSrcOrvix src = MeasuredInput();
    TDiagResultOrvix res;
    // Anding keeps only the lowest bit: one even result, such as 0, leaves this at 0 for good.
    std::int64_t ok = 1;
    const int calls = 2000;
    MicrosPerCall(100, [&] { ok &= diagnose(&src, &res); }); // warm-up
    const double alone = MicrosPerCall(calls, [&] { ok &= diagnose(&src, &res); });
    std::printf("OrvixDiagnosis, 12 points:                  %8.2f us per call (%d calls)\n", alone, calls);

    src.LoadOnly = 1;
    const double loadOnly = MicrosPerCall(calls, [&] { ok &= diagnose(&src, &res); });
    std::printf("OrvixDiagnosis, 12 points, load only:       %8.2f us per call (%d calls)\n", loadOnly, calls);
    // Back to the full diagnosis, so the last figure uses the same input as the first.
    src.LoadOnly = 0;
    // Released before the next measurement; a handle still held would keep the library loaded, and
    // CallDiagnosisLibrary would not be timed loading it afresh.
    dlclose(handle);

    const QString path = QStringLiteral(ORVIXDIAG_LIBRARY);
    const int loads = 200;
    const double bound = MicrosPerCall(loads, [&] { ok &= CallDiagnosisLibrary(path, &src, &res); });
    std::printf("CallDiagnosisLibrary (load, call, unload):  %8.2f us per call (%d calls)\n", bound, loads);
    std::printf("overall coefficient %.6f, all calls %s\n", res.OverallCoeff, ok == 1 ? "succeeded" : "FAILED");
    return ok == 1 ? 0 : 1;
}
