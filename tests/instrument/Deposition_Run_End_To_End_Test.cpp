// The stripping techniques (LSSV, SWSV, DPSV) made from the technique tree and run with the
// new window's own values against the simulated instrument: a new window ticks "Use  Initial
// E as Deposition E", so the instrument holds the initial potential through the deposition,
// then the run goes to its end.
#include "records/golb_var.h"
#include "sim_run_fixture.h"
#include "techniques/TGet_Exp_TypeF.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TMainForm.h"

#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <string>

using sim::k_second;

namespace {

struct Stripping_Run {
    const char* name;
    int node; // of the technique tree
    int16_t tech;
    std::function<int16_t(const Exp_Data&)> e_initial;
};

void PrintTo(const Stripping_Run& r, std::ostream* os) {
    *os << r.name;
}

const Stripping_Run k_runs[] = {
    {"LSSV", 12, golb::Tech_LSSV, [](const Exp_Data& w) { return w.LSSVParameters.E_Initial; }},
    {"SWSV", 13, golb::Tech_SWSV, [](const Exp_Data& w) { return w.SWSVParameters.E_Initial; }},
    {"DPSV", 14, golb::Tech_DPSV, [](const Exp_Data& w) { return w.DPSVParameters.E_Initial; }},
};

class Deposition_Runs : public e2e::Sim_Run_Fixture,
                        public testing::WithParamInterface<Stripping_Run> {
public:
    void SetUp() override {
        main_ = new TMainForm;
        Start_Program(main_);
    }
    TMainForm* main_ = nullptr;
};

} // namespace

TEST_P(Deposition_Runs, ADefaultRunDepositsAtTheInitialPotential) {
    const Stripping_Run& run = GetParam();
    connect_instrument();
    TGet_Exp_TypeF* tree = Forms().Get_Exp_TypeF;
    main_->New1Click();
    tree->TreeView1->setCurrentItem(tree->Node(run.node));
    tree->BB_OkClick();
    TChild_ExpF* w = Exp_Window(G().Active_Slot);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->EXParameters.Tech, run.tech);
    ASSERT_TRUE(w->EXParameters.Ei_As_Dep_E);
    ASSERT_GT(w->EXParameters.Dep_Time, 2);
    const double initial = run.e_initial(*w);
    ASSERT_NE(initial, 0.0); // the record's own deposition potential is 0 mV
    ui_.clear();

    main_->RunStopBtn->click();
    ASSERT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
    sequencer();
    settle();
    // The deposition: the cell is on at the initial potential, and stays there.
    EXPECT_TRUE(sim_->state().channel[0].cell_on);
    EXPECT_DOUBLE_EQ(sim_->state().channel[0].applied_mv, initial);
    step(k_second);
    EXPECT_DOUBLE_EQ(sim_->state().channel[0].applied_mv, initial);

    ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 200 * k_second));
    EXPECT_TRUE(sim_->protocol_errors().empty());
    EXPECT_EQ(w->Panel(1), "End of Run");
    EXPECT_TRUE(w->Has_Data);
    EXPECT_GT(w->EXParameters.Points_Received, 0);
    EXPECT_TRUE(ui_.texts().isEmpty()) << ui_.texts().join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Techniques, Deposition_Runs, testing::ValuesIn(k_runs),
                         [](const testing::TestParamInfo<Stripping_Run>& info) {
                             return std::string(info.param.name);
                         });
