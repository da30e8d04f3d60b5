// Records exchanged between the program and liborvixdiaglib. Both sides compile this header, and
// the library may be replaced on its own, so the layout is pinned byte for byte below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

// The values index the first dimension of the per-mode arrays. Swapping them would exchange
// no-load and load data without moving an offset that the assertions check.
enum TOrvixMeasMode : int { modeIdle = 0, modeLoad = 1 };

// The values are row numbers of PointCoeff. Row 1 starts at byte 40 + 160 x 1 = 200 of the result
// record, which an assertion below pins.
enum TDiagCoeff : int { DiagCoefSteel = 0, DiagCoefCoil = 1, DiagCoefElem = 2, DiagCoefFull = 3 };

constexpr int OrvixMeasModes = 2;
// Width of the per-point arrays and the highest PointCount that Accepts lets through. Another
// value changes the array sizes and fails the assertions.
constexpr int OrvixMaxPoints = 20;
// Index 1 is the order 0.5 and index 16 the order 8. HarmIndex answers 0 for orders that round
// outside this range.
constexpr int OrvixHarmCount = 16;
constexpr int OrvixDiagCoeffs = 4;
// A PointCount of 0 in the input stands for this many points.
constexpr std::uint64_t OrvixDefaultPointCount = 12;

// [mode][point - 1]
using TOrvixDoubleArr = double[OrvixMeasModes][OrvixMaxPoints];
// [harmonic index - 1]; index k is the order k / 2 of the vibration fundamental.
using TOrvixHarmArray = double[OrvixHarmCount];
// [mode][point - 1][harmonic index - 1]
using TOrvixValueArr = double[OrvixMeasModes][OrvixMaxPoints][OrvixHarmCount];
using POrvixDoubleArr = TOrvixDoubleArr*;
using POrvixValueArr = TOrvixValueArr*;

// Accepts wants five finite values here, and for the full diagnosis also a nonzero VibrationNorm,
// IdleScale and LoadScale.
struct TTransData {
    double VibrationNorm;
    double WarningLevel;
    double AlarmLevel;
    double IdleScale;
    double LoadScale;
};

struct TDiagSrcOrvix {
    std::uint64_t RecordId;
    TTransData Trans;
    double RatedFrequency;
    // Must not be negative for the full diagnosis. A load above 100 counts as 100 when LoadFactor
    // is formed.
    double LoadPercent;
    // Counts above 20 are refused, because they would index past the arrays.
    std::uint64_t PointCount;
    // Bit p - 1 belongs to point p. A point with data whose bit is clear takes the steel
    // coefficient 1 instead of its paired value.
    std::uint64_t SteelPairMask;
    // Same numbering for the coil values of adjacent points. The third-order correction still
    // lowers a coefficient that was set to 1 here.
    std::uint64_t CoilPairMask;
    // A nonzero value selects the load-only diagnosis, which judges the coil alone.
    std::uint64_t LoadOnly;
    // HasData takes a point with 0 in both modes as having no data.
    TOrvixDoubleArr PointRms;
    TOrvixDoubleArr PointLevel;
    TOrvixHarmArray HarmOrders;
    TOrvixValueArr Harmonics;
    // Pads the record to its fixed size: 5984 + 128 x 8 = 7008 bytes.
    std::uint64_t Reserved[128];
};

// RunDiagnosis clears the whole record before filling it, so after the full diagnosis the points
// beyond the count hold 0. An input that Accepts refuses leaves the record as the caller passed
// it.
struct TDiagResultOrvix {
    std::uint64_t RecordId;
    double OverallCoeff;
    double SteelCoeff;
    double CoilCoeff;
    double ElemCoeff;
    // [TDiagCoeff][point - 1]
    double PointCoeff[OrvixDiagCoeffs][OrvixMaxPoints];
    std::uint64_t Reserved[32];
};

using PDiagSrcOrvix = TDiagSrcOrvix*;
using PDiagResultOrvix = TDiagResultOrvix*;

// The library's only export, looked up by name at run time.
using TOrvixDiagnosisFunc = std::int64_t (*)(PDiagSrcOrvix src, PDiagResultOrvix res);
// Must match the extern "C" name of the export. A different spelling still compiles, and the
// lookup fails at run time.
constexpr char OrvixDiagnosisSymbol[] = "OrvixDiagnosis";
constexpr char OrvixDiagLibraryFile[] = "liborvixdiaglib.so";

// The identifier word the program writes into every input record; the library only copies it.
constexpr std::uint64_t OrvixDiagRecordId = 0x4149445849565230ULL;

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "The diagnosis records are little-endian"
#endif
static_assert(std::numeric_limits<double>::is_iec559 && sizeof(double) == 8, "IEEE doubles");
// offsetof relies on a standard layout, and clearing the result with memset relies on a trivially
// copyable type.
static_assert(
    std::is_standard_layout<TDiagSrcOrvix>::value && std::is_trivially_copyable<TDiagSrcOrvix>::value, "plain record");
