// Adds the demonstration transformer of the reports to a database directory:
// make_demo_db <database directory>. It is written into a database once: renamed, moved or
// deleted by the operator, it is not written again. Where it was written it is left as it is,
// but for a nameplate an earlier version wrote wrongly, which is written anew once, and for
// tests an earlier version wrote and nobody measured on since, which are written as this
// version writes them.
#include "appconfigstruct.h"
#include "reportdemo.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Numbers in the step titles are written as the program writes them, under the locale it runs in.
    ResetAppLocale();
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (args.size() != 2) {
        err << "usage: make_demo_db <database directory>\n";
        return 2;
    }
    if (AddReportDemoDatabase(args.at(1)) == TReportDemoState::Failed) {
        err << "make_demo_db: could not write the demonstration transformer into " << args.at(1) << "\n";
        return 1;
    }
    return 0;
}
