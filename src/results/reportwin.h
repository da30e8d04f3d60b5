#pragma once

#include <QMap>
#include <QStringList>
#include <QWidget>

class QDateTime;
class QGridLayout;
class QPixmap;
class QTextBrowser;
class TTemplateWin;

// A finished report in its frame: shows the HTML with its chart pictures and writes it, on the
// operator's request, as OpenDocument text, PDF, or HTML with the pictures beside it, named after
// the report file ("report1.html" shows "report1_graph.png"). Created inside its frame's content
// host, so that window() is already the frame.
class TReportWin : public QWidget
{
    Q_OBJECT

public:
    explicit TReportWin(QWidget* parent);
    ~TReportWin() override;

    // Shows the HTML; a given picture becomes "graph.png". Pictures added before stay.
    void SetHtml(const QString& html, const QPixmap* picture = nullptr);
    void AddImage(const QString& name, const QPixmap& picture);
    // Asks for a file and type, proposing a name of the test type and the present moment that is
    // not taken in the folder the dialog opens in, and writes the report; a replace the operator
    // refuses brings the dialog back, and so does a program file among the files the save would
    // write (the report under its final name, an HTML report's pictures). A name typed with the
    // extension of an offered type is written in that type, whatever filter is selected.
    void SaveReport(int testMode);
    // Each writer tells the operator, naming the file, when it could not write; true when written.
    bool SaveOdf(const QString& fileName);
    bool SavePdf(const QString& fileName);
    bool SaveHtml(const QString& fileName);

    // The proposed file name: "rep_" + the test type's word + "_" + the date and time, the
    // extension of the filter taken last; "_2", "_3"… are added while the name is taken in dir.
    static QString DefaultFileName(int testMode, const QString& lastFilter, const QDateTime& when, const QString& dir);

    TTemplateWin* Frame = nullptr;
    QStringList ImageNames;
    QGridLayout* gridLayout_4 = nullptr;
    QTextBrowser* textBrowser = nullptr;

private slots:
    void onSaveClicked();
    void onCancelClicked();

private:
    // The files a save under this name writes: the report and, for HTML, its pictures beside it.
    QStringList FilesWritten(const QString& fileName, bool html) const;
    // "Да" to replacing the report file; true when nothing is in the way.
    bool ConfirmReplace(const QString& fileName);
    // The file beside an HTML report that each picture its html shows is written to, by the
    // picture's name.
    QMap<QString, QString> HtmlPictureFiles(const QString& fileName, const QString& html) const;
    void ReportWriteFailure(const QString& fileName);
};

// Filters of the report save dialog.
extern const QString ReportSaveFilters;
