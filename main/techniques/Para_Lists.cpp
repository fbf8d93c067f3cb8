/*
 * Builds captioned drop-down lists on a grid and supplies the item texts that the list-based
 * parameter dialogs share. Select and Index_Of carry stored indices between records and lists, and
 * both guard against indices that fall outside the list.
 */
#include "techniques/Para_Lists.h"

#include "techniques/gain_filter.h"
#include "techniques/time_run_data.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include <algorithm>

namespace para_lists {

QComboBox* Add_List(QWidget* parent, QGridLayout* grid, int row, const char* name,
                    const QString& caption, const QStringList& items, QLabel** label) {
    auto* l = new QLabel(caption, parent);
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    l->setObjectName(QString("Label_") + name);
    // The buddy ties the caption to the list, so the caption's mnemonic moves focus to the list.
    l->setBuddy(list);
    list->addItems(items);
    // Item 0 is current from the start, so Index_Of reads 0 before any record is loaded.
    list->setCurrentIndex(0);
    grid->addWidget(l, row, 0);
    grid->addWidget(list, row, 1);
    if (label) *label = l;
    return list;
}

void Select(QComboBox* list, int index) {
    // An out-of-range index becomes -1, which clears the selection. For example, a stored 12 in a
    // ten-item list shows nothing rather than clamping to the last item.
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

int16_t Index_Of(const QComboBox* list) {
    // currentIndex is -1 when nothing is selected, and max turns that into 0, so a record never
    // receives a negative index. For example, after Select(list, 12), Index_Of returns 0.
    return static_cast<int16_t>(std::max(list->currentIndex(), 0));
}

QStringList Potential_Ranges() {
    return {"+/- 10 V", "+/- 1 V"};
}

QStringList Filters() {
    QStringList items;
    for (const char* text : gain_filter::Filter_Labels)
        items << text;
    return items;
}

QStringList Current_Units() {
    return {"mA", "uA", "nA", "pA"};
}

QStringList Sample_Intervals() {
    return {"60 sec", "30 sec",  "10 sec",  "5 sec",   "2 sec",
            "1 sec",  "0.5 sec", "0.2 sec", "0.1 sec", "0.05 sec"};
}

QStringList MCA_Sample_Intervals() {
    // The MCA list is a slice of the shared list, taken at the offset and count from time_tables,
    // so both lists keep the same texts in the same order.
    return Sample_Intervals().mid(time_tables::MCA_Sample_Offset, time_tables::MCA_Sample_Count);
}

QStringList DA_Sample_Intervals() {
    return {"60 sec", "30 sec", "10 sec", "5 sec",  "2 sec", "1 sec", "500 ms",
            "200 ms", "100 ms", "50 ms",  "20 ms",  "10 ms", "5 ms",  "2 ms",
            "1 ms",   "500 us", "200 us", "100 us", "50 us", "20 us"};
}

QStringList Conventions() {
    return {"IUPAC", "POLAROGRAPHIC"};
}

QStringList Step_Points() {
    return {"1000", "2000", "4000", "8000", "16000"};
}

} // namespace para_lists
