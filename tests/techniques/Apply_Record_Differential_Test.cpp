// The run start's Apply from the record equals the Apply of the dialog filled from that
// record, for every technique: over default values, each range's two ends and random values,
// as applied, as read back from a parameter file, as read from a sequence set-up and as a
// sequence step changes it, both give the same data file bytes, the same axis fields and run
// data, the same verdict, and the same instrument records built from the window.
#include "Dialog_Ranges.h"
#include "Dialog_Set.h"

#include "instrument/command_catalog.h"
#include "instrument/instrument_settings.h"
#include "instrument/sequence_file.h"
#include "instrument/sequence_runner.h"
#include "support/Scripted_Ui_Services.h"

#include <QCheckBox>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace dialog_set;

namespace {

// What the run reads of a window: its state, the interval fields of a sweep and every
// instrument record that reads the window.
struct Run_View {
    Window_State state;
    double dt = 0;
    int16_t dt_exp = 0, dt_mant = 0, init_dir = 0, channel_view = 0;
    // What the receiver reads beside the instrument's records: the end conditions in counts.
    int32_t cp_upper = 0, cp_lower = 0, cpe_min_current = 0;
    bool ok = false;
    std::vector<std::string> records;

    bool operator==(const Run_View& o) const {
        return state == o.state && dt == o.dt && dt_exp == o.dt_exp && dt_mant == o.dt_mant &&
               init_dir == o.init_dir && channel_view == o.channel_view && cp_upper == o.cp_upper &&
               cp_lower == o.cp_lower && cpe_min_current == o.cpe_min_current && ok == o.ok &&
               records == o.records;
    }
};

std::string Describe(const Run_View& v) {
    std::ostringstream out;
    out << "ok " << v.ok << " N " << v.state.points << " x " << v.state.x_min << ".."
        << v.state.x_max << " [" << v.state.x_label << "|" << v.state.y_label << "] fs "
        << v.state.fs_value << " dt " << v.dt << " limits " << v.cp_upper << " " << v.cp_lower
        << " " << v.cpe_min_current << " record bytes " << v.state.record.size();
    return out.str();
}

Run_View View_Of(Exp_Data& w) {
    Run_View v;
    v.state = State_Of(w);
    v.dt = w.EXParameters.Dt;
    v.dt_exp = w.EXParameters.Dt_Exp;
    v.dt_mant = w.EXParameters.Dt_Mant;
    v.init_dir = w.EXParameters.Init_Dir;
    v.channel_view = w.EXParameters.Channel_View;
    v.cp_upper = w.CPParameters.E_Upper_Counts;
    v.cp_lower = w.CPParameters.E_Lower_Counts;
    v.cpe_min_current = w.CPEParameters.Min_Current_Counts;
    v.ok = G().Para_OK;
    instrument::Record_Sources sources{&w, &w, G(), instrument::Instr()};
    for (const instrument::Catalog_Entry& e : instrument::Command_Catalog()) {
        if (e.Reads == instrument::Window_Need::None || !e.Build) continue;
        instrument::Link_Buf buf;
        instrument::Build_Notes notes;
        const auto outcome = instrument::Build_Command(e.Name, sources, buf, notes);
        std::string text = std::string(e.Name) + " " + std::to_string(static_cast<int>(outcome)) +
                           " " + std::to_string(buf.Link_Code) + " " + notes.Refusal + ":";
        for (int i = 0; i < buf.Link_Len && i < static_cast<int>(buf.Bytes.size()); ++i)
            text += " " + std::to_string(buf.Bytes[static_cast<size_t>(i)]);
        v.records.push_back(text);
    }
    return v;
}

class Apply_Record_Differential : public Dialog_Set_Fixture {
protected:
    // The dialog of the technique shown on a fresh window, with the row's lists and boxes
    // chosen and `typed` typed, then Apply: the window as applied, or false when refused.
    bool applied(int tech, const std::vector<std::pair<const char*, int>>& lists,
                 const std::vector<const char*>& boxes,
                 const std::vector<std::pair<QLineEdit*, QString>>& typed, Exp_Data& out) {
        show_on_fresh(tech, out);
        for (const auto& [list, index] : lists)
            Choose(*dialog, list, index);
        for (const char* box : boxes)
            if (auto* b = dialog->findChild<QCheckBox*>(box)) b->setChecked(true);
        for (const auto& [edit, text] : typed)
            edit->setText(text);
        dialog->SBApplyClick();
        return G().Para_OK;
    }

    // The two Applies on copies of `record`.
    void compare(const Exp_Data& record, const std::string& what) {
        Exp_Data by_dialog = record;
        target = &by_dialog;
        dialog->Values_to_Label();
        dialog->SBApplyClick();
        const Run_View a = View_Of(by_dialog);

        Exp_Data by_record = record;
        target = &by_record;
        dialog->Apply_Record(by_record);
        const Run_View b = View_Of(by_record);
        ++compared;
        if (a == b) return;
        std::string detail;
        const auto& ra = a.state.record;
        const auto& rb = b.state.record;
        for (size_t i = 0; i < std::min(ra.size(), rb.size()); ++i)
            if (ra[i] != rb[i]) {
                detail += "\n  file byte " + std::to_string(i) + ": " + std::to_string(ra[i]) +
                          " / " + std::to_string(rb[i]);
                break;
            }
        for (size_t i = 0; i < std::min(a.records.size(), b.records.size()); ++i)
            if (a.records[i] != b.records[i]) {
                detail +=
                    "\n  " + a.records[i].substr(0, 200) + "\n  " + b.records[i].substr(0, 200);
                break;
            }
        ADD_FAILURE() << what << "\n  dialog: " << Describe(a) << "\n  record: " << Describe(b)
                      << (a.state.record != b.state.record ? "\n  the file bytes differ" : "")
                      << (a.state.x != b.state.x ? "\n  the x arrays differ" : "")
                      << (a.records != b.records ? "\n  the instrument records differ" : "")
                      << detail;
    }

