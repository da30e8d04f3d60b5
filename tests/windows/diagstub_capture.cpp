// A stand-in diagnosis library for the report tests: it writes the input record it is given to
// the file named by QUELLON_DIAG_CAPTURE and answers with the result record read from the file
// named by QUELLON_DIAG_RESULT, or fails (0) when there is no such file.
#include "orvixdiag.h"

#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) std::int64_t OrvixDiagnosis(PDiagSrcOrvix src, PDiagResultOrvix res)
{
    if (const char* capture = std::getenv("QUELLON_DIAG_CAPTURE")) {
        if (std::FILE* file = std::fopen(capture, "wb")) {
            std::fwrite(src, sizeof(*src), 1, file);
            std::fclose(file);
        }
    }
    const char* answer = std::getenv("QUELLON_DIAG_RESULT");
    std::FILE* file = answer ? std::fopen(answer, "rb") : nullptr;
    if (!file)
        return 0;
    const bool read = std::fread(res, sizeof(*res), 1, file) == 1;
    std::fclose(file);
    return read ? 1 : 0;
}
