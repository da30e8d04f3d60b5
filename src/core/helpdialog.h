#pragma once

#include "ui_helpdialog.h"

#include <QModelIndex>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QAbstractItemModel;
class QPdfBookmarkModel;
class QPdfDocument;
class QTimer;
class QUrl;
class TTemplateWin;

// The operator's manual (a PDF) with its table of contents, shown inside a frame window.
class THelpDialog : public QWidget
{
    Q_OBJECT
public:
    // One expected topic title; a list of them ends with an entry whose Title is null.
    struct THD_bm_list {
        const char* Title; // UTF-8
    };
    enum THD_bm_mode_check { THD_bm_mode_default = 0 };

    THelpDialog(QWidget* parent, const QString& manualPath);
    ~THelpDialog() override;

    static constexpr int TopicDelayMs = 500;

    void OpenDocument(const QUrl& url);
    // Shows the first bookmark matching the topic TopicDelayMs later, once the frame has opened
    // and the view has its size; a later topic within that time replaces it.
    void JumpToTopic(const QString& topic);
    // The timer of that wait, single-shot; its timeout makes the jump.
    QTimer* TopicTimer() const { return TopicJump; }
    // Depth first, each entry before its children; the first title containing the topic
    // (case-sensitive) wins. Invalid when nothing matches.
    QModelIndex FindBookmark(const QAbstractItemModel* model, const QString& topic, const QModelIndex& parent) const;
    void CheckWithMine(const THD_bm_list* expected, THD_bm_mode_check mode);

    QPdfDocument* Document() const { return PdfDocument; }
    QPdfBookmarkModel* BookmarkModel() const { return Bookmarks; }

    Ui::THelpDialog ui;
    QStringList BookmarkTitles;
    double ScrollFraction = -1;

public slots:
    void pageSelected(int page);
    void bookmarkSelected(const QModelIndex& index);
    void restoreScrollAfterResize();
    void NextPage();
    void PrevPage();
    void ToggleContents();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<TTemplateWin> Frame;
    QPdfDocument* PdfDocument;
    QPdfBookmarkModel* Bookmarks;
    QTimer* TopicJump;
    QString PendingTopic;
};

// Created by the first help request and kept for the rest of the run.
extern QPointer<TTemplateWin> HelpFrame;
extern QPointer<THelpDialog> HelpDialog;

// Opens the manual at the first bookmark whose title contains the topic; runs modally.
void ShowHelp(const QString& topic);
int OpenHelpDialog(const QString& topic, const QString& manualPath, const THelpDialog::THD_bm_list* expected,
    THelpDialog::THD_bm_mode_check mode);
