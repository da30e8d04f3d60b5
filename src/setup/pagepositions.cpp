#include "pagepositions.h"

#include "tapswitching.h"

#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtGlobal>

namespace {
const char* const BoxNames[] = {"spinBox_OLTCTap", "spinBox_NLTCTap"};
const char* const NoticeNames[] = {"label_OLTCInDoubt", "label_NLTCInDoubt"};

// Holds a row's field of the page's form with the notice under it: the notice takes a place of
// its own inside the box's row, so that the row's caption and the rows after it keep theirs. The
// page hides and shows the field, not knowing of the holder, which follows it.
class TNoticeHolder : public QWidget
{
public:
    // Takes the place of the field in the form, then holds the field and the notice.
    TNoticeHolder(QFormLayout* form, QWidget* field, QLabel* notice)
        : QWidget(field->parentWidget())
        , Field(field)
    {
        const bool hidden = field->isHidden();
        delete form->replaceWidget(field, this);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(field);
        column->addWidget(notice);
        field->setHidden(hidden);
        setHidden(hidden);
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == Field && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
            setHidden(Field->isHidden());
        return false;
    }

private:
    QWidget* Field;
};

void PlaceUnder(QWidget* box, QLabel* notice)
{
    for (QWidget* w = box; w->parentWidget(); w = w->parentWidget()) {
        auto* form = qobject_cast<QFormLayout*>(w->parentWidget()->layout());
        int row = -1;
        QFormLayout::ItemRole role = QFormLayout::FieldRole;
        if (form)
            form->getWidgetPosition(w, &row, &role);
        if (row >= 0) {
            new TNoticeHolder(form, w, notice);
            return;
        }
    }
    if (QLayout* layout = box->parentWidget()->layout())
        layout->addWidget(notice);
}
} // namespace

void TPagePositions::Attach(QWidget* page)
{
    Page = page;
    for (int c = 0; c < int(Boxes.size()); ++c) {
        TBox& b = Boxes[c];
        b.Box = page->findChild<QSpinBox*>(QLatin1String(BoxNames[c]));
        if (!b.Box)
            continue;
        b.Notice = new QLabel(c == TChangerPositions::Changer_OnLoad ? TTapSwitching::InDoubtNotice
                                                                     : TTapSwitching::OffCircuitInDoubtNotice);
        b.Notice->setObjectName(QLatin1String(NoticeNames[c]));
        b.Notice->setWordWrap(true);
        b.Notice->hide();
        PlaceUnder(b.Box, b.Notice);
        if (!b.Notice->parentWidget())
            b.Notice->setParent(b.Box->parentWidget());
        // Styled where it stands: it takes the font of the form's captions, not of the box's frame.
        b.Notice->setStyleSheet(QStringLiteral("color: red;"));
        TBox* box = &b;
        if (auto* edit = b.Box->findChild<QLineEdit*>())
            QObject::connect(edit, &QLineEdit::textEdited, page, [this, box] { OnEntry(box); });
        // Stepping (arrows, keys, wheel) changes the value without an edit of the text.
        QObject::connect(b.Box, &QSpinBox::valueChanged, page, [this, box] {
            if (Fills == 0)
                OnEntry(box);
        });
    }
}

void TPagePositions::BeginFill(QWidget* page)
{
    if (!Page)
        Attach(page);
    if (Fills++ > 0)
        return;
    for (TBox& b : Boxes) {
        if (b.Box && b.Entered)
            b.EnteredValue = b.Box->value();
    }
}

void TPagePositions::EndFill(const QString& record)
{
    if (Fills > 1) {
        --Fills;
        return;
    }
    for (int c = 0; c < int(Boxes.size()); ++c) {
        TBox& b = Boxes[c];
        if (!b.Box)
            continue;
        // A refill of the page does not take back what the operator said.
        if (b.Entered) {
            b.Box->setValue(b.EnteredValue);
            continue;
        }
        const TChangerPositions::TPosition recorded = TChangerPositions::Read(record, TChangerPositions::TChanger(c));
        b.InDoubt = recorded.InDoubt;
        if (recorded.Known()) {
            const int shown = qBound(b.Box->minimum(), recorded.Position, b.Box->maximum());
            b.Box->setValue(shown);
            // A count beyond the changer's positions says nothing sure of where it stands.
            b.InDoubt = b.InDoubt || shown != recorded.Position;
        }
        ShowNotice(b);
    }
    // Only now: the boxes' own showing above is part of the fill.
    Fills = 0;
}

bool TPagePositions::Entered(TChangerPositions::TChanger changer) const
{
    return changer >= 0 && changer < int(Boxes.size()) && Boxes[changer].Entered;
}

void TPagePositions::OnEntry(TBox* box)
{
    box->Entered = true;
    ShowNotice(*box);
}

void TPagePositions::ShowNotice(const TBox& box) const
{
    // A position the page does not let the operator set (a hidden or disabled box) is not asked
    // of the operator here.
    box.Notice->setVisible(box.InDoubt && !box.Entered && box.Box->isVisibleTo(Page) && box.Box->isEnabled());
}
