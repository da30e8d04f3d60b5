/*
 * Computes a transformer's vibration norm and scale divisors, and runs the diagnosis export of a
 * library that stays loaded for a single call. The short overload of CallDiagnosisLibrary adds the
 * path beside the executable; the long one checks the records, loads, looks up, calls and unloads.
 * Each failure returns 0.
 */
#include "diagbinding.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <dlfcn.h>

void CalcDiagLimits(
    double* loadScale, double* idleScale, double* norm, double u1, double u2, double u3, double l1, double l2, double p)
{
    // The highest phase voltage counts: 380 gives 0.85 * (1.1 - 0.114) = 0.8381.
    const double ls = std::min(0.85 * (1.1 - 0.0003 * std::max({u1, u2, u3})), 1.0);
    // The zero test keeps the ratio from dividing by zero. With ls 0.8381, l1 4 and l2 1 the
    // result is 0.8131.
    const double is = (l1 == 0 || l2 == 0) ? 0.8 : std::min(ls - 0.05 * std::sqrt(l2 / l1), 1.0);
    // p = 200 gives 7.1; from 400 on the cap of 8.1 holds.
    const double n = p > 0 ? std::min(6.1 + 2.0 * p / 400.0, 8.1) : 7.1;
    if (loadScale)
        *loadScale = ls;
    if (idleScale)
        *idleScale = is;
    if (norm)
        *norm = n;
}

QString DiagnosisLibraryPath()
{
    // Without an application object there is no program directory to trust.
    if (QCoreApplication::instance() == nullptr)
        return QString();
    const QString dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty())
        return QString();
    return dir + QLatin1Char('/') + QLatin1String(OrvixDiagLibraryFile);
}

qint64 CallDiagnosisLibrary(TDiagSrcOrvix* src, TDiagResultOrvix* res)
{
    return CallDiagnosisLibrary(DiagnosisLibraryPath(), src, res);
}

qint64 CallDiagnosisLibrary(const QString& libraryFile, TDiagSrcOrvix* src, TDiagResultOrvix* res)
{
    if (src == nullptr || res == nullptr || libraryFile.isEmpty())
        return 0;
    // The library divides by these; NaN fails the test as well.
    const TTransData& t = src->Trans;
    if (!(t.LoadScale > 0) || !(t.IdleScale > 0) || !(t.VibrationNorm > 0)) {
        qDebug() << "Diagnosis refused: norm or scale not above 0";
        return 0;
    }

    void* handle = dlopen(QFile::encodeName(libraryFile).constData(), RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) {
        qDebug() << "Couldn't load diagnosis library" << dlerror();
        return 0;
    }
    // Clears an older error, so that the next dlerror() speaks for dlsym alone.
    dlerror();
    void* symbol = dlsym(handle, OrvixDiagnosisSymbol);
    if (const char* error = dlerror()) {
        qDebug() << "Couldn't find" << OrvixDiagnosisSymbol << error;
        dlclose(handle);
        return 0;
    }
    qint64 result = 0;
    if (symbol != nullptr)
        result = reinterpret_cast<TOrvixDiagnosisFunc>(symbol)(src, res);
    dlclose(handle);
    return result;
}