    // The record as applied, as read back from its parameter file, as read from a sequence
    // set-up, and as a sequence step changes it (its scan rate or applied potential).
    void every_source(const Exp_Data& applied_record, const std::string& what) {
        const int16_t tech = applied_record.EXParameters.Tech;
        compare(applied_record, what + " / as applied");

        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(ecfiles::encode_data_file(applied_record, G(), 0, false, bytes, error))
            << error;
        Exp_Data read;
        Init_New_Window(read, G(), tech);
        ASSERT_TRUE(ecfiles::decode_data_file(bytes.data(), bytes.size(), read, G(), 0).ok);
        compare(read, what + " / read from its file");

        Exp_Data set_up;
        Init_New_Window(set_up, G(), tech);
        StandParameters stand = G().Stand_Params[0];
        // The set-up file holds the techniques a sequence can run (codes 0..16).
        const auto step = sequence::Read_Setup(sequence::Write_Setup(
            {1, false, {{tech, {}, sequence::Records_Of(applied_record, stand)}}}));
        if (tech <= golb::Tech_MCCV) {
            ASSERT_TRUE(step.Ok) << step.Error;
            sequence::Put_Records(step.Value.Steps.at(0).Records, tech, set_up, stand);
            compare(set_up, what + " / read from a sequence set-up");
        }

        Exp_Data stepped = applied_record;
        bool changed = false;
        if (int16_t* rate = sequence::Scan_Rate_Of(stepped)) {
            *rate = static_cast<int16_t>(std::min(*rate + 125, 25000));
            changed = true;
        }
        if (int16_t* e = sequence::E_Applied_Of(stepped)) {
            *e = static_cast<int16_t>(std::min(*e + 10, 3275));
            changed = true;
        }
        if (changed) compare(stepped, what + " / changed by a sequence step");
        // A step's scan rate just above the automatic filter's 20000 mV/s boundary, which
        // a linear sweep runs at 20000 mV/s.
        if (int16_t* rate = sequence::Scan_Rate_Of(stepped)) {
            *rate = 20100;
            compare(stepped, what + " / stepped to 20100 mV/s");
        }
    }

    int compared = 0;
};

} // namespace

TEST_F(Apply_Record_Differential, ApplyFromTheRecordEqualsApplyOnTheDialog) {
    const std::vector<Range_Row> rows = Rows();
    std::mt19937 random(61);
    int taken = 0;
    for (int tech : Techniques) {
        SCOPED_TRACE("technique " + std::to_string(tech));
        Exp_Data record;
        ASSERT_TRUE(applied(tech, {}, {}, {}, record));
        every_source(record, "defaults");
        if (tech == golb::Tech_CPE) {
            // A file that holds the automatic capacitor choice with another capacitor: the
            // dialog shows the automatic one, "Small".
            Exp_Data odd = record;
            odd.CPEParameters.Cap_Auto = 1;
            odd.CPEParameters.Stab_Cap = 2;
            compare(odd, "an automatic capacitor stored as Large");
        }

        // Each range's two ends, one edit at a time.
        for (const Range_Row& row : rows) {
            if (row.tech != tech) continue;
            for (long end : {row.low, row.high}) {
                if (!dialog || dialog->Tech() != tech) dialog = Make(tech);
                QLineEdit* edit = Row_Edit(*dialog, row);
                std::vector<std::pair<QLineEdit*, QString>> typed;
                for (const auto& [name, text] : row.typed)
                    typed.emplace_back(Edit(*dialog, name), text);
                typed.emplace_back(edit, QString::number(end));
                if (applied(tech, row.lists, row.boxes, typed, record))
                    every_source(record, std::string(row.edit) + " = " + std::to_string(end));
            }
        }

        // Random values in every edit whose range no list decides, with random lists.
        for (int attempt = 0, passed = 0; attempt < 12 && passed < 3; ++attempt) {
            std::vector<std::pair<QLineEdit*, QString>> typed;
            std::vector<std::pair<const char*, int>> lists;
            for (const Range_Row& row : rows) {
                if (row.tech != tech || !row.lists.empty() || !row.typed.empty()) continue;
                QLineEdit* edit = Row_Edit(*dialog, row);
                std::uniform_int_distribution<long> value(row.low, row.high);
                typed.emplace_back(edit, QString::number(value(random)));
            }
            // The lists a user can choose from: a list the dialog disables follows another.
            for (QComboBox* list : dialog->findChildren<QComboBox*>()) {
                if (list->count() < 2 || list->objectName().isEmpty() || !list->isEnabled())
                    continue;
                std::uniform_int_distribution<int> index(0, list->count() - 1);
                static std::deque<std::string> names;
                names.push_back(list->objectName().toStdString());
                lists.emplace_back(names.back().c_str(), index(random));
            }
            if (!applied(tech, lists, {}, typed, record)) continue;
            ++passed;
            ++taken;
            every_source(record, "random " + std::to_string(attempt));
        }
    }
    EXPECT_GT(taken, 30) << "random records that passed";
    EXPECT_GT(compared, 500); // the table ran
}
