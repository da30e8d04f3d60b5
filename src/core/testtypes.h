#pragma once

// The result window that runs or shows a test type.
enum class TResultWinKind { Measurement, Cooling, DRM, User, Vibration };
