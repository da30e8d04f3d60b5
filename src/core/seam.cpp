/*
 * Enters each seam in one list as it is constructed, so that a snapshot can record, restore or
 * empty them all.
 */
#include "seam.h"

#include "messagebox.h"

#include <QDebug>

const QString FunctionNotAvailableText = QStringLiteral("Функция пока недоступна");

namespace {
std::vector<TSeamBase*>& SeamList()
{
    // Built on first use: seams defined in other files may be constructed before this file's own
    // globals.
    static std::vector<TSeamBase*> list;
    return list;
}
} // namespace

TSeamBase::TSeamBase(const char* name)
    : SeamName(name)
{
    SeamList().push_back(this);
}

const std::vector<TSeamBase*>& TSeamBase::All()
{
    return SeamList();
}

void TSeamBase::LogMissing() const
{
    qWarning() << "seam not filled:" << SeamName;
}

void TSeamBase::ReportMissing() const
{
    LogMissing();
    ShowMessage(QMessageBox::Information, QStringLiteral("Внимание!"), FunctionNotAvailableText, QStringLiteral("OK"));
}

TSeamSnapshot::TSeamSnapshot()
{
    for (TSeamBase* seam : TSeamBase::All())
        Held.emplace_back(seam, seam->Impl);
}

void TSeamSnapshot::Restore() const
{
    // A seam constructed after the snapshot is not in Held and keeps what it has.
    for (const auto& [seam, impl] : Held)
        seam->Impl = impl;
}

void TSeamSnapshot::Empty()
{
    for (TSeamBase* seam : TSeamBase::All())
        seam->Impl = nullptr;
}
