#pragma once

#include "modaldriver.h"
#include "seam.h"

#include <QMessageBox>

#include <functional>

// Fills seams for one test and puts back, on leaving, what every seam held before.
class TSeamScope
{
public:
    TSeamScope() = default;
    TSeamScope(const TSeamScope&) = delete;
    TSeamScope& operator=(const TSeamScope&) = delete;
    ~TSeamScope() { Saved.Restore(); }

    template <class TInterface> TSeamScope& Fill(TSeam<TInterface>& seam, TInterface* impl)
    {
        seam.Fill(impl);
        return *this;
    }
    // Empties every seam, as before the program's installation.
    TSeamScope& EmptyAll()
    {
        TSeamSnapshot::Empty();
        return *this;
    }

private:
    TSeamSnapshot Saved;
};

// Runs call, which reaches an empty seam, answering the notice that tells the operator so; true
// when exactly that notice came. result gets what call returned.
template <class TResult> bool TellsNotAvailable(const std::function<TResult()>& call, TResult* result = nullptr)
{
    QString told;
    WhenModalOf<QMessageBox>(
        [&told](QMessageBox* box) {
            told = box->text();
            box->accept();
        },
        30000);
    const TResult value = call();
    if (result)
        *result = value;
    return told == FunctionNotAvailableText;
}
