// What a screen reader and a keyboard user meet: the names of controls that show no text of
// their own, the keys of the manual settings' Apply buttons, the About box's link and the
// first focus of every technique dialog.
#include "Main_Test_Support.h"
#include "instrument/receiver.h"

#include "datafiles/TECConvertF.h"
#include "instrument/TManual_IOF.h"
#include "workspace/TAboutBox.h"
#include "workspace/TDisCVSegF.h"
#include "workspace/TPeakF.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <map>
#include <set>

namespace {

QString spoken_name(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

// Shows a dialog and makes it the active window, as a user's click or the window manager
// would: keys reach the focus widget and the shortcuts of that window only.
bool show_active(QWidget* w) {
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

} // namespace

using Keyboard_Access = Program_Fixture;

TEST_F(Keyboard_Access, ControlsWithoutTextOfTheirOwnHaveDistinctNames) {
    EXPECT_EQ(spoken_name(main->SB_Tile_H), QStringLiteral("Tile Horizontal"));
    EXPECT_EQ(spoken_name(main->SB_Tile_V), QStringLiteral("Tile Vertical"));
    EXPECT_EQ(main->SB_Tile_H->toolTip(), QStringLiteral("Tile"));
    EXPECT_EQ(main->SB_Tile_V->toolTip(), QStringLiteral("Tile"));

    auto* peak = new TPeakF(main);
    std::set<QString> arrow_names;
    for (Spin_Button* spin : {peak->UD_PNum, peak->UD_SGNum})
        for (QToolButton* arrow : {spin->Up, spin->Down}) {
            const QString name = spoken_name(arrow);
            EXPECT_FALSE(name.isEmpty()) << arrow->objectName().toStdString();
            arrow_names.insert(name);
        }
    EXPECT_EQ(arrow_names.size(), 4u);

    TManual_IOF* manual = Forms().Manual_IOF;
    ASSERT_NE(manual, nullptr);
    EXPECT_EQ(spoken_name(manual->EDMPT), QStringLiteral("Purge (sec)"));
    EXPECT_EQ(spoken_name(manual->EDMST), QStringLiteral("Stir (sec)"));
    manual->Set_Stir_Captions(true);
    EXPECT_EQ(spoken_name(manual->EDMST), QStringLiteral("Rotate (sec)"));
    manual->Set_Stir_Captions(false);

    TDisCVSegF* segments = Forms().DisCVSegF;
    ASSERT_NE(segments, nullptr);
    EXPECT_EQ(spoken_name(segments->LB_Left), QStringLiteral("Segments List"));
    EXPECT_EQ(spoken_name(segments->LB_Right), QStringLiteral("Display List"));

    TECConvertF* convert = Forms().ECConvertF;
    ASSERT_NE(convert, nullptr);
    EXPECT_EQ(spoken_name(convert->FileListBox1), QStringLiteral("Files"));
}

TEST_F(Keyboard_Access, EachManualSettingsGroupAppliesWithItsOwnKey) {
    TManual_IOF* m = Forms().Manual_IOF;
    ASSERT_NE(m, nullptr);
    struct Group {
        QWidget* field; // where the user works before applying
        QPushButton* apply;
    };
    const std::vector<Group> groups = {{m->EdExpCP, m->SBApply1},   {m->EDMPT, m->SBApply2},
                                       {m->CB_ExtEIn, m->SBApply4}, {m->CB_50_Hz, m->SBApply5},
                                       {m->Relay1, m->SBApply3},    {m->CB_Q5, m->SBApply}};
    std::map<QPushButton*, int> presses;
    for (const Group& g : groups) {
        // The captions keep their words.
        EXPECT_EQ(QString(g.apply->text()).remove(QLatin1Char('&')), QStringLiteral("Apply"));
        QObject::connect(g.apply, &QPushButton::clicked, [&presses, b = g.apply] { ++presses[b]; });
    }
    ASSERT_TRUE(show_active(m));
    for (const Group& g : groups) {
        if (!g.field->isEnabled()) g.field->setEnabled(true);
        g.field->setFocus();
        const QKeySequence key = QKeySequence::mnemonic(g.apply->text());
        ASSERT_FALSE(key.isEmpty()) << g.apply->objectName().toStdString();
        presses.clear();
        QTest::keyClick(g.field, static_cast<Qt::Key>(key[0].key()), key[0].keyboardModifiers());
        EXPECT_EQ(presses[g.apply], 1) << g.apply->objectName().toStdString();
        EXPECT_EQ(presses.size(), 1u) << g.apply->objectName().toStdString();
    }
    m->hide();
}

TEST_F(Keyboard_Access, TheAboutBoxLinkAnswersEnterAndSpace) {
    TAboutBox* about = Forms().AboutBox;
    ASSERT_NE(about, nullptr);
    golb::Folders().Web_Path = "/no/such/browser";
    ASSERT_TRUE(show_active(about));
    about->Label1->setFocus();
    ASSERT_TRUE(about->Label1->hasFocus());
    QTest::keyClick(about->Label1, Qt::Key_Return);
    EXPECT_TRUE(about->isVisible()); // Enter went to the link, not to the OK button
    QTest::keyClick(about->Label1, Qt::Key_Space);
    about->hide();
    // Each key opened the web page once.
    EXPECT_EQ(main->opened.size(), 2u);
}

namespace {

// The first control a keyboard user reaches with Tab: the first enabled, visible control that
// takes the focus by Tab, in the dialog's focus chain.
QWidget* first_in_tab_order(QWidget* dialog) {
    for (QWidget* w = dialog->nextInFocusChain(); w && w != dialog; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisibleTo(dialog) &&
            w->isEnabled() && w->window() == dialog)
            return w;
    return nullptr;
}

} // namespace

// Each technique dialog opens on the edit its technique names (the segment count for the
// cyclic sweeps, the initial potential for the pulse family, ...); DPSV names none and starts
// on its first enabled field, as every dialog does while its named edit is disabled, so no
// dialog opens with the focus nowhere, where it was left, or on a disabled edit.
TEST_F(Keyboard_Access, EveryTechniqueDialogOpensOnItsOwnField) {
    const std::map<int, const char*> named = {
        {golb::Tech_CV, "EDNS"},       {golb::Tech_LSV, "EdLSVE0"},
        {golb::Tech_CA, "EdCAE0"},     {golb::Tech_CPE, "EdBEE1"},
        {golb::Tech_DCPA, "EdBEE1"},   {golb::Tech_CP, "ED_AC"},
        {golb::Tech_OP, "ED_Time"},    {golb::Tech_SW, "EdSWEi"},
        {golb::Tech_NP, "EdNPEi"},     {golb::Tech_DSCP, "ED_Current1"},
        {golb::Tech_LSSV, "EdLSSVE1"}, {golb::Tech_DP, "EdDPEi"},
        {golb::Tech_SWSV, "EdSWEi"},   {golb::Tech_MCA, "EdBEE1"},
        {golb::Tech_SCP, "EdSCPEi"},   {golb::Tech_MCCV, "EDNS"},
        {golb::Tech_MCCA, "EdMCCAE0"}, {golb::Tech_DA, "ED_Time"}};
    for (int tech = 0; tech <= 19; ++tech) {
        if (tech == golb::Tech_SEQ) continue;
        SCOPED_TRACE(tech);
        ASSERT_TRUE(main->Create_New(static_cast<int16_t>(tech), false, {}));
        const Technique_Dialog* d = Technique_Dialog_Of(tech);
        ASSERT_TRUE(d && d->Form);
        ASSERT_TRUE(show_active(d->Form));
        QWidget* focus = d->Form->focusWidget();
        ASSERT_NE(focus, nullptr) << d->Form->objectName().toStdString();
        EXPECT_TRUE(focus->isEnabled());
        const auto it = named.find(tech);
        const QString expected =
            it != named.end() ? QString(it->second) : first_in_tab_order(d->Form)->objectName();
        EXPECT_EQ(focus->objectName(), expected) << d->Form->objectName().toStdString();
        d->Form->hide();

        // The named edit disabled, and the focus left on a later field: the dialog opens on
        // its first enabled field, never on the disabled edit nor where the focus was.
        if (it != named.end()) {
            auto* own = d->Form->findChild<QWidget*>(QString(it->second));
            ASSERT_NE(own, nullptr);
            QWidget* first = nullptr;
            QWidget* later = nullptr;
            own->setEnabled(false);
            first = first_in_tab_order(d->Form);
            ASSERT_NE(first, nullptr);
            for (QWidget* w = first->nextInFocusChain(); w && w != d->Form;
                 w = w->nextInFocusChain())
                if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() &&
                    w->isVisibleTo(d->Form) && w->window() == d->Form && w != first)
                    later = w;
            ASSERT_NE(later, nullptr);
            later->setFocus();
            ASSERT_TRUE(show_active(d->Form));
            QWidget* moved = d->Form->focusWidget();
            ASSERT_NE(moved, nullptr);
            EXPECT_TRUE(moved->isEnabled());
            EXPECT_EQ(moved, first) << moved->objectName().toStdString() << " instead of "
                                    << first->objectName().toStdString();
            d->Form->hide();
            own->setEnabled(true);
        }
        close_slot(G().Active_Slot);
    }
}

namespace {

// Return pressed in every field of a dialog: "field: button (caption)" for each button it
// pressed (the dialog's default one, or the one the focus last left), which would act on
// what the field was about to change. fields counts the fields tried.
QStringList Buttons_Pressed_By_Return(QDialog* dialog, int& fields) {
    QStringList pressed;
    QString field;
    std::vector<QMetaObject::Connection> watched;
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        watched.push_back(QObject::connect(b, &QPushButton::clicked, [&pressed, &field, b] {
            pressed << field + QStringLiteral(": ") + b->objectName() + QStringLiteral(" (") +
                           b->text() + QStringLiteral(")");
        }));
    dialog->show();
    for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
        // The text part of a spin box or a list box is the box's own.
        if (qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) ||
            qobject_cast<QComboBox*>(edit->parentWidget()))
            continue;
        if (!edit->isVisibleTo(dialog) || !edit->isEnabled() || edit->isReadOnly()) continue;
        ++fields;
        field = edit->objectName();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        if (!dialog->isVisible()) dialog->show();
    }
    dialog->hide();
    for (const auto& c : watched)
        QObject::disconnect(c);
    return pressed;
}

} // namespace

