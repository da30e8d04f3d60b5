// What the report tests share: a report window in its frame and the tools that read saved reports.
#pragma once

#include "reportwin.h"
#include "templatewin.h"

#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QtTest>

// A report window in its frame, as the reports create it.
struct TShownReport {
    TShownReport()
    {
        Window = new TReportWin(Frame.ui.widgetBase);
        Frame.SetContent(Window);
    }
    // A picture the report was given, as ARGB; null when there is none of that name.
    QImage Image(const QString& name) const
    {
        return Window->textBrowser->document()
            ->resource(QTextDocument::ImageResource, QUrl(name))
            .value<QPixmap>()
            .toImage()
            .convertToFormat(QImage::Format_ARGB32);
    }
    TTemplateWin Frame{nullptr};
    TReportWin* Window = nullptr;
};

// Runs a tool and gives its standard output; ok tells whether it ran and succeeded.
inline QString Run(const QString& program, const QStringList& arguments, bool* ok)
{
    QProcess process;
    process.start(program, arguments);
    *ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Fails the test when a tool the test reads its files with is not installed.
inline void RequireTool(const QString& tool)
{
    if (QStandardPaths::findExecutable(tool).isEmpty())
        QFAIL(qPrintable(tool + " is missing: run scripts/install-deps"));
}
