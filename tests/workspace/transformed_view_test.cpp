// Which windows show a transformed view instead of their current: one rule over every
// technique, view value and channel view.
#include "records/app_globals.h"
#include "records/exp_data.h"
#include "records/golb_var.h"
#include "workspace/graph_geometry.h"
#include "workspace/mouse_tools.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace golb;

namespace {

// Sets every view field a window can hold, whatever its technique.
void set_views(Exp_Data& w, int16_t semi, int16_t ca, int16_t channel_view) {
    w.CVParameters.View = semi;
    w.MCCVParameters.View = semi;
    w.CAParameters.Reg_On = ca;
    w.MCCAParameters.Reg_On = ca;
    w.EXParameters.Channel_View = channel_view;
}

} // namespace

TEST(TransformedView, OneRuleOverTechniquesViewsAndChannels) {
    struct Case {
        int16_t tech, semi, ca, channel_view;
        int16_t semi_shown, ca_shown;
    };
    const std::vector<Case> cases = {
        // The semi views: CV whatever its channel field, MCCV with one channel shown.
        {Tech_CV, 0, 0, 0, 0, 0},
        {Tech_CV, 1, 0, 0, 1, 0},
        {Tech_CV, 2, 3, 2, 2, 0},
        {Tech_MCCV, 1, 0, 0, 1, 0},
        {Tech_MCCV, 2, 0, 1, 2, 0},
        {Tech_MCCV, 1, 0, 2, 0, 0}, // both channels show the currents
        {Tech_MCCV, 0, 2, 0, 0, 0},
        // The CA views of CA and MCCA, in any channel view.
        {Tech_CA, 0, 0, 0, 0, 0},
        {Tech_CA, 0, 1, 0, 0, 1},
        {Tech_CA, 2, 3, 0, 0, 3},
        {Tech_MCCA, 0, 1, 0, 0, 1},
        {Tech_MCCA, 1, 2, 1, 0, 2},
        {Tech_MCCA, 0, 3, 2, 0, 3},
        {Tech_MCCA, 2, 0, 0, 0, 0},
        // No other technique has either, whatever its record fields hold.
        {Tech_LSV, 1, 1, 0, 0, 0},
        {Tech_SW, 2, 2, 1, 0, 0},
        {Tech_MCA, 1, 3, 1, 0, 0},
        {Tech_DA, 1, 1, 0, 0, 0},
        {Tech_SEQ, 1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto w = std::make_unique<Exp_Data>();
        w->EXParameters.Tech = c.tech;
        set_views(*w, c.semi, c.ca, c.channel_view);
        SCOPED_TRACE(testing::Message() << "tech " << c.tech << " semi " << c.semi << " ca " << c.ca
                                        << " channel view " << c.channel_view);
        EXPECT_EQ(Semi_View_Shown(*w), c.semi_shown);
        EXPECT_EQ(CA_View_Shown(*w), c.ca_shown);
        EXPECT_EQ(In_Transformed_View(*w), c.semi_shown != 0 || c.ca_shown != 0);
    }
}

TEST(TransformedView, EndingASemiViewTouchesOnlyTheTechniquesRecord) {
    for (int16_t tech : {Tech_CV, Tech_MCCV, Tech_CA, Tech_LSV}) {
        auto w = std::make_unique<Exp_Data>();
        w->EXParameters.Tech = tech;
        set_views(*w, 2, 1, 0);
        End_Semi_View(*w);
        EXPECT_EQ(w->CVParameters.View, tech == Tech_CV ? 0 : 2) << tech;
        EXPECT_EQ(w->MCCVParameters.View, tech == Tech_MCCV ? 0 : 2) << tech;
        EXPECT_EQ(w->CAParameters.Reg_On, 1) << tech;
        EXPECT_EQ(Semi_View_Shown(*w), 0) << tech;
    }
}

// The mouse zoom works in counts, as the zoom commands do: a drag never starts on a window in
// a transformed view, the MCCV semi views included.
TEST(TransformedView, NoDragStartsOnATransformedView) {
    struct Case {
        int16_t tech, semi, ca, channel_view;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {Tech_CV, 0, 0, 0, true},   {Tech_CV, 1, 0, 0, false}, {Tech_MCCV, 2, 0, 1, false},
        {Tech_MCCV, 1, 0, 2, true}, {Tech_CA, 0, 2, 0, false}, {Tech_MCCA, 0, 3, 0, false},
        {Tech_MCCA, 0, 0, 2, true}, {Tech_LSV, 1, 1, 0, true},
    };
    for (const Case& c : cases) {
        App_Globals g;
        auto w = std::make_unique<Exp_Data>();
        w->Slot = 0;
        g.Active_Slot = 0;
        w->EXParameters.Tech = c.tech;
        set_views(*w, c.semi, c.ca, c.channel_view);
        EXPECT_EQ(Accepts_Drag(*w, g), c.accepted)
            << "tech " << c.tech << " semi " << c.semi << " ca " << c.ca;
    }
}