// Return in a field does what the field says: in no dialog of the program does it press a
// button. Every field of every dialog is tried with a technique window open; the fields that
// answer Return themselves (Convert to Text's folder and file names) go to what was typed,
// which their own test shows. The sequence window is tried apart (below).
TEST_F(Keyboard_Access, ReturnInAFieldPressesNoButton) {
    ASSERT_TRUE(main->Create_New(golb::Tech_CV, false, {}));
    int fields = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(top);
        if (!dialog || dialog->objectName().isEmpty() ||
            dialog->objectName() == QStringLiteral("Sqn_RunF"))
            continue;
        SCOPED_TRACE(dialog->objectName().toStdString());
        EXPECT_EQ(Buttons_Pressed_By_Return(dialog, fields), QStringList());
    }
    EXPECT_GT(fields, 50);
    // The open-circuit window measures as it shows: what it started goes with the test.
    instrument::reset_receiver_state();
}

// The sequence window, which the test above leaves out because it is tried here with its
// own step window: Return in "File Name" pressed "Up", which moved the selected step.
TEST_F(Keyboard_Access, ReturnInTheSequenceWindowsFieldsPressesNoButton) {
    ASSERT_TRUE(main->Create_New(golb::Tech_CV, false, {}));
    QDialog* dialog = Forms().Sqn_RunF.dialog();
    ASSERT_NE(dialog, nullptr);
    int fields = 0;
    EXPECT_EQ(Buttons_Pressed_By_Return(dialog, fields), QStringList());
    EXPECT_GT(fields, 0);
}
