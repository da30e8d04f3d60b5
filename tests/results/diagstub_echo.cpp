// A stand-in diagnosis library that shows what the binding passed it.
#include "orvixdiag.h"

extern "C" __attribute__((visibility("default"))) std::int64_t OrvixDiagnosis(PDiagSrcOrvix src, PDiagResultOrvix res)
{
    res->RecordId = src->RecordId + 1;
    res->OverallCoeff = src->LoadPercent;
    return 7;
}
