// The nineteen technique dialogs made by technique code, one window of that technique for
// them to work on, and what a window holds that an Apply may change (its record as the data
// file writes it, its run data and its data flags).
#pragma once

#include "datafiles/data_file.h"
#include "records/app_globals.h"
#include "records/exp_data.h"
#include "records/golb_var.h"
#include "support/Scripted_Ui_Services.h"
#include "techniques/TCA_ParaF.h"
#include "techniques/TCPE_ParaF.h"
#include "techniques/TCP_ParaF.h"
#include "techniques/TCV_ParaF.h"
#include "techniques/TDA_ParaF.h"
#include "techniques/TDCPA_ParaF.h"
#include "techniques/TDPSV_ParaF.h"
#include "techniques/TDP_ParaF.h"
#include "techniques/TDSCP_ParaF.h"
#include "techniques/TLSSV_ParaF.h"
#include "techniques/TLSV_ParaF.h"
#include "techniques/TMCA_ParaF.h"
#include "techniques/TMCCA_ParaF.h"
#include "techniques/TMCCV_ParaF.h"
#include "techniques/TNP_ParaF.h"
#include "techniques/TOP_ParaF.h"
#include "techniques/TPara_Dialog.h"
#include "techniques/TSCP_ParaF.h"
#include "techniques/TSWSV_ParaF.h"
#include "techniques/TSW_ParaF.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <array>
#include <bitset>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace dialog_set {

// Every technique that has a dialog.
inline const std::vector<int> Techniques = {
    golb::Tech_CV,   golb::Tech_LSV,  golb::Tech_CA,   golb::Tech_CPE,  golb::Tech_DCPA,
    golb::Tech_CP,   golb::Tech_OP,   golb::Tech_SW,   golb::Tech_NP,   golb::Tech_DSCP,
    golb::Tech_LSSV, golb::Tech_DP,   golb::Tech_SWSV, golb::Tech_DPSV, golb::Tech_MCA,
    golb::Tech_SCP,  golb::Tech_MCCV, golb::Tech_MCCA, golb::Tech_DA};

inline std::unique_ptr<TPara_Dialog> Make(int tech) {
    switch (tech) {
    case golb::Tech_CV:
        return std::make_unique<TCV_ParaF>();
    case golb::Tech_LSV:
        return std::make_unique<TLSV_ParaF>();
    case golb::Tech_CA:
        return std::make_unique<TCA_ParaF>();
    case golb::Tech_CPE:
        return std::make_unique<TCPE_ParaF>();
    case golb::Tech_DCPA:
        return std::make_unique<TDCPA_ParaF>();
    case golb::Tech_CP:
        return std::make_unique<TCP_ParaF>();
    case golb::Tech_OP:
        return std::make_unique<TOP_ParaF>();
    case golb::Tech_SW:
        return std::make_unique<TSW_ParaF>();
    case golb::Tech_NP:
        return std::make_unique<TNP_ParaF>();
    case golb::Tech_DSCP:
        return std::make_unique<TDSCP_ParaF>();
    case golb::Tech_LSSV:
        return std::make_unique<TLSSV_ParaF>();
    case golb::Tech_DP:
        return std::make_unique<TDP_ParaF>();
    case golb::Tech_SWSV:
        return std::make_unique<TSWSV_ParaF>();
    case golb::Tech_DPSV:
        return std::make_unique<TDPSV_ParaF>();
    case golb::Tech_MCA:
        return std::make_unique<TMCA_ParaF>();
    case golb::Tech_SCP:
        return std::make_unique<TSCP_ParaF>();
    case golb::Tech_MCCV:
        return std::make_unique<TMCCV_ParaF>();
    case golb::Tech_MCCA:
        return std::make_unique<TMCCA_ParaF>();
    case golb::Tech_DA:
        return std::make_unique<TDA_ParaF>();
    default:
        return nullptr;
    }
}

inline QLineEdit* Edit(QWidget& dialog, const char* name) {
    auto* edit = dialog.findChild<QLineEdit*>(name);
    EXPECT_NE(edit, nullptr) << name;
    return edit;
}

inline void Choose(QWidget& dialog, const char* list, int index) {
    auto* box = dialog.findChild<QComboBox*>(list);
    ASSERT_NE(box, nullptr) << list;
    box->setCurrentIndex(index);
}

// What an Apply may change in a window.
struct Window_State {
    std::vector<uint8_t> record; // the data file's bytes, parameters only
    std::vector<int32_t> x;
    int32_t points = 0;
    int32_t x_min = 0, x_max = 0, y_min = 0, y_max = 0;
    std::string x_label, y_label;
    double fs_value = 0;
    int16_t zero_index = 0;
    std::array<int32_t, Exp_Data::Seg_Ends_Size> seg_ends{};
    std::bitset<256> segments;
    bool has_data = false, apply_pending = false;
    std::vector<int32_t> y;

    bool operator==(const Window_State& o) const {
        return record == o.record && x == o.x && points == o.points && x_min == o.x_min &&
               x_max == o.x_max && y_min == o.y_min && y_max == o.y_max && x_label == o.x_label &&
               y_label == o.y_label && fs_value == o.fs_value && zero_index == o.zero_index &&
               seg_ends == o.seg_ends && segments == o.segments && has_data == o.has_data &&
               apply_pending == o.apply_pending && y == o.y;
    }
};

inline Window_State State_Of(const Exp_Data& w) {
    Window_State s;
    std::string error;
    EXPECT_TRUE(ecfiles::encode_data_file(w, G(), w.Slot, false, s.record, error)) << error;
    s.x = w.X_Data;
    s.points = w.EXParameters.Points_Expected;
    s.x_min = w.X_Min;
    s.x_max = w.X_Max;
    s.y_min = w.Y_Min;
    s.y_max = w.Y_Max;
    s.x_label = w.X_Label;
    s.y_label = w.Y_Label;
    s.fs_value = w.FS_Value;
    s.zero_index = w.Zero_Index;
    s.seg_ends = w.Seg_Ends;
    s.segments = w.CV_Segments;
    s.has_data = w.Has_Data;
    s.apply_pending = w.Apply_Pending;
    s.y = w.Y_Data;
    return s;
}

// One dialog of the set at a time, working on the window the test points `target` at, with
// the dialogs' hooks cleared and the user's answers scripted.
class Dialog_Set_Fixture : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_Globals();
        Para_Hooks() = Para_Dialog_Hooks{};
        G().Active_Slot = 0;
        G().Run_Slot = 0;
        Para_Hooks().Active_Window = [this] { return target; };
    }
    void TearDown() override {
        dialog.reset();
        Para_Hooks() = Para_Dialog_Hooks{};
    }

    // `w` made a new window of the technique and the technique's dialog (kept while the
    // technique stays the same) shown on it afresh, active, every control filled from it.
    void show_on_fresh(int tech, Exp_Data& w) {
        if (!dialog || dialog->Tech() != tech) {
            dialog.reset();
            dialog = Make(tech);
        }
        w = Exp_Data();
        Init_New_Window(w, G(), static_cast<int16_t>(tech));
        target = &w;
        dialog->hide();
        dialog->show();
        dialog->activateWindow();
        QCoreApplication::processEvents();
    }

    Scripted_Ui_Services ui;
    std::unique_ptr<TPara_Dialog> dialog;
    Exp_Data* target = nullptr;
};

} // namespace dialog_set
