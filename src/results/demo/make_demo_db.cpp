// Adds the demonstration transformer of the reports to a database directory:
// make_demo_db <database directory>. A transformer already there is left as it is.
#include "reportdemo.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (args.size() != 2) {
        err << "usage: make_demo_db <database directory>\n";
        return 2;
    }
    const QString plant = QDir(args.at(1)).filePath(QStringLiteral("base/Демонстрация"));
    const QString name = QStringLiteral("Т-1 отчёты");
    if (QFileInfo::exists(QDir(plant).filePath(name)))
        return 0;
    if (!QDir().mkpath(plant)
        || WriteReportDemoObject(plant, name, QDateTime(QDate(2026, 3, 5), QTime(9, 0))).isEmpty()) {
        err << "make_demo_db: could not write the demonstration transformer into " << args.at(1) << "\n";
        return 1;
    }
    return 0;
}
