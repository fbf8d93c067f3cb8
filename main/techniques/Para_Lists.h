// The drop-down lists of the dialogs whose choices are lists (CP, OP, DSCP, MCA, DA): a list
// with its caption label as buddy, and the item texts those dialogs share.
#pragma once

#include <QStringList>

#include <cstdint>

class QComboBox;
class QGridLayout;
class QLabel;
class QWidget;

namespace para_lists {

// A drop-down list `name` (objectName) in column 1 of `row` with the caption `caption` as its
// buddy label in column 0 (objectName "Label_" + name); item 0 selected.
QComboBox* Add_List(QWidget* parent, QGridLayout* grid, int row, const char* name,
                    const QString& caption, const QStringList& items, QLabel** label = nullptr);

// Selects `index` where the list has it; an index from a record outside the list selects
// nothing rather than a wrong item.
void Select(QComboBox* list, int index);
// The selected index, 0 when nothing is selected.
int16_t Index_Of(const QComboBox* list);

// "+/- 10 V", "+/- 1 V".
QStringList Potential_Ranges();
// "0.10 Hz" … "10 kHz".
QStringList Filters();
// "mA", "uA", "nA", "pA".
QStringList Current_Units();
// CP and OP: "60 sec" … "0.05 sec" (ten items); MCA: the last five ("1 sec" … "0.05 sec").
QStringList Sample_Intervals();
QStringList MCA_Sample_Intervals();
// DA: "60 sec" … "20 us" (twenty items).
QStringList DA_Sample_Intervals();
// "IUPAC", "POLAROGRAPHIC".
QStringList Conventions();
// "Max # of Points in a Step": "1000" … "16000".
QStringList Step_Points();

} // namespace para_lists
