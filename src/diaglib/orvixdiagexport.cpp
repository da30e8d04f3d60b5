// The library's only export. Nothing may leave it as an exception: every failure is the result 0.
#include "orvixdiagarray.h"

#include <cstdint>
#include <memory>

extern "C" __attribute__((visibility("default"))) std::int64_t OrvixDiagnosis(
    PDiagSrcOrvix src, PDiagResultOrvix res) noexcept
{
    std::int64_t result = 0;
    try {
        if (src == nullptr || res == nullptr || !TOrvixDiagArray::Accepts(*src))
            return 0;
        auto work = std::make_unique<TOrvixDiagArray>();
        work->LoadSource(src);
        if (work->RunDiagnosis(res))
            result = 1;
    } catch (...) {
        result = 0;
    }
    return result;
}
