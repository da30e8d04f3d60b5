#pragma once

#include "changerpositions.h"

#include <QString>

#include <array>

class QLabel;
class QSpinBox;
class QWidget;

// The present positions of the tap changers on a set-up page, in the boxes "spinBox_OLTCTap" and
// "spinBox_NLTCTap" where the page has them. The transformer's record of its changers, not the
// test, knows where a changer stands: a box shows the record's count where it has one (the test's
// stored position where not), and a red notice under it ("label_OLTCInDoubt",
// "label_NLTCInDoubt") says that the count is in doubt. A position the operator enters, typed or
// stepped, even the one shown, is the operator's word on where the changer stands; the page's own
// filling of a box is not.
class TPagePositions
{
public:
    // The page fills its form: what the boxes do meanwhile is the page's. Fills may nest.
    void BeginFill(QWidget* page);
    // The outermost fill ends: the boxes show the count of that record (a transformer's key; none
    // for an empty one), or what the operator entered there, and the notices the doubt of a shown
    // box.
    void EndFill(const QString& record);
    // The operator entered a position in the changer's box since the page was made.
    bool Entered(TChangerPositions::TChanger changer) const;

private:
    struct TBox {
        QSpinBox* Box = nullptr;
        QLabel* Notice = nullptr;
        bool Entered = false;
        bool InDoubt = false;
        int EnteredValue = 0; // the entry, kept over a fill that shows the test's position
    };
    void Attach(QWidget* page);
    void OnEntry(TBox* box);
    void ShowNotice(const TBox& box) const;

    QWidget* Page = nullptr;
    std::array<TBox, 2> Boxes; // by TChangerPositions::TChanger
    int Fills = 0;
};
