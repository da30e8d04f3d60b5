// A notice still standing when the program ends goes with the program: it has no parent to take it
// along. The sanitizer build's leak check does not see it left behind (stale pointers to it stay in
// the toolkit's list of posted events), so the program checks, once the application is gone, that
// the notice was deleted.

#include "messagebox.h"
#include "standingnotice.h"

#include <QApplication>
#include <QPointer>
#include <QtTest>

#include <cstdio>

namespace {
bool NoticeDeleted = false;
}

class TestNoticeAtExit : public QObject
{
    Q_OBJECT

private slots:
    // The window it was opened over closes before the program ends; the notice outlives it.
    void noticeStandsAsTheProgramEnds()
    {
        QWidget window;
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<QMessageBox> notice = OpenNotice(&window);
        QVERIFY(notice);
        QVERIFY(QTest::qWaitForWindowExposed(notice.data()));
        connect(notice, &QObject::destroyed, [] { NoticeDeleted = true; });
    }
};

int main(int argc, char** argv)
{
    int failed = 0;
    {
        QApplication app(argc, argv);
        TestNoticeAtExit test;
        failed = QTest::qExec(&test, argc, argv);
    }
    if (!NoticeDeleted) {
        std::fprintf(stdout, "FAIL!  : the notice standing as the program ended was not deleted\n");
        return 1;
    }
    return failed;
}

#include "tst_noticeatexit.moc"