static_assert(std::is_standard_layout<TDiagResultOrvix>::value && std::is_trivially_copyable<TDiagResultOrvix>::value,
    "plain record");

// 2 modes x 20 points x 8 bytes.
static_assert(sizeof(TOrvixDoubleArr) == 320, "TOrvixDoubleArr size");
static_assert(sizeof(TOrvixHarmArray) == 128, "TOrvixHarmArray size");
static_assert(sizeof(TOrvixValueArr) == 5120, "TOrvixValueArr size");

static_assert(sizeof(TTransData) == 40, "TTransData size");
static_assert(offsetof(TTransData, VibrationNorm) == 0, "TTransData layout");
static_assert(offsetof(TTransData, WarningLevel) == 8, "TTransData layout");
static_assert(offsetof(TTransData, AlarmLevel) == 16, "TTransData layout");
static_assert(offsetof(TTransData, IdleScale) == 24, "TTransData layout");
static_assert(offsetof(TTransData, LoadScale) == 32, "TTransData layout");

static_assert(sizeof(TDiagSrcOrvix) == 7008, "TDiagSrcOrvix size");
static_assert(offsetof(TDiagSrcOrvix, RecordId) == 0, "TDiagSrcOrvix layout");
static_assert(offsetof(TDiagSrcOrvix, Trans) == 8, "TDiagSrcOrvix layout");
static_assert(offsetof(TDiagSrcOrvix, RatedFrequency) == 48, "TDiagSrcOrvix layout");
static_assert(offsetof(TDiagSrcOrvix, LoadPercent) == 56, "TDiagSrcOrvix layout");
static_assert(offsetof(TDiagSrcOrvix, PointCount) == 64, "TDiagSrcOrvix layout");
static_assert(offsetof(TDiagSrcOrvix, SteelPairMask) == 72, "TDiagSrcOrvix layout");
static_assert(offsetof(TDiagSrcOrvix, CoilPairMask) == 80, "TDiagSrcOrvix layout");
static_assert(offsetof(TDiagSrcOrvix, LoadOnly) == 88, "TDiagSrcOrvix layout");
static_assert(offsetof(TDiagSrcOrvix, PointRms) == 96, "TDiagSrcOrvix layout");
static_assert(offsetof(TDiagSrcOrvix, PointLevel) == 416, "TDiagSrcOrvix layout");
static_assert(offsetof(TDiagSrcOrvix, HarmOrders) == 736, "TDiagSrcOrvix layout");
static_assert(offsetof(TDiagSrcOrvix, Harmonics) == 864, "TDiagSrcOrvix layout");
static_assert(offsetof(TDiagSrcOrvix, Reserved) == 5984, "TDiagSrcOrvix layout");
// For example, load mode, point 2, index 3 lies 2560 + 128 + 16 = 2704 bytes into Harmonics.
static_assert(sizeof(TDiagSrcOrvix::Harmonics[0]) == 2560 && sizeof(TDiagSrcOrvix::Harmonics[0][0]) == 128,
    "TOrvixValueArr element (m, p, k) at 2560 m + 128 (p - 1) + 8 (k - 1)");

static_assert(sizeof(TDiagResultOrvix) == 936, "TDiagResultOrvix size");
static_assert(offsetof(TDiagResultOrvix, RecordId) == 0, "TDiagResultOrvix layout");
static_assert(offsetof(TDiagResultOrvix, OverallCoeff) == 8, "TDiagResultOrvix layout");
static_assert(offsetof(TDiagResultOrvix, SteelCoeff) == 16, "TDiagResultOrvix layout");
static_assert(offsetof(TDiagResultOrvix, CoilCoeff) == 24, "TDiagResultOrvix layout");
static_assert(offsetof(TDiagResultOrvix, ElemCoeff) == 32, "TDiagResultOrvix layout");
static_assert(offsetof(TDiagResultOrvix, PointCoeff) == 40, "TDiagResultOrvix layout");
static_assert(offsetof(TDiagResultOrvix, PointCoeff) + sizeof(double[OrvixMaxPoints]) * DiagCoefCoil == 200,
    "coil coefficients at 200");
static_assert(offsetof(TDiagResultOrvix, PointCoeff) + sizeof(double[OrvixMaxPoints]) * DiagCoefElem == 360,
    "element coefficients at 360");
static_assert(offsetof(TDiagResultOrvix, PointCoeff) + sizeof(double[OrvixMaxPoints]) * DiagCoefFull == 520,
    "combined coefficients at 520");
// The fourth coefficient row starts at 520 and takes 160 bytes, so the reserve follows it without
// a gap.
static_assert(offsetof(TDiagResultOrvix, Reserved) == 680, "TDiagResultOrvix layout");
