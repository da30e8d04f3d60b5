// How the frame is run: modally until it is answered, or page after page while it stays shown, and
// how it is hidden and shown again without losing its window or its focus.
#include "templatewin.h"

#include "coveredstoppress.h"

#include <QAbstractSpinBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>

int TTemplateWin::exec()
{
    ++Execs;
    QPointer<TTemplateWin> self(this);
    const int result = QDialog::exec();
    if (self)
        --Execs;
    return result;
}

int TTemplateWin::ExecPage()
{
    if (PageLoop)
        return Rejected;
    QPointer<TTemplateWin> self(this);
    QEventLoop loop;
    PageLoop = &loop;
    setResult(0);
    ShownForPages = true;
    if (isVisible()) {
        TCoveredStopPress::NewContent(this);
        emit PageShown();
    } else
        show();
    // Whoever heard of the page may have ended it already.
    if (self && PageLoop == &loop && isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (!self)
        return Rejected;
    PageLoop = nullptr;
    return result();
}

void TTemplateWin::done(int result)
{
    // The toolkit ends a dialog by closing it, which destroys its window, hidden or not: a frame shown
    // again would come back as a new window, and a tap meant for it would reach the one under it
    // meanwhile. A frame run by exec() is only hidden, one that goes from page to page stays, and a
    // hidden one keeps its window; a frame shown by itself (the program's own) still closes, which
    // ends the program.
    if (Execs == 0 && !ShownForPages && !PageLoop && isVisible()) {
        QDialog::done(result);
        return;
    }
    QPointer<TTemplateWin> self(this);
    setResult(result);
    if (PageLoop) {
        QEventLoop* loop = PageLoop;
        PageLoop = nullptr;
        loop->exit();
    } else if (Execs > 0) {
        hide();
    }
    if (self && result == Accepted)
        emit accepted();
    else if (self && result == Rejected)
        emit rejected();
    if (self)
        emit finished(result);
}

void TTemplateWin::setVisible(bool visible)
{
    if (visible) {
        const bool again = isHidden() && testAttribute(Qt::WA_WState_Created);
        const bool returning = isHidden() && KeptEntry && KeptFocus && focusWidget() == KeptFocus;
        QDialog::setVisible(true);
        // A window mapped again keeps its old place in the server's stack, under whatever was
        // raised since: with no window manager to raise it, it would open behind.
        if (again)
            raise();
        // Shown again, the dialog hands the entry its focus as if it were tabbed into, which selects
        // all it holds: the next key would wipe what was typed. The caret stays as it was left.
        if (returning) {
            if (KeptSelectionStart >= 0)
                KeptEntry->setSelection(KeptSelectionStart, KeptSelectionLength);
            else
                KeptEntry->setCursorPosition(KeptCursor);
        }
        return;
    }
    if (!isHidden()) {
        QWidget* focused = focusWidget();
        KeptFocus = focused;
        KeptEntry = qobject_cast<QLineEdit*>(focused);
        if (!KeptEntry && qobject_cast<QAbstractSpinBox*>(focused))
            KeptEntry = focused->findChild<QLineEdit*>();
        if (KeptEntry) {
            KeptCursor = KeptEntry->cursorPosition();
            KeptSelectionStart = KeptEntry->selectionStart();
            KeptSelectionLength = KeptEntry->selectionLength();
        }
    }
    QDialog::setVisible(false);
    // Hidden, the frame ends the page it showed.
    ShownForPages = false;
    if (PageLoop) {
        QEventLoop* loop = PageLoop;
        PageLoop = nullptr;
        loop->exit();
    }
}
