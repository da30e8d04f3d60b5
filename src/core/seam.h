#pragma once

#include <QString>

#include <utility>
#include <vector>

// One place where a later subsystem plugs in what an earlier one needs of it. The earlier
// library declares the interface and the seam; the program fills every seam once at start-up.
// The seam does not own what it holds: implementations live as long as the program.
class TSeamBase
{
public:
    explicit TSeamBase(const char* name);
    TSeamBase(const TSeamBase&) = delete;
    TSeamBase& operator=(const TSeamBase&) = delete;

    const char* Name() const { return SeamName; }
    bool IsFilled() const { return Impl != nullptr; }

    // Every seam of the program, in the order they were defined.
    static const std::vector<TSeamBase*>& All();

    // Logs the empty seam and tells the operator that the function is not there yet.
    void ReportMissing() const;
    // Only logs it, for a seam that runs without the operator (a caption, a text).
    void LogMissing() const;

protected:
    void* Impl = nullptr;

private:
    friend class TSeamSnapshot;
    const char* SeamName;
};

template <class TInterface> class TSeam : public TSeamBase
{
public:
    using TSeamBase::TSeamBase;

    void Fill(TInterface* impl) { Impl = impl; }
    TInterface* Get() const { return static_cast<TInterface*>(Impl); }

    // The implementation, or null after telling the operator that the function is missing.
    TInterface* Require() const
    {
        if (!Impl)
            ReportMissing();
        return Get();
    }
    // The implementation, or null after logging the gap.
    TInterface* RequireQuietly() const
    {
        if (!Impl)
            LogMissing();
        return Get();
    }
};

// What every seam holds at one moment, to put back later (tests fill seams with doubles).
class TSeamSnapshot
{
public:
    TSeamSnapshot();
    void Restore() const;
    // Empties every seam of the program.
    static void Empty();

private:
    std::vector<std::pair<TSeamBase*, void*>> Held;
};

// The operator's text for a function whose subsystem is not built in yet.
extern const QString FunctionNotAvailableText;
