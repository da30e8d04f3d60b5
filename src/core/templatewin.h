#pragma once

#include "framesurface.h"
#include "ledstate.h"
#include "ui_templatewin.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <initializer_list>
#include <vector>

class QEventLoop;
class QGestureEvent;
class QLabel;
class QLineEdit;
class TVirtualKeyboard;

// Numeric identifiers of the frame's tool buttons; 0, 1, 2 and 6 name no button.
enum TTemplateButtonId : int {
    TemplateButton_Scheme = 3,
    TemplateButton_TestList = 4,
    TemplateButton_TestSingle = 5,
    TemplateButton_TestUser = 7,
    TemplateButton_TestConfig = 8,
    TemplateButton_Ok = 9,
    TemplateButton_Cancel = 10,
    TemplateButton_Start = 11,
    TemplateButton_Stop = 12,
    TemplateButton_Database = 13,
    TemplateButton_Status = 14,
    TemplateButton_Lock = 15,
    TemplateButton_ViewMeasurement = 16,
    TemplateButton_Help = 17,
    TemplateButton_Report = 18,
    TemplateButton_USB = 19,
    TemplateButton_Settings = 20,
    TemplateButton_Keyboard = 21,
    TemplateButton_StartSingle = 22,
    TemplateButton_StartDown = 23,
    TemplateButton_StopAndNext = 24,
    TemplateButton_Count = 25
};

// When a frame is first shown: as it is built, or only when it is run (exec() or show()) later.
enum class TFrameShow { AtOnce, Later };

// The frame every page of the program is shown in: tool buttons around the content host
// `widgetBase`, the front-panel lamps, the on-screen keyboard and the entry to the manual.
class TTemplateWin : public QDialog
{
    Q_OBJECT
public:
    // The frame shows itself maximized at once, or is maximized when it is shown later; its window is
    // made for the surface it will carry.
    explicit TTemplateWin(
        QWidget* parent = nullptr, TFrameSurface surface = TFrameSurface::Raster, TFrameShow show = TFrameShow::AtOnce);
    ~TTemplateWin() override;

    // Public so that a page reaches the tool buttons through its top-level window.
    Ui::TTemplateWin ui;
    // Tool buttons by TTemplateButtonId; null where an id names no button.
    QToolButton* Buttons[TemplateButton_Count];
    // True while the page wants the button usable; the lock may still keep it disabled.
    bool ButtonAvailable[TemplateButton_Count];
    // Latches the first lock: from then on enabling consults DeviceLocker.
    bool WasLocked = false;

    // Runs the frame modally until it is accepted or rejected, then hides it. Its window is kept: a
    // page run again after a message comes back in the same window, its focus where it was.
    int exec() override;
    // Runs one page of a row that goes from page to page in the frame: shows the frame where it is
    // hidden (else the page comes into it as it stands, and PageShown says so) and returns the
    // page's result once it is accepted or rejected. The frame stays shown for the next page until
    // it is hidden; accepting or rejecting it between two pages ends no page.
    int ExecPage();
    void done(int result) override;
    void setVisible(bool visible) override;

    void SetContent(QWidget* content, QWidget* host = nullptr);
    // The frame that hosts page, with its Cancel rejecting it and its OK running onOk (accepting
    // the frame when there is none), and OK, Cancel and the keyboard enabled. Null for a page
    // outside a frame; nothing is connected then.
    static TTemplateWin* ConnectOkCancel(QWidget* page, std::function<void()> onOk = nullptr);
    void EnableButtons(const std::vector<int>& ids);
    void EnableButtons(std::initializer_list<int> ids) { EnableButtons(std::vector<int>(ids)); }
    void DisableButtons(const std::vector<int>& ids);
    void DisableButtons(std::initializer_list<int> ids) { DisableButtons(std::vector<int>(ids)); }
    void SetReadOnly();
    void OpenVirtualKeyboard();
    void FocusNextWidget(QWidget* from);
    // The Stop where a point of the frame falls on it, else null.
    QToolButton* StopAt(const QPoint& pos) const;
    // Whether a modal window blocks the frame's input.
    bool IsBlocked() const { return Blocked; }
    // The keyboard once it has been opened, else null.
    TVirtualKeyboard* VirtualKeyboard() const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual bool GestureEvent(QObject* watched, QGestureEvent* event);

signals:
    void onCloseEvent(QCloseEvent* event);
    // A further page came into the frame while it stayed shown.
    void PageShown();

public slots:
    void SetLocked(bool locked);
    void onVirtualKeyboardKeyPressed(QString key);
    void ShowVirtualKeyboard();
    void ShowHelpWin();
    void LedsChanged(const LED_STATE* LedState, bool* LedOn);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void UpdateLockButton(bool locked);

private:
    void SetButtonEnabled(int id, bool enabled);
    void WatchTouch(QWidget* widget);
    // A wrapping label's minimum height: the lines its text takes at its present width.
    static void KeepWrappedLines(QLabel* label);
    void WatchToolTips();
    void CreateKeyboard();

    QPointer<TVirtualKeyboard> Keyboard;
    bool Blocked = false;
    // exec() runs; its loop ends when the frame is hidden.
    int Execs = 0;
    // Shown by ExecPage and not hidden since.
    bool ShownForPages = false;
    // The loop of the page ExecPage runs, while the page is open.
    QEventLoop* PageLoop = nullptr;
    // The widget the frame had its focus in when it was hidden, its entry and where its caret stood.
    QPointer<QWidget> KeptFocus;
    QPointer<QLineEdit> KeptEntry;
    int KeptCursor = 0;
    int KeptSelectionStart = -1;
    int KeptSelectionLength = 0;
};
