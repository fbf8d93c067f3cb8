// The form registry's creation: the main window and the link form at once, every other
// application-wide form later but always in the one creation order.
#include "Main_Test_Support.h"

#include "datafiles/TECConvertF.h"
#include "datafiles/TOSetopF.h"
#include "datafiles/TOverlayF.h"
#include "instrument/TAbort_QT_DPTF.h"
#include "instrument/TCPE_RDF.h"
#include "instrument/TEng_TestF.h"
#include "instrument/TLX_LinkF.h"
#include "instrument/TMR_WaitF.h"
#include "instrument/TManual_IOF.h"
#include "instrument/TRest_EF.h"
#include "instrument/TSqn_RunF.h"
#include "records/technique_table.h"
#include "techniques/TCA_ParaF.h"
#include "techniques/TCPE_ParaF.h"
#include "techniques/TCP_ParaF.h"
#include "techniques/TCV_ParaF.h"
#include "techniques/TCell_CondF.h"
#include "techniques/TDA_ParaF.h"
#include "techniques/TDCPA_ParaF.h"
#include "techniques/TDPSV_ParaF.h"
#include "techniques/TDP_ParaF.h"
#include "techniques/TDSCP_ParaF.h"
#include "techniques/TFiFsF.h"
#include "techniques/TGet_Exp_TypeF.h"
#include "techniques/TIRC_NewF.h"
#include "techniques/TLSSV_ParaF.h"
#include "techniques/TLSV_ParaF.h"
#include "techniques/TMCA_ParaF.h"
#include "techniques/TMCCA_ParaF.h"
#include "techniques/TMCCV_ParaF.h"
#include "techniques/TMulRunF.h"
#include "techniques/TNP_ParaF.h"
#include "techniques/TOP_ParaF.h"
#include "techniques/TSCP_ParaF.h"
#include "techniques/TSWSV_ParaF.h"
#include "techniques/TSW_ParaF.h"
#include "workspace/TAboutBox.h"
#include "workspace/TCA_RegF.h"
#include "workspace/TCFLF.h"
#include "workspace/TCommentF.h"
#include "workspace/TDisCVSegF.h"
#include "workspace/TKBDZF.h"

#include <QCoreApplication>

namespace {

// The forms made after the start, in the program's creation order, as they are now (made or
// not), without making them.
std::vector<QObject*> later_forms() {
    App_Forms& f = Forms();
    return {
        f.LX_LinkF.made(),   f.CV_ParaF.made(),   f.Get_Exp_TypeF.made(), f.AboutBox.made(),
        f.Rest_EF.made(),    f.FiFsF.made(),      f.CA_RegF.made(),       f.ECConvertF.made(),
        f.CFLF.made(),       f.CP_ParaF.made(),   f.Cell_CondF.made(),    f.Manual_IOF.made(),
        f.OP_ParaF.made(),   f.LSSV_ParaF.made(), f.LSV_ParaF.made(),     f.DCPA_ParaF.made(),
        f.Eng_TestF.made(),  f.CommentF.made(),   f.CA_ParaF.made(),      f.IRC_NewF.made(),
        f.KBDZF.made(),      f.SW_ParaF.made(),   f.CPE_ParaF.made(),     f.CPE_RDF.made(),
        f.NP_ParaF.made(),   f.DSCP_ParaF.made(), f.DP_ParaF.made(),      f.SWSV_ParaF.made(),
        f.DPSV_ParaF.made(), f.MulRunF.made(),    f.MR_WaitF.made(),      f.Abort_QT_DPTF.made(),
        f.MCA_ParaF.made(),  f.SCP_ParaF.made(),  f.MCCV_ParaF.made(),    f.OverlayF.made(),
        f.OSetopF.made(),    f.Sqn_RunF.made(),   f.MCCA_ParaF.made(),    f.DA_ParaF.made(),
        f.DisCVSegF.made()};
}

int made_count() {
    int n = 0;
    for (QObject* form : later_forms())
        n += form != nullptr;
    return n;
}

// Every form was made, and in the creation order: the main window's children come in the
// order they were made.
void expect_all_made_in_order(const TMainForm& main) {
    const std::vector<QObject*> forms = later_forms();
    for (size_t i = 0; i < forms.size(); ++i)
        ASSERT_NE(forms[i], nullptr) << "form " << i;
    const QObjectList children = main.children();
    std::vector<qsizetype> places;
    for (QObject* form : forms)
        places.push_back(children.indexOf(form));
    for (size_t i = 1; i < places.size(); ++i)
        EXPECT_LT(places[i - 1], places[i]) << "form " << i << " made before form " << i - 1;
}

} // namespace

using AppForms = Main_Fixture;

TEST_F(AppForms, OnlyTheMainWindowIsMadeAtStart) {
    TMainForm* main = make_main();
    EXPECT_EQ(Forms().MainForm, main);
    EXPECT_EQ(made_count(), 0);
    // The link form is the first made once the program is idle.
    QCoreApplication::processEvents();
    EXPECT_NE(Forms().LX_LinkF.made(), nullptr);
}

TEST_F(AppForms, TheOthersFollowInOrderWhileTheProgramIsIdle) {
    TMainForm* main = make_main();
    // One form per turn of the event loop; the main window's timer (1 s) does not tick here.
    int turns = 0;
    while (made_count() < static_cast<int>(later_forms().size()) && turns < 200) {
        QCoreApplication::processEvents();
        ++turns;
    }
    expect_all_made_in_order(*main);
    EXPECT_GT(turns, 1); // not all in one go
}

TEST_F(AppForms, ReadingAnyFormFirstMakesAllInTheSameOrder) {
    TMainForm* main = make_main();
    // The last form of the order, read before the event loop ran.
    TDisCVSegF* last = Forms().DisCVSegF;
    ASSERT_NE(last, nullptr);
    expect_all_made_in_order(*main);
}

TEST_F(AppForms, ATechniqueDialogAskedForFirstIsThere) {
    make_main();
    for (int tech : technique::window_techniques()) {
        const Technique_Dialog* d = Technique_Dialog_Of(tech);
        ASSERT_NE(d, nullptr) << "technique " << tech;
        EXPECT_NE(d->Form, nullptr);
    }
}

TEST_F(AppForms, DestroyingBeforeTheRestWereMadeMakesNothingMore) {
    make_main();
    QCoreApplication::processEvents(); // a few made
    const int made = made_count();
    Destroy_App_Forms();
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(made_count(), 0);
    EXPECT_EQ(Forms().MainForm, nullptr);
    EXPECT_LT(made, static_cast<int>(later_forms().size()));
}

TEST_F(AppForms, AFormAsAPlainDialogIsTheFormItselfAndGoesWithIt) {
    make_main();
    // Read first as a dialog, before the event loop ran: the forms are made as by any read.
    QDialog* tree = Forms().Get_Exp_TypeF.dialog();
    EXPECT_EQ(made_count(), static_cast<int>(later_forms().size()));
    EXPECT_EQ(tree, static_cast<QDialog*>(Forms().Get_Exp_TypeF.made()));
    EXPECT_EQ(Forms().DisCVSegF.dialog(), static_cast<QDialog*>(Forms().DisCVSegF.made()));
    Destroy_App_Forms();
    EXPECT_EQ(Forms().Get_Exp_TypeF.dialog(), nullptr);
    EXPECT_EQ(Forms().DisCVSegF.dialog(), nullptr);
}
