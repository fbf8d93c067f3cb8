// The receiver's decisions: message parsing, data packets into a window, duplicate and
// missing packets, overload, the open-circuit average, the end of a run and of a series,
// events after a stop, and the timer tick's countdowns and watches.
#include "instrument/receiver.h"

#include "records/golb_var.h"
#include "records/technique_table.h"
#include "support/comma_locale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace instrument;
using namespace golb;

namespace {

// ---- messages as the instrument sends them ----

struct Bytes {
    Link_Buf m;
    explicit Bytes(int code) { m.Link_Code = code; }
    Bytes& b(int v) {
        m[m.Link_Len++] = static_cast<uint8_t>(v);
        return *this;
    }
    Bytes& w16(int v) { return b(v & 0xFF).b((v >> 8) & 0xFF); }
    Bytes& w24(int v) { return b(v & 0xFF).b((v >> 8) & 0xFF).b((v >> 16) & 0xFF); }
    Bytes& w32(uint32_t v) { return w16(v & 0xFFFF).w16(v >> 16); }
};

// 16-bit layout: four bytes, s, c, the samples; for two channels six bytes and the second
// channel's samples.
Link_Buf packet16(int s, const std::vector<int>& ch1, const std::vector<int>* ch2 = nullptr) {
    Bytes p(255);
    p.b(16).b(1).b(0).b(0).w16(s).w16(static_cast<int>(ch1.size()));
    for (int v : ch1)
        p.w16(v);
    if (ch2) {
        for (int i = 0; i < 6; ++i)
            p.b(0);
        for (int v : *ch2)
            p.w16(v);
    }
    return p.m;
}

// 24-bit layout: three bytes, sequence, c, the samples; for MCA four bytes, c2 and the
// second channel's samples.
Link_Buf packet24(int seq, const std::vector<int>& ch1, const std::vector<int>* ch2 = nullptr) {
    Bytes p(255);
    p.b(24).b(1).b(0).w16(seq).w16(static_cast<int>(ch1.size()));
    for (int v : ch1)
        p.w24(v);
    if (ch2) {
        for (int i = 0; i < 4; ++i)
            p.b(0);
        p.w16(static_cast<int>(ch2->size()));
        for (int v : *ch2)
            p.w24(v);
    }
    return p.m;
}

Link_Buf event(int number) {
    return Bytes(55).b(88).b(number).m;
}

// ---- a port that writes down what it is asked to do ----

class Recording_Port : public ReceiverPortSet {
public:
    explicit Recording_Port(App_Globals& g) : g_(g) {}

    std::vector<std::string> lines;
    std::vector<int32_t> plots;
    int stops = 0, next_runs = 0, finished_shown = 0;
    bool stop_refused = false;
    bool send_fails = false;
    bool please_wait = false;
    bool save_fails = false;
    std::vector<std::string> saved;

    bool has(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    int count(const std::string& line) const {
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

    bool send(const std::string& name, bool) override {
        lines.push_back("send " + name);
        return !send_fails;
    }
    void link_log(const std::string& t) override { lines.push_back("link " + t); }
    void link_log_append(const std::string& t) override { lines.push_back("link+ " + t); }
    void run_log(const std::string& t) override { lines.push_back("run " + t); }
    void run_panel(int i, const std::string& t) override {
        lines.push_back("run panel " + std::to_string(i) + " " + t);
    }
    void active_panel(int i, const std::string& t) override {
        lines.push_back("active panel " + std::to_string(i) + " " + t);
    }
    void main_panel(int i, const std::string& t) override {
        lines.push_back("main panel " + std::to_string(i) + " " + t);
    }
    void box(BoxKind, const std::string& t) override { lines.push_back("box " + t); }
    void lamp_show() override { lines.push_back("lamp shown"); }
    void lamp_paint(LampLook look) override {
        lines.push_back(look == LampLook::Red ? "lamp red" : "lamp gray");
    }
    void animate(bool on) override { lines.push_back(on ? "animate" : "still"); }
    void plot_new_points(int32_t upto) override { plots.push_back(upto); }
    // The stop path as far as the receiver sees it: the run is no longer active.
    void stop_run() override {
        ++stops;
        lines.push_back("stop");
        if (!stop_refused) g_.Run_Active = false;
    }
    void start_next_run() override {
        ++next_runs;
        lines.push_back("next run");
    }
    void next_phase(int kind) override { lines.push_back("phase " + std::to_string(kind)); }
    void receiver_interval(int ms) override { lines.push_back("interval " + std::to_string(ms)); }
    void run_button_caption(const std::string& t) override { lines.push_back("caption " + t); }
    void show_finished_run(bool peaks, int32_t count) override {
        ++finished_shown;
        lines.push_back(std::string("finished ") + (peaks ? "peaks " : "") + std::to_string(count));
    }
    void focus_run_window() override { lines.push_back("focus"); }
    bool save_run(const std::string& path) override {
        saved.push_back(path);
        return !save_fails;
    }
    bool please_wait_showing() override { return please_wait; }
    void show_please_wait() override {
        please_wait = true;
        lines.push_back("please wait shown");
    }
    void close_please_wait() override {
        please_wait = false;
        lines.push_back("please wait closed");
    }
    void please_wait_text(const std::string& t) override { lines.push_back("wait text " + t); }
    void show_ocp(int16_t mv) override { lines.push_back("ocp " + std::to_string(mv)); }
    void eng_line(int32_t i, int32_t v) override {
        lines.push_back("eng " + std::to_string(i) + ", " + std::to_string(v));
    }
    void cpe_add_line(int kind, double x) override {
        lines.push_back("cpe " + std::to_string(kind) + " " + std::to_string(x));
    }
    void cpe_close() override { lines.push_back("cpe close"); }
    bool sequence_showing() override { return false; }
    void sequence_next_step() override {}
    void show_run_count(int16_t runs) override { lines.push_back("runs " + std::to_string(runs)); }
    void refresh_run_options() override { lines.push_back("run options"); }
    void show_between_runs(int next) override {
        lines.push_back("between " + std::to_string(next));
    }
    void end_between_runs() override { lines.push_back("between over"); }
    void show_link_error() override { lines.push_back("link error shown"); }
    void about_firmware(const std::string& t) override { lines.push_back("about " + t); }
    void set_stir_captions(bool) override {}
    void hcb9_box_unchecked() override { lines.push_back("hcb9 box off"); }
    void select_q5_stand() override { lines.push_back("q5"); }
    void show_link_status() override { lines.push_back("link status"); }
    void show_ir_result(const IrResult&) override { lines.push_back("ir shown"); }
    void link_lost() override { lines.push_back("link lost"); }

private:
    App_Globals& g_;
};

class Receiver : public testing::Test {
protected:
    App_Globals g;
    Instrument_Settings s;
    ReceiverState r;
    Exp_Data w;
    Recording_Port port{g};

    std::string folder = "/data"; // the series' folder
    ReceiverContext ctx() { return ReceiverContext{&w, &w, g, s, r, folder}; }

    // The window of slot 0 running `tech` with N = n, as the run start leaves it.
    void start(int16_t tech, int32_t n) {
        ASSERT_TRUE(Set_Technique_Defaults(w, g, tech));
        Set_Data_Range(w, tech);
        w.EXParameters.Points_Expected = n;
        g.Run_Slot = 0;
        g.Active_Slot = 0;
        g.Run_Active = true;
        g.Take_Aux_Data(0);
        begin_run_receiver(r, w);
        port.lines.clear();
    }

    // A series of `runs` with automatic saves under `base`, numbered from `number`.
    void auto_saved_series(int16_t runs, int16_t number, const char* base) {
        w.BetweenExp.Runs = runs;
        w.BetweenExp.Start_Run_Number = number;
        w.BetweenExp.Base_Name = base;
        w.BetweenExp.Auto_Save = true;
        w.BetweenExp.Series_Armed = true;
    }

    PacketFate feed(const Link_Buf& m) {
        auto c = ctx();
        return handle_data_packet(c, port, m);
    }
    void message(const Link_Buf& m) {
        auto c = ctx();
        process_message(c, port, m);
    }
    void tick(int messages = 0, int ms = 250) {
        auto c = ctx();
        TickInput in;
        in.interval_ms = ms;
        in.messages = messages;
        receiver_tick(c, port, in);
    }

    int32_t aux1(int i) const { return g.Aux_Data_1[0][static_cast<size_t>(i)]; }
    int32_t aux2(int i) const { return g.Aux_Data_2[0][static_cast<size_t>(i)]; }
    std::vector<int32_t> first(const std::vector<int32_t>& a, int n) const {
        return std::vector<int32_t>(a.begin(), a.begin() + n);
    }
};

} // namespace

// ---- parsing ----------------------------------------------------------------------------------

TEST(Receiver_Parse, DataPacketsOfBothLayouts) {
    const std::vector<int> two{7, -8};
    struct Case {
        const char* what;
        Link_Buf m;
        PacketLayout layout;
        bool two_channels;
        bool ok;
        uint16_t index;
        std::vector<int32_t> ch1, ch2;
    };
    Link_Buf short_count = packet16(3, {1, 2, 3});
    short_count.Link_Len -= 1; // the last sample's second byte is missing
    Link_Buf short_ch2 = packet16(3, {1, 2}, &two);
    short_ch2.Link_Len -= 1;
    Link_Buf short24 = packet24(2, {1, 2});
    short24.Link_Len -= 3;
    const std::vector<int> three{4, 5, 6};
    Link_Buf long_c2 = packet24(2, {1}, &three);
    long_c2.Link_Len -= 1; // c2 says 3 but the last sample is cut
    Link_Buf header = Bytes(255).b(16).b(1).b(0).b(0).b(1).m; // stops inside s

    const Case cases[] = {
        {"16-bit",
         packet16(65535, {-1, 32767, -32768}),
         PacketLayout::Bits16,
         false,
         true,
         65535,
         {-1, 32767, -32768},
         {}},
        {"16-bit two channels",
         packet16(10, {1, 2}, &two),
         PacketLayout::Bits16,
         true,
         true,
         10,
         {1, 2},
         {7, -8}},
        {"24-bit",
         packet24(9, {-1, 8388607, -8388608}),
         PacketLayout::Bits24,
         false,
         true,
         9,
         {-1, 8388607, -8388608},
         {}},
        {"24-bit MCA",
         packet24(0, {5}, &three),
         PacketLayout::Bits24,
         true,
         true,
         0,
         {5},
         {4, 5, 6}},
        {"empty", packet16(4, {}), PacketLayout::Bits16, false, true, 4, {}, {}},
        {"count past the length", short_count, PacketLayout::Bits16, false, false, 0, {}, {}},
        {"second channel past the length", short_ch2, PacketLayout::Bits16, true, false, 0, {}, {}},
        {"24-bit count past the length", short24, PacketLayout::Bits24, false, false, 0, {}, {}},
        {"second count past the length", long_c2, PacketLayout::Bits24, true, false, 0, {}, {}},
        {"header cut", header, PacketLayout::Bits16, false, false, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataPacket p;
        EXPECT_EQ(parse_data_packet(c.m, c.layout, c.two_channels, p), c.ok);
        EXPECT_EQ(p.index, c.index);
        EXPECT_EQ(p.ch1, c.ch1);
        EXPECT_EQ(p.ch2, c.ch2);
    }
}

TEST(Receiver_Parse, FirmwareVersionAndItsWarning) {
    const auto reply = parse_firmware_reply(Bytes(1).b('5').b('1').b('2').b('s').b(2).m);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->version, "2.15");
    EXPECT_DOUBLE_EQ(reply->number, 2.15);
    EXPECT_TRUE(reply->Has_Ch2_Board);
    EXPECT_FALSE(parse_firmware_reply(Bytes(1).b('5').b('1').b('2').b('s').b(0).m)->Has_Ch2_Board);
    EXPECT_FALSE(parse_firmware_reply(Bytes(1).b('5').b('1').m));

    EXPECT_TRUE(firmware_needs_warning(2.00, false));
    EXPECT_FALSE(firmware_needs_warning(2.01, false)); // 2.01 + 0.01 is not below 2.02
    EXPECT_FALSE(firmware_needs_warning(2.15, false));
    EXPECT_TRUE(firmware_needs_warning(9.00, false));
    EXPECT_FALSE(firmware_needs_warning(9.00, true));
    EXPECT_TRUE(firmware_needs_warning(0.0, true)); // characters that are no number
}

// Under a German locale (a decimal comma) the version is still 2.15, and no warning comes.
TEST(Receiver_Parse, FirmwareVersionWhateverTheProcessLocale) {
    test_support::Comma_Numeric_Locale comma;
    if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma can be had";
    const auto reply = parse_firmware_reply(Bytes(1).b('5').b('1').b('2').b('s').b(0).m);
    ASSERT_TRUE(reply);
    EXPECT_DOUBLE_EQ(reply->number, 2.15);
    EXPECT_FALSE(firmware_needs_warning(reply->number, false));
}

TEST(Receiver_Parse, ErrorAndIRResult) {
    EXPECT_EQ(parse_error(Bytes(10).b(81).b('a').b('b').m).text, "Error # 81ab");
    EXPECT_EQ(parse_error(Bytes(10).m).text, "Error # 0");

    Bytes ir(55);
    ir.b(238).w32(1500).w32(45);
    for (int i = 9; i < 19; ++i)
        ir.b(0);
    ir.b(80).w32(300).b(2);
    const auto result = parse_ir_result(ir.m);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->R, 1500u);
    EXPECT_EQ(result->RC, 45u);
    EXPECT_EQ(result->To_Compensate, 80);
    EXPECT_EQ(result->UCR, 300u);
    EXPECT_EQ(result->User_R, 1200);
    EXPECT_EQ(result->Cap_Index, 2);
    ir.m.Link_Len = 24;
    EXPECT_FALSE(parse_ir_result(ir.m));
}

// ---- storing ----------------------------------------------------------------------------------

TEST_F(Receiver, PacketsOfEachKindGoWhereTheTechniqueKeepsThem) {
    struct Case {
        const char* what;
        int16_t tech;
        int16_t sign;
        Link_Buf m;
        int32_t point_index;
        std::vector<int32_t> recv, raw, y, aux1, aux2;
    };
    const std::vector<int> ch2{-5, 6, 7};
    const std::vector<int> mca2{100, -200};
    const Case cases[] = {
        {"CV",
         Tech_CV,
         -1,
         packet16(0, {10, -20, 30}),
         2,
         {10, -20, 30},
         {10, -20, 30},
         {-10, 20, -30},
         {0, 0, 0},
         {0, 0, 0}},
        {"DSCP ignores the sign",
         Tech_DSCP,
         -1,
         packet16(0, {10, -20}),
         1,
         {10, -20},
         {10, -20},
         {10, -20},
         {0, 0},
         {0, 0}},
        {"SW pairs: first minus second, both kept",
         Tech_SW,
         1,
         packet16(0, {50, 20, 40, 45}),
         3,
         {50, 20, 40, 45},
         {30, -5},
         {30, -5},
         {50, 40},
         {20, 45}},
        {"DP pairs negated",
         Tech_DP,
         -1,
         packet16(0, {50, 20, 40, 45}),
         3,
         {50, 20, 40, 45},
         {-30, 5},
         {30, -5},
         {0, 0},
         {0, 0}},
        {"MCCV second channel",
         Tech_MCCV,
         1,
         packet16(0, {1, 2, 3}, &ch2),
         2,
         {1, 2, 3},
         {1, 2, 3},
         {1, 2, 3},
         {-5, 6, 7},
         {-5, 6, 7}},
        {"CPE 24-bit",
         Tech_CPE,
         -1,
         packet24(0, {-9000, 8000}),
         1,
         {-9000, 8000},
         {-9000, 8000},
         {9000, -8000},
         {0, 0},
         {0, 0}},
        {"CP keeps the sign",
         Tech_CP,
         -1,
         packet24(0, {-9000, 8000}),
         1,
         {-9000, 8000},
         {-9000, 8000},
         {-9000, 8000},
         {0, 0},
         {0, 0}},
        {"MCA negated, second channel too",
         Tech_MCA,
         1,
         packet24(0, {300, -400}, &mca2),
         1,
         {-300, 400},
         {-300, 400},
         {-300, 400},
         {-100, 200},
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w = Exp_Data();
        g.Release_Aux_Data(0);
        start(c.tech, 100);
        w.EXParameters.Sign = c.sign;
        w.CPEParameters.End_Flags = 0;
        w.CPParameters.Upper_On = w.CPParameters.Lower_On = 0;
        EXPECT_EQ(feed(c.m), PacketFate::Stored);
        EXPECT_EQ(w.Point_Index, c.point_index);
        const int n = static_cast<int>(c.recv.size());
        const int points = static_cast<int>(c.raw.size());
        EXPECT_EQ(first(w.Recv_Data, n), c.recv);
        EXPECT_EQ(first(w.Raw_Data, points), c.raw);
        EXPECT_EQ(first(w.Y_Data, points), c.y);
        EXPECT_EQ(first(g.Aux_Data_1[0], points), c.aux1);
        EXPECT_EQ(first(g.Aux_Data_2[0], points), c.aux2);
        EXPECT_TRUE(port.has("run panel 1 Run in progress"));
        EXPECT_TRUE(port.has("main panel 1 Run in progress"));
        ASSERT_EQ(port.plots.size(), 1u);
        EXPECT_EQ(port.plots.back(), c.point_index);
        port.plots.clear();
    }
}

TEST_F(Receiver, APulsePairIsFormedWhenItsSecondSampleComesWhateverThePacketSize) {
    start(Tech_SW, 100);
    w.EXParameters.Sign = 1;
    feed(packet16(0, {50, 20, 40}));
    // Pair 0 is complete, sample 2 waits for its partner: only point 0 is drawn.
    EXPECT_EQ(w.Raw_Data[0], 30);
    EXPECT_EQ(w.Raw_Data[1], 0);
    EXPECT_EQ(port.plots.back(), 1);
    feed(packet16(3, {45, 10, 4}));
    EXPECT_EQ(w.Raw_Data[1], 40 - 45);
    EXPECT_EQ(w.Raw_Data[2], 10 - 4);
    EXPECT_EQ(aux1(1), 40);
    EXPECT_EQ(aux2(1), 45);
    EXPECT_EQ(port.plots.back(), 5);
}

TEST_F(Receiver, SegmentNumberOfACVRun) {
    start(Tech_CV, 100);
    w.CVParameters.Segments = 2;
    w.Seg_Ends[1] = 3; // points 0..2 are segment 1
    w.Seg_Ends[2] = 6;
    // The segment of the last point stored before the packet.
    feed(packet16(0, {1, 2, 3}));
    feed(packet16(3, {1, 2, 3}));
    EXPECT_EQ(port.count("run panel 1 1 - Segment"), 2);
    feed(packet16(6, {1}));
    EXPECT_TRUE(port.has("run panel 1 2 - Segment"));
}

TEST_F(Receiver, APacketThatDoesNotFitItsLengthIsRejected) {
    start(Tech_CV, 100);
    feed(packet16(0, {1, 2}));
    Link_Buf bad = packet16(2, {3, 4, 5});
    bad.Link_Len = 12; // the count says three samples, the length holds two
    EXPECT_EQ(feed(bad), PacketFate::Rejected);
    EXPECT_EQ(w.Point_Index, 1);
    EXPECT_EQ(w.Recv_Data[2], 0);
    EXPECT_TRUE(port.has(std::string("link ") + text_packet_rejected));
    // The next packet shows the gap: the run is stopped.
    feed(packet16(5, {6}));
    EXPECT_EQ(port.stops, 1);
}

TEST_F(Receiver, NothingIsWrittenPastTheEndOfTheArrays) {
    // An SW run of 40000 points would need 80000 samples; the arrays end at index 64000.
    start(Tech_SW, 40000);
    w.Point_Index = 63995;
    r.Last_Seq = 63995 - 9;
    r.Next_Start = (63996) % 65536;
    std::vector<int> samples(10, 7);
    EXPECT_EQ(feed(packet16(63996, samples)), PacketFate::Finished);
    EXPECT_EQ(w.Point_Index, 64000);
    EXPECT_TRUE(port.has(std::string("link ") + text_packet_past_end));
    // What the arrays hold: whole pairs up to samples 63998 and 63999; the sample at 64000
    // waits for a partner that has no place.
    EXPECT_EQ(w.EXParameters.Points_Received, 31999);
    EXPECT_FALSE(g.Run_Active);

    // A 24-bit run the same way.
    w = Exp_Data();
    start(Tech_CPE, 64000);
    w.CPEParameters.End_Flags = 0;
    w.Point_Index = 63998;
    EXPECT_EQ(feed(packet24(0, {1, 2, 3, 4, 5})), PacketFate::Finished);
    EXPECT_EQ(w.Point_Index, 64000);
    EXPECT_EQ(w.Raw_Data[64000], 2);
}

// ---- duplicates and gaps ----------------------------------------------------------------------

TEST_F(Receiver, StartIndicesAcrossTheWrap) {
    start(Tech_CV, 64000);
    r.Last_Seq = 65525;
    r.Next_Start = 65530;
    w.Point_Index = 999;
    feed(packet16(65530, {1, 2, 3, 4, 5}));
    EXPECT_EQ(r.Next_Start, 65535);
    feed(packet16(65535, std::vector<int>(10, 1)));
    EXPECT_EQ(r.Next_Start, 9);
    EXPECT_EQ(feed(packet16(9, {1})), PacketFate::Stored);
    EXPECT_EQ(port.stops, 0);
    EXPECT_EQ(w.Point_Index, 999 + 16);
}

TEST_F(Receiver, ARepeatedPacketChangesNothingAlsoNearTheWrap) {
    struct Case {
        const char* what;
        int first_s;
        int count;
    };
    const Case cases[] = {
        {"mid-run", 100, 4}, {"ending past the wrap", 65530, 10}, {"ending at the wrap", 65532, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w = Exp_Data();
        start(Tech_CV, 64000);
        r.Last_Seq = c.first_s - 10;
        r.Next_Start = c.first_s;
        w.Point_Index = 500;
        const std::vector<int> samples(static_cast<size_t>(c.count), 3);
        feed(packet16(c.first_s, samples));
        const int32_t last = r.Last_Seq, next = r.Next_Start, index = w.Point_Index;
        port.lines.clear();
        port.plots.clear();
        EXPECT_EQ(feed(packet16(c.first_s, samples)), PacketFate::Repeated);
        EXPECT_EQ(port.lines, (std::vector<std::string>{"run panel 1 Run in progress",
                                                        "main panel 1 Run in progress",
                                                        "run Same data packet"}));
        EXPECT_TRUE(port.plots.empty());
        EXPECT_EQ(r.Last_Seq, last);
        EXPECT_EQ(r.Next_Start, next);
        EXPECT_EQ(w.Point_Index, index);
        EXPECT_EQ(port.stops, 0);
        // And the run goes on with the packet that follows.
        EXPECT_EQ(feed(packet16(next, {1})), PacketFate::Stored);
    }
}

TEST_F(Receiver, AMissingPacketStopsTheRunWithThePointsBeforeIt) {
    start(Tech_CV, 8);
    w.Recv_Data.assign(w.Recv_Data.size(), -1); // what an earlier run left
    w.Raw_Data.assign(w.Raw_Data.size(), -1);
    feed(packet16(0, {1, 2, 3}));
    port.lines.clear();
    // Samples 3..5 never came; this packet's samples belong to points 6..11, and stored after
    // point 2 they would sit at points 3..8, where they were not measured.
    EXPECT_EQ(feed(packet16(6, {7, 8, 9, 10, 11, 12})), PacketFate::Gap);
    EXPECT_EQ(port.stops, 1);
    EXPECT_TRUE(port.has(std::string("box ") + text_packets_missing));
    EXPECT_TRUE(port.has("run * Data missing after sample 2: 3 samples lost, the 6 received "
                         "after them not stored"));
    EXPECT_EQ(first(w.Recv_Data, 5), (std::vector<int32_t>{1, 2, 3, -1, -1}));
    EXPECT_EQ(first(w.Raw_Data, 5), (std::vector<int32_t>{1, 2, 3, -1, -1}));
    EXPECT_EQ(w.Point_Index, 2);
    EXPECT_EQ(r.Last_Seq, 0);
    EXPECT_EQ(r.Next_Start, 3);
    // The stop ended the run: no end of run on top of it, and later packets are ignored.
    EXPECT_FALSE(port.has("link End of Run"));
    EXPECT_EQ(port.finished_shown, 0);
    EXPECT_EQ(feed(packet16(12, {1})), PacketFate::Ignored);
    const auto stop = std::find(port.lines.begin(), port.lines.end(), "stop");
    const auto box =
        std::find(port.lines.begin(), port.lines.end(), std::string("box ") + text_packets_missing);
    EXPECT_LT(stop, box);
}

TEST_F(Receiver, AGapWhoseStopIsRefusedEndsTheRunOnceWithThePointsBeforeIt) {
    start(Tech_CV, 5);
    port.stop_refused = true;
    feed(packet16(0, {1, 2}));
    EXPECT_EQ(feed(packet16(4, {1, 2, 3, 4})), PacketFate::Finished);
    EXPECT_EQ(port.count("link End of Run"), 1);
    EXPECT_EQ(w.EXParameters.Points_Received, 1);
    EXPECT_EQ(feed(packet16(8, {1})), PacketFate::Ignored);

    // A pulse run whose gap falls between the two samples of a pair keeps the whole pairs.
    w = Exp_Data();
    r = ReceiverState();
    start(Tech_DP, 5);
    feed(packet16(0, {1, 2, 3}));
    EXPECT_EQ(feed(packet16(5, {1, 2})), PacketFate::Finished);
    EXPECT_EQ(w.EXParameters.Points_Received, 0);
}

TEST_F(Receiver, AnOld24BitPacketIsDroppedSilently) {
    start(Tech_CPE, 100);
    w.CPEParameters.End_Flags = 0;
    feed(packet24(0, {1}));
    feed(packet24(1, {2}));
    port.lines.clear();
    EXPECT_EQ(feed(packet24(1, {9})), PacketFate::Dropped_Old);
    EXPECT_EQ(feed(packet24(0, {9})), PacketFate::Dropped_Old);
    EXPECT_EQ(w.Point_Index, 1);
    EXPECT_EQ(port.lines.size(), 4u); // only the two "Run in progress" panels each time
}

// The 24-bit packets are numbered one by one from 0 at the run's start. A number beyond the
// next one means packets were lost, and with them an unknown number of samples: what comes
// after cannot be placed, so the run stops with the points before the gap.
TEST_F(Receiver, AMissing24BitPacketStopsTheRunWithThePointsBeforeIt) {
    struct Case {
        const char* name;
        int16_t tech;
        std::vector<int> before_gap; // sequence numbers of the packets that came first
        int after;                   // the packet after the gap
        int32_t kept;                // Point_Index after it
        const char* log;
    };
    const Case cases[] = {
        {"OP, packet 1 lost",
         Tech_OP,
         {0},
         2,
         2,
         "run * Data missing after sample 2: 1 packet lost, the 3 received after them not stored"},
        {"CPE, packets 2..4 lost",
         Tech_CPE,
         {0, 1},
         5,
         5,
         "run * Data missing after sample 5: 3 packets lost, the 3 received after them not "
         "stored"},
        // The numbering starts at 0: a first packet numbered 1 comes after a lost packet 0.
        {"OP, its first packet lost",
         Tech_OP,
         {},
         1,
         -1,
         "run * Data missing at the start of the run: 1 packet lost, the 3 received after them "
         "not stored"},
        {"CP, its first two packets lost",
         Tech_CP,
         {},
         2,
         -1,
         "run * Data missing at the start of the run: 2 packets lost, the 3 received after them "
         "not stored"},
        {"MCA, packet 1 lost",
         Tech_MCA,
         {0},
         2,
         2,
         "run * Data missing after sample 2: 1 packet lost, the 3 received after them not stored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w = Exp_Data();
        r = ReceiverState();
        port.stops = 0;
        start(c.tech, 20);
        w.CPEParameters.End_Flags = 0;
        w.Recv_Data.assign(w.Recv_Data.size(), -7); // what an earlier run left
        w.Raw_Data.assign(w.Raw_Data.size(), -7);
        g.Aux_Data_1[0].assign(g.Aux_Data_1[0].size(), -7);
        const std::vector<int> ch2{1, 2, 3};
        const std::vector<int>* two = c.tech == Tech_MCA ? &ch2 : nullptr;
        for (int seq : c.before_gap)
            EXPECT_EQ(feed(packet24(seq, {1, 2, 3}, two)), PacketFate::Stored);
        EXPECT_EQ(feed(packet24(c.after, {40, 50, 60}, two)), PacketFate::Gap);
        EXPECT_EQ(w.Point_Index, c.kept);
        EXPECT_EQ(port.stops, 1);
        EXPECT_TRUE(port.has(c.log));
        EXPECT_TRUE(port.has(std::string("box ") + text_packets_missing));
        // Nothing of the packet after the gap is anywhere in the arrays.
        const auto untouched = [&](const std::vector<int32_t>& a) {
            return std::all_of(a.begin() + c.kept + 1, a.begin() + 20,
                               [](int32_t v) { return v == -7; });
        };
        EXPECT_TRUE(untouched(w.Recv_Data));
        EXPECT_TRUE(untouched(w.Raw_Data));
        EXPECT_TRUE(untouched(g.Aux_Data_1[0]));
        EXPECT_FALSE(r.CPE_Cond_Stop); // a gap is no end condition of a series' run
        EXPECT_EQ(feed(packet24(c.after + 1, {1})), PacketFate::Ignored);
    }
}

// A gap whose stop is refused (a dialog's check failed meanwhile) ends the run at once: a
// 24-bit run never waits for samples that will not come.
TEST_F(Receiver, A24BitGapWhoseStopIsRefusedEndsTheRunWithThePointsBeforeIt) {
    start(Tech_OP, 150);
    port.stop_refused = true;
    feed(packet24(0, {1, 2}));
    EXPECT_EQ(feed(packet24(2, {3, 4})), PacketFate::Finished);
    EXPECT_FALSE(g.Run_Active);
    EXPECT_EQ(port.count("link End of Run"), 1);
    EXPECT_EQ(w.EXParameters.Points_Received, 1);
    EXPECT_EQ(w.Point_Index, 1);
}

// ---- overload ---------------------------------------------------------------------------------

TEST_F(Receiver, TheFirstOverloadOfARunIsReportedOnce) {
    start(Tech_CV, 100);
    feed(packet16(0, {32767, 5})); // index 0 does not count
    EXPECT_FALSE(r.Overload_On);
    feed(packet16(2, {5, -32767, 32767}));
    EXPECT_TRUE(r.Overload_On);
    EXPECT_EQ(port.count("send COL_LED_ON"), 1);
    EXPECT_EQ(port.count("lamp shown"), 1);
    EXPECT_EQ(port.count("run * Current Overload"), 1);
    EXPECT_EQ(port.count("link+ * Current Overload"), 1);
    EXPECT_EQ(port.count("link * Current Overload"), 1); // 16-bit: on top as well
    feed(packet16(5, {32767}));
    EXPECT_EQ(port.count("send COL_LED_ON"), 1);

    // The lamp blinks on the ticks: grey on odd counts, red on even ones.
    port.lines.clear();
    tick(1);
    tick(1);
    EXPECT_EQ(port.lines, (std::vector<std::string>{"lamp gray", "lamp red"}));
}

TEST_F(Receiver, OverloadOfTheSecondChannelAndOf24BitSamples) {
    const std::vector<int> ch2{0, 32767};
    start(Tech_MCCV, 100);
    feed(packet16(0, {1, 2}, &ch2));
    EXPECT_TRUE(port.has("run * CH2-Current Overload"));

    w = Exp_Data();
    r = ReceiverState();
    start(Tech_CPE, 100);
    w.CPEParameters.End_Flags = 0;
    feed(packet24(0, {8388607 - 257}));
    EXPECT_FALSE(r.Overload_On);
    feed(packet24(1, {-(8388607 - 256)}));
    EXPECT_TRUE(r.Overload_On);
    EXPECT_TRUE(port.has("link+ * Current Overload"));
    EXPECT_FALSE(port.has("link * Current Overload")); // 24-bit: appended only
}

// ---- the open-circuit measurement and the engineering listing ---------------------------------

TEST_F(Receiver, OpenCircuitPacketsAreAveragedNotStored) {
    start(Tech_CV, 100);
    g.Run_Active = false;
    r.OCP_Measuring = true;
    // 838861 counts of the ±8388607.5 span are 1000 mV.
    EXPECT_EQ(feed(packet24(0, {838861 - 100, 838861 + 100})), PacketFate::Averaged);
    EXPECT_EQ(r.OCP_Value, 1000);
    EXPECT_TRUE(r.OCP_Valid);
    EXPECT_TRUE(port.has("ocp 1000"));
    EXPECT_EQ(w.Point_Index, -1);

    // An empty packet has no average: nothing changes.
    r.OCP_Valid = false;
    port.lines.clear();
    EXPECT_EQ(feed(packet24(1, {})), PacketFate::Averaged);
    EXPECT_EQ(r.OCP_Value, 1000);
    EXPECT_FALSE(r.OCP_Valid);
    EXPECT_TRUE(port.lines.empty());
}

TEST_F(Receiver, TheEngineeringWindowListsPackets) {
    start(Tech_CV, 100);
    g.Run_Active = false;
    r.Eng_Display = true;
    r.eng_layout = 1;
    EXPECT_EQ(feed(packet24(7, {-3, 4})), PacketFate::Listed);
    EXPECT_EQ(port.lines, (std::vector<std::string>{"eng 7, -3", "eng 8, 4"}));
    EXPECT_EQ(w.Point_Index, -1);
}

// The engineering window opened during a run lists the packets and the run still stores
// them: its data are not lost to the listing.
TEST_F(Receiver, ARunKeepsItsDataWhileTheEngineeringWindowLists) {
    start(Tech_CV, 100);
    r.Eng_Display = true;
    r.eng_layout = 0;
    EXPECT_EQ(feed(packet16(0, {5, 6, 7})), PacketFate::Stored);
    EXPECT_TRUE(port.has("eng 0, 5"));
    EXPECT_TRUE(port.has("eng 2, 7"));
    EXPECT_EQ(w.Recv_Data[0], 5);
    EXPECT_EQ(w.Recv_Data[2], 7);
    EXPECT_GE(w.Point_Index, 2);
}

// Until the run's time line has been started nothing of the run can come: a packet then is
// what an earlier acquisition (an open-circuit measurement ended just before) still sent. It
// is neither stored nor reported as data lost, whatever layout it has.
TEST_F(Receiver, PacketsBeforeTheRunsTimeLineStartsBelongToAnEarlierAcquisition) {
    struct Case {
        const char* name;
        int16_t tech;
        Link_Buf own_first; // the run's own first packet
    };
    const Case cases[] = {
        {"CV (16-bit) after open-circuit readings", Tech_CV, packet16(0, {5, 6})},
        {"DCPA (24-bit) after open-circuit readings", Tech_DCPA, packet24(0, {5, 6})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w = Exp_Data();
        r = ReceiverState();
        start(c.tech, 100);
        g.Run_Starting = true; // handed to the sequencer, time line not yet posted
        // Eight readings of 45 mV, numbered as the measurement numbered them.
        for (int seq = 30; seq < 38; ++seq)
            EXPECT_EQ(feed(packet24(seq, {37786, 37786, 37786})), PacketFate::Ignored);
        EXPECT_EQ(w.Point_Index, -1);
        EXPECT_TRUE(port.lines.empty()) << port.lines.front();
        EXPECT_EQ(r.Last_Seq, -1);

        g.Run_Starting = false; // "Tline_go" posted
        EXPECT_EQ(feed(c.own_first), PacketFate::Stored);
        EXPECT_EQ(w.Point_Index, 1);
        EXPECT_EQ(w.Recv_Data[0], 5);
        EXPECT_EQ(port.stops, 0);
    }
}

TEST_F(Receiver, DataWithoutARunAreIgnored) {
    start(Tech_CV, 100);
    g.Run_Active = false;
    EXPECT_EQ(feed(packet16(0, {1})), PacketFate::Ignored);
    EXPECT_TRUE(port.lines.empty());
}

// ---- the end of a run -------------------------------------------------------------------------

TEST_F(Receiver, TheLastPacketEndsTheRun) {
    start(Tech_CV, 5);
    w.EXParameters.Peak_Shape = 0;
    g.Para_OK = true;
    feed(packet16(0, {1, 2, 3}));
    EXPECT_TRUE(g.Run_Active);
    port.lines.clear();
    port.plots.clear();
    EXPECT_EQ(feed(packet16(3, {4, 5, 6, 7})), PacketFate::Finished);
    EXPECT_TRUE(port.plots.empty()); // the whole plot is drawn instead
    EXPECT_EQ(w.EXParameters.Points_Received, 5);
    EXPECT_FALSE(g.Run_Active);
    EXPECT_FALSE(g.Para_OK);
    EXPECT_TRUE(w.Has_Data);
    const std::vector<std::string> expected{"run panel 1 Run in progress",
                                            "main panel 1 Run in progress",
                                            "run panel 1 1 - Segment",
                                            "run panel 1 End of Run",
                                            "link End of Run",
                                            "interval 1000",
                                            "caption RUN",
                                            "run * Cell OFF",
                                            "main panel 1 Cell OFF",
                                            "link * Cell OFF",
                                            "finished peaks 5"};
    EXPECT_EQ(port.lines, expected);
    // A packet after the end is not stored.
    EXPECT_EQ(feed(packet16(7, {1})), PacketFate::Ignored);
}

TEST_F(Receiver, APulseRunEndsWhenItsLastPairIsComplete) {
    for (int16_t tech : {Tech_SW, Tech_SWSV, Tech_DP, Tech_DPSV}) {
        SCOPED_TRACE(technique::row(tech).name);
        w = Exp_Data();
        start(tech, 2); // points 0..2: samples 0..5
        w.EXParameters.Sign = 1;
        w.Raw_Data[2] = 999; // what an earlier run left at the last point
        // The packet ends at sample 4 = 2N: point 2 still waits for its second sample.
        EXPECT_EQ(feed(packet16(0, {10, 1, 20, 2, 30})), PacketFate::Stored);
        EXPECT_TRUE(g.Run_Active);
        EXPECT_EQ(feed(packet16(5, {3})), PacketFate::Finished);
        const int32_t diff = tech == Tech_DP || tech == Tech_DPSV ? 3 - 30 : 30 - 3;
        EXPECT_EQ(w.Raw_Data[2], diff);
        EXPECT_EQ(w.Y_Data[2], diff);
        EXPECT_EQ(w.EXParameters.Points_Received, 2);
    }
}

TEST(Receiver_Report, CellReportByEndState) {
    App_Globals g;
    struct Case {
        const char* what;
        int16_t tech;
        int16_t end_state;
        std::string run_log, link_log, main_panel;
    };
    const Case cases[] = {
        {"CV off", Tech_CV, 0, "* Cell OFF", "* Cell OFF", "Cell OFF"},
        {"CV at E initial", Tech_CV, 1, "* Cell ON @ -200", "* Cell ON @ -200", "Cell ON @ -200"},
        {"CV at E final", Tech_CV, 2, "* Cell ON @ 600", "* Cell ON @ 600", "Cell ON @ 600"},
        {"CV at End_E", Tech_CV, 3, "* Cell ON @ 150", "* Cell ON @ 150", "* Cell ON @ 150"},
        {"CP is off whatever", Tech_CP, 1, "* Cell OFF", "* Cell OFF", "Cell OFF"},
        {"CA at E start", Tech_CA, 1, "* Cell ON @ 50", "* Cell ON @ 50", "Cell ON @ 50"},
        {"MCCV has no potential to name", Tech_MCCV, 1, "* Cell ON", "* Cell ON", "Cell ON"},
        {"MCA always off", Tech_MCA, 2, "* Cell OFF", "", "Cell OFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Exp_Data w;
        ASSERT_TRUE(Set_Technique_Defaults(w, g, c.tech));
        w.EXParameters.End_State = c.end_state;
        w.EXParameters.End_E = 150;
        w.CVParameters.E_Initial = -200;
        w.CVParameters.E_Final = 600;
        w.CAParameters.E_Start = 50;
        const CellReport rep = cell_report_of(w);
        EXPECT_EQ(rep.run_log, c.run_log);
        EXPECT_EQ(rep.link_log, c.link_log);
        EXPECT_EQ(rep.main_panel, c.main_panel);
    }
}

TEST_F(Receiver, ACPERunEndsWhenTheCurrentFallsToATenth) {
    start(Tech_CPE, 100);
    w.EXParameters.Sign = 1;
    w.CPEParameters.End_Flags = 2;
    w.CPEParameters.End_Ratio = 100;
    feed(packet24(0, {1000, 1000, 500}));
    EXPECT_TRUE(g.Run_Active);
    EXPECT_DOUBLE_EQ(w.CPEParameters.Initial_Current, 1000.0);
    EXPECT_EQ(feed(packet24(1, {101, 100, 90})), PacketFate::Finished);
    EXPECT_EQ(port.count("send CPE_Exit_on_Condition"), 1);
    EXPECT_TRUE(port.has("run End Run - Current Ratio (end/initial)"));
    EXPECT_EQ(port.stops, 1);
    EXPECT_EQ(port.count("link End of Run"), 1);
    // Ended by its condition at index 4: the last index but one is kept.
    EXPECT_EQ(w.EXParameters.Points_Received, w.Point_Index - 1);
    EXPECT_TRUE(port.has("cpe close"));
    EXPECT_FALSE(r.CPE_Cond_Stop); // a single run

    // In a series the stop is told that a condition ended it.
    w = Exp_Data();
    r = ReceiverState();
    start(Tech_CPE, 100);
    w.CPEParameters.End_Flags = 1;
    w.CPEParameters.Min_Current_Counts = 50;
    w.BetweenExp.Runs = 3;
    bool cond_at_stop = false;
    struct Stop_Watch : Recording_Port {
        using Recording_Port::Recording_Port;
        ReceiverState* r = nullptr;
        bool* seen = nullptr;
        void stop_run() override {
            *seen = r->CPE_Cond_Stop;
            Recording_Port::stop_run();
        }
    } watch(g);
    watch.r = &r;
    watch.seen = &cond_at_stop;
    auto c = ctx();
    handle_data_packet(c, watch, packet24(0, {1000, 40}));
    EXPECT_TRUE(cond_at_stop);
}

TEST_F(Receiver, ACPRunEndsAtItsPotentialLimit) {
    start(Tech_CP, 100);
    w.CPParameters.Upper_On = 1;
    w.CPParameters.E_Upper_Counts = 5000;
    EXPECT_EQ(feed(packet24(0, {100, 4999, 5000, 6000})), PacketFate::Finished);
    EXPECT_TRUE(port.has("run End Run - Upper Potential Limit"));
    EXPECT_FALSE(port.has("send CPE_Exit_on_Condition"));
    EXPECT_EQ(w.EXParameters.Points_Received, 2);
}

TEST_F(Receiver, ACPRunEndingAtItsLimitInASeriesIsCountedOnce) {
    // The stop is told that the run's own condition ended it (what the main window's stop
    // path does with that is tested through RUN, end to end); the end of run counts it once.
    struct Stop_Watch : Recording_Port {
        using Recording_Port::Recording_Port;
        ReceiverState* r = nullptr;
        bool cond_at_stop = false;
        void stop_run() override {
            cond_at_stop = r->CPE_Cond_Stop;
            Recording_Port::stop_run();
        }
    } stopping(g);
    stopping.r = &r;
    start(Tech_CP, 100);
    w.CPParameters.Upper_On = 1;
    w.CPParameters.E_Upper_Counts = 5000;
    auto_saved_series(3, 10, "Cu");
    r.Multi_Run_Gate = true;
    auto c = ctx();
    EXPECT_EQ(handle_data_packet(c, stopping, packet24(0, {100, 6000})), PacketFate::Finished);
    EXPECT_EQ(stopping.stops, 1);
    EXPECT_TRUE(stopping.cond_at_stop);
    EXPECT_EQ(stopping.saved, (std::vector<std::string>{"/data/Cu0010.CP0"}));
    EXPECT_TRUE(stopping.has("run * Waiting to run Exp.#11"));
    EXPECT_TRUE(w.BetweenExp.Series_Armed);
    EXPECT_EQ(w.BetweenExp.Start_Run_Number, 10);
    EXPECT_EQ(w.BetweenExp.Run_Counter, 1);
    EXPECT_EQ(w.BetweenExp.Runs, 2);
}

TEST_F(Receiver, MCAEndCopiesTheRawDataAndSwitchesTheCellOff) {
    start(Tech_MCA, 2);
    const std::vector<int> ch2{10, 20, 30};
    EXPECT_EQ(feed(packet24(0, {1, 2, 3}, &ch2)), PacketFate::Finished);
    EXPECT_TRUE(port.has("send Cell_Off_New"));
    EXPECT_EQ(w.Recv_Data[2], -3);
    EXPECT_EQ(aux2(2), -30);
    EXPECT_EQ(aux2(0), 0); // index 0 is not copied
}

TEST_F(Receiver, ASeriesWithAutoSaveWritesNumberedFiles) {
    start(Tech_CV, 1);
    auto_saved_series(3, 7, "Fe");
    r.series_replace = {"/data/Fe0008.CV0"}; // the user's word, for this series
    for (int run = 0; run < 3; ++run) {
        g.Run_Active = true;
        begin_run_receiver(r, w);
        r.Multi_Run_Gate = w.BetweenExp.Runs > 1;
        feed(packet16(0, {1, 2}));
    }
    EXPECT_EQ(port.saved, (std::vector<std::string>{"/data/Fe0007.CV0", "/data/Fe0008.CV0",
                                                    "/data/Fe0009.CV0"}));
    EXPECT_TRUE(port.has("run * Waiting to run Exp.#8"));
    EXPECT_TRUE(port.has("between 9"));
    EXPECT_EQ(w.BetweenExp.Runs, 0);
    EXPECT_FALSE(w.BetweenExp.Series_Armed);
    EXPECT_EQ(w.BetweenExp.Start_Run_Number, 10);
    EXPECT_EQ(w.BetweenExp.Run_Counter, 0);
    EXPECT_EQ(port.count("send Set_Purge_and_Stir"), 1);
    EXPECT_TRUE(port.has("run options"));
    // It ended with the series: no later save may replace a file on it.
    EXPECT_TRUE(r.series_replace.empty());
}

TEST_F(Receiver, AFailedAutoSaveStopsTheSeriesAndKeepsTheData) {
    start(Tech_CV, 1);
    auto_saved_series(3, 7, "Fe");
    w.EXParameters.Unsaved = true;
    r.Multi_Run_Gate = true;
    port.save_fails = true;
    feed(packet16(0, {1, 2}));
    EXPECT_EQ(port.saved, (std::vector<std::string>{"/data/Fe0007.CV0"}));
    EXPECT_TRUE(port.has("run * Auto save failed: /data/Fe0007.CV0 - series stopped"));
    // The data stay, unsaved; no next run is waited for or started.
    EXPECT_TRUE(w.Has_Data);
    EXPECT_TRUE(w.EXParameters.Unsaved);
    EXPECT_FALSE(w.BetweenExp.Series_Armed);
    EXPECT_FALSE(port.has("run * Waiting to run Exp.#8"));
    EXPECT_FALSE(port.has("between 8"));
    message(event(104));
    message(event(105));
    EXPECT_FALSE(port.has("phase 5"));
    EXPECT_EQ(port.next_runs, 0);
    for (int i = 0; i < 200; ++i)
        tick(1);
    EXPECT_EQ(port.next_runs, 0);
    // The remaining runs can be started again, numbered on from the unsaved one.
    EXPECT_EQ(w.BetweenExp.Runs, 2);
    EXPECT_EQ(w.BetweenExp.Start_Run_Number, 8);
    EXPECT_EQ(w.BetweenExp.Run_Counter, 0);
    EXPECT_EQ(port.count("send Set_Purge_and_Stir"), 1);
}

// A series' file that is there although the user was not asked about it (written since the
// series started) is not replaced: the series stops before writing, with a message, the data
// stay in the window. A file the user agreed to replace at the start is written.
TEST_F(Receiver, ASeriesStopsBeforeAFileItWasNotAllowedToReplace) {
    char name[] = "/tmp/quorvel_rx_XXXXXX";
    folder = ::mkdtemp(name);
    const std::string second = folder + "/Fe0008.CV0", third = folder + "/Fe0009.CV0";
    for (const std::string& path : {second, third})
        if (FILE* f = std::fopen(path.c_str(), "w")) {
            std::fputs("earlier", f);
            std::fclose(f);
        }
    start(Tech_CV, 1);
    auto_saved_series(3, 7, "Fe");
    r.series_replace = {third}; // only the third was there when the series started
    for (int run = 0; run < 2; ++run) {
        g.Run_Active = true;
        begin_run_receiver(r, w);
        w.EXParameters.Unsaved = true;
        r.Multi_Run_Gate = w.BetweenExp.Runs > 1;
        feed(packet16(0, {1, 2}));
    }
    EXPECT_EQ(port.saved, (std::vector<std::string>{folder + "/Fe0007.CV0"}));
    EXPECT_TRUE(port.has("box File " + second +
                         "\nalready exists and is not replaced: the data stay in the window, "
                         "unsaved."));
    EXPECT_TRUE(port.has("run * Auto save failed: " + second + " - series stopped"));
    EXPECT_TRUE(w.Has_Data);
    EXPECT_TRUE(w.EXParameters.Unsaved);
    EXPECT_FALSE(w.BetweenExp.Series_Armed);
    EXPECT_FALSE(port.has("between 9"));
    EXPECT_TRUE(r.series_replace.empty()); // the stopped series' word ends with it

    // The series started again from there, with the user's word for both files.
    auto_saved_series(2, 8, "Fe");
    r.series_replace = {second, third};
    port.saved.clear();
    for (int run = 0; run < 2; ++run) {
        g.Run_Active = true;
        begin_run_receiver(r, w);
        r.Multi_Run_Gate = w.BetweenExp.Runs > 1;
        feed(packet16(0, {1, 2}));
    }
    EXPECT_EQ(port.saved, (std::vector<std::string>{second, third}));
    std::system(("rm -rf '" + folder + "'").c_str());
}

TEST_F(Receiver, ASeriesWithoutAutoSaveStillCountsItsRunsDown) {
    start(Tech_CV, 1);
    w.BetweenExp.Runs = 2;
    w.BetweenExp.Auto_Save = false;
    w.BetweenExp.Series_Armed = false; // Auto Save off leaves it clear
    r.Multi_Run_Gate = true;           // the run start saw two runs
    feed(packet16(0, {1, 2}));
    EXPECT_EQ(w.BetweenExp.Runs, 1);
    EXPECT_TRUE(w.BetweenExp.Series_Armed);
    EXPECT_TRUE(port.saved.empty());
    // Event 105 starts the last run; at its end the series is over.
    message(event(105));
    EXPECT_EQ(port.next_runs, 1);
    g.Run_Active = true;
    begin_run_receiver(r, w);
    r.Multi_Run_Gate = false;
    feed(packet16(0, {1, 2}));
    EXPECT_EQ(w.BetweenExp.Runs, 0);
    EXPECT_FALSE(w.BetweenExp.Series_Armed);
    // Nothing more starts.
    message(event(104));
    message(event(105));
    EXPECT_EQ(port.next_runs, 1);
    EXPECT_FALSE(port.has("phase 5"));
}

// ---- events -----------------------------------------------------------------------------------

TEST_F(Receiver, PhaseEventsMoveTheRunOn) {
    start(Tech_LSSV, 100);
    g.Dep_Count = 40;
    r.Quiet_Count = 12;
    message(event(102));
    message(event(101));
    message(event(103));
    EXPECT_EQ(port.lines, (std::vector<std::string>{"phase 2", "phase 3", "phase 1"}));
    EXPECT_EQ(g.Dep_Count, -1);
    EXPECT_EQ(r.Quiet_Count, -1);
}

TEST_F(Receiver, LateEventsAfterAStopDoNothing) {
    start(Tech_LSSV, 100);
    g.Run_Active = false; // the user stopped the run
    r.Multi_Run_Gate = true;
    for (int e : {101, 102, 103, 104, 106, 107})
        message(event(e));
    EXPECT_TRUE(port.lines.empty());
    EXPECT_FALSE(r.Quiet_Counting);
}

TEST_F(Receiver, BetweenRunsEvents) {
    start(Tech_CV, 100);
    // Event 104 does nothing when only one run was asked for.
    message(event(104));
    EXPECT_TRUE(port.lines.empty());
    r.Multi_Run_Gate = true;
    message(event(104));
    EXPECT_TRUE(port.has("phase 5"));

    // Event 105 starts the next run of an armed series with runs left...
    g.Run_Active = false;
    w.BetweenExp.Series_Armed = true;
    w.BetweenExp.Runs = 2;
    g.Active_Slot = 3;
    port.lines.clear();
    message(event(105));
    EXPECT_EQ(port.lines, (std::vector<std::string>{"send RDE_Purge_Off", "between over", "focus",
                                                    "next run"}));
    EXPECT_EQ(g.Active_Slot, 0);

    // ...but not once the user aborted the series, nor while a run is going.
    w.BetweenExp.Series_Armed = false;
    message(event(105));
    w.BetweenExp.Series_Armed = true;
    g.Run_Active = true;
    message(event(105));
    EXPECT_EQ(port.next_runs, 1);
}

TEST_F(Receiver, IncubationEventsOfAnMCCAFastRun) {
    start(Tech_MCCA, 100);
    w.MCCAParameters.Ext_Trigger_Mode = 1;
    message(event(106));
    message(event(107));
    EXPECT_EQ(port.lines, (std::vector<std::string>{"run Start - Incubation Time",
                                                    "run End - Incubation Time"}));
    w.MCCAParameters.Ext_Trigger_Mode = 0;
    w.EXParameters.Quiet_Time = 3;
    message(event(106));
    EXPECT_TRUE(r.Quiet_Counting);
}

// ---- other messages ---------------------------------------------------------------------------

TEST_F(Receiver, FirmwareStartInErrorAndAccessories) {
    start(Tech_CV, 100);
    message(Bytes(1).b('0').b('0').b('2').b(' ').b(0).m);
    EXPECT_TRUE(port.has("about Firmware Ver. 2.00"));
    EXPECT_TRUE(port.has("main panel 1 Firmware Ver. 2.00"));
    EXPECT_TRUE(port.has(std::string("box ") + text_firmware_warning));
    EXPECT_FALSE(r.Has_Ch2_Board);

    w.EXParameters.Ext_Trigger = true;
    port.please_wait = true;
    message(Bytes(3).m);
    EXPECT_EQ(r.Trigger_State, 1);
    EXPECT_TRUE(port.has("please wait closed"));

    r.Accessory_Busy = true;
    message(Bytes(10).b(81).b('I').b('R').m);
    EXPECT_FALSE(r.Accessory_Busy);
    EXPECT_TRUE(port.has("link Error # 81IR"));
    EXPECT_TRUE(port.has("link error shown"));

    g.HCB9_Setting = 1;
    port.lines.clear();
    message(Bytes(55).b(97).b(4).b(0).m); // HCB9 absent
    EXPECT_EQ(g.HCB9_Setting, 0);
    EXPECT_EQ(port.lines,
              (std::vector<std::string>{"hcb9 box off", "box Error: HCB9 is NOT connected",
                                        "link status", "send FW_Ver_N", "link status"}));
    s.Cell_Stand_Type = Stand_RDE9;
    message(Bytes(55).b(97).b(6).b(0).m); // RDE absent
    EXPECT_EQ(s.Cell_Stand_Type, Stand_Q5);
    EXPECT_TRUE(port.has("q5"));
    g.Eng_Mode = true;
    port.lines.clear();
    message(Bytes(55).b(97).b(6).b(6).m); // present: no box in the engineering mode
    EXPECT_EQ(port.lines, (std::vector<std::string>{"link status"}));
}

// ---- the tick ---------------------------------------------------------------------------------

TEST_F(Receiver, QuietCountdownAndPleaseWait) {
    start(Tech_CV, 100);
    w.EXParameters.Quiet_Time = 2;
    r.Quiet_Count = 8;
    r.Quiet_Counting = true;
    tick();
    EXPECT_EQ(port.lines,
              (std::vector<std::string>{"please wait shown", "run panel 1 Quiet Time (Sec) : 2",
                                        "wait text Quiet Time (Sec) : 2"}));
    for (int i = 0; i < 7; ++i)
        tick();
    EXPECT_EQ(r.Quiet_Count, 0);
    port.lines.clear();
    tick();
    EXPECT_FALSE(r.Quiet_Counting);
    EXPECT_TRUE(port.has("run panel 1 END: Quiet Time"));
}

TEST_F(Receiver, DepositionCountdownComesFirst) {
    start(Tech_LSSV, 100);
    w.EXParameters.Dep_Time = 1;
    g.Dep_Count = 4;
    g.Dep_Counting = true;
    r.Quiet_Counting = true;
    r.Quiet_Count = 8;
    tick();
    EXPECT_TRUE(port.has("run panel 1 Deposition Time (Sec) : 1"));
    EXPECT_EQ(r.Quiet_Count, 8);
    // A stop ends the countdowns at once; the panel tells the wait is over rather than
    // keeping its last count.
    g.Run_Active = false;
    port.lines.clear();
    tick();
    EXPECT_FALSE(g.Dep_Counting);
    EXPECT_FALSE(r.Quiet_Counting);
    EXPECT_EQ(port.lines, (std::vector<std::string>{"run panel 1 END: Deposition Time"}));
    port.lines.clear();
    tick();
    EXPECT_TRUE(port.lines.empty());
}

TEST_F(Receiver, ALostPhaseEventDoesNotHoldTheRunForever) {
    struct Case {
        int event;
        std::string phase;
        int32_t wait_ms;
        bool drop_stand;
    };
    // The quiet time of 2 s; the mercury-drop phase of two drops (knocks at 0.3 and 0.6 s,
    // event 103 at 0.9 s).
    for (const Case& k : {Case{101, "phase 3", 2000, false}, Case{103, "phase 1", 900, true}}) {
        SCOPED_TRACE(k.event);
        const std::string missing =
            "run * Event " + std::to_string(k.event) + " missing - run goes on";
        const auto begin = [&] {
            w = Exp_Data();
            r = ReceiverState();
            start(Tech_CV, 100);
            s.Cell_Stand_Type = k.drop_stand ? Stand_QDME_SMDE : Stand_Q5;
            g.Stand_Params[0].Drops = 2;
            w.EXParameters.Quiet_Time = k.drop_stand ? 0 : 2;
        };
        // Ticks of 250 ms: the phase and the grace pass without the event. The messages of
        // each tick keep the link check quiet.
        begin();
        for (int i = 0; i < (k.wait_ms + event_grace_ms) / 250; ++i)
            tick(1);
        EXPECT_EQ(port.count(k.phase), 0);
        tick(1);
        EXPECT_EQ(port.count(k.phase), 1);
        EXPECT_TRUE(port.has(missing));
        // The event itself, late, is not acted on a second time.
        message(event(k.event));
        for (int i = 0; i < 200; ++i)
            tick(1);
        EXPECT_EQ(port.count(k.phase), 1);

        // Had it come in time, nothing would have been done on its behalf.
        begin();
        tick(1);
        message(event(k.event));
        for (int i = 0; i < 100; ++i)
            tick(1);
        EXPECT_EQ(port.count(k.phase), 1);
        EXPECT_FALSE(port.has(missing));
    }
}

TEST_F(Receiver, ASilentRunChecksTheLinkAndEndsWhenTheInstrumentIsGone) {
    start(Tech_CV, 100);
    const int ticks = silence_probe_ms / 250;
    for (int i = 1; i < ticks; ++i)
        tick(0);
    EXPECT_FALSE(port.has("send FW_Ver_N"));
    tick(0);
    EXPECT_EQ(port.count("send FW_Ver_N"), 1);
    // The reply only says the instrument is there; the next one is the version again.
    port.lines.clear();
    message(Bytes(1).b('5').b('1').b('2').b(' ').b(2).m);
    EXPECT_TRUE(port.lines.empty());
    EXPECT_TRUE(r.Has_Ch2_Board);
    message(Bytes(1).b('5').b('1').b('2').b(' ').b(0).m);
    EXPECT_TRUE(port.has("link Firmware Ver. 2.15"));

    // Gone: the post fails; the run is stopped (keeping its data) and the link closed.
    w.Point_Index = 41;
    port.send_fails = true;
    for (int i = 0; i < ticks; ++i)
        tick(0);
    EXPECT_EQ(port.stops, 1);
    EXPECT_TRUE(port.has("link lost"));
    EXPECT_TRUE(port.has(std::string("box ") + text_link_lost));
    EXPECT_EQ(w.Point_Index, 41);
    EXPECT_FALSE(g.Run_Active);
}

TEST_F(Receiver, ALostBetweenRunsEventStillStartsTheNextRun) {
    start(Tech_CV, 1);
    w.BetweenExp.Runs = 2;
    w.BetweenExp.Delay = 2;
    r.Multi_Run_Gate = true;
    feed(packet16(0, {1, 2}));
    ASSERT_EQ(r.awaited_event, 105);
    // Between runs the receiver ticks at 1000 ms.
    for (int i = 0; i < 3 + event_grace_ms / 1000; ++i)
        tick(1, 1000);
    EXPECT_EQ(port.next_runs, 0);
    tick(1, 1000);
    EXPECT_EQ(port.next_runs, 1);
}

TEST(Receiver_Names, SeriesFileName) {
    BetweenExp b;
    b.Base_Name = "Run";
    EXPECT_EQ(series_file_name("/home/u/data", b, 7, Tech_SW), "/home/u/data/Run0007.SW0");
    EXPECT_EQ(series_file_name("/home/u/data/", b, 12345, Tech_CV), "/home/u/data/Run12345.CV0");
}

// ---- what an ended acquisition leaves ----------------------------------------------------------

namespace {

// The reply to a firmware request: version 2.15, no second board.
Link_Buf version_reply() {
    return Bytes(1).b('5').b('1').b('2').b(' ').b(0).m;
}

// The link's post as after_post uses it.
struct Posts {
    std::vector<std::string> names;
    bool fail = false;
    bool operator()(const std::string& name, bool need_reply) {
        names.push_back(name + (need_reply ? " (reply)" : ""));
        return !fail;
    }
};

} // namespace

// After a record that ends an acquisition, what that acquisition had already sent may still
// come: its last packet, an event of its time line. What arrives before the end is confirmed
// (the answer to the request posted right behind the record) is held; then what continues
// the ended acquisition, or is an event the phase in hand does not await, is dropped, and
// the next run's own first packet is stored as usual. Each row shows first that the leftover
// is acted on when nothing marks it.
TEST_F(Receiver, WhatAnEndedAcquisitionLeftIsNotTakenBeforeItsMark) {
    const std::vector<int> left2{9}, own2{2};
    struct Case {
        const char* what;
        int16_t tech; // the technique of what follows
        std::function<void()> follows;
        Link_Buf leftover;
        Link_Buf first; // the next run's own first packet; empty: none
    };
    const auto run = [] {};
    const auto ocp = [this] {
        g.Run_Active = false;
        r.OCP_Measuring = true;
        r.OCP_Valid = false;
    };
    const auto between_runs = [this] {
        g.Run_Active = false;
        r.Multi_Run_Gate = true;
        w.BetweenExp.Series_Armed = true;
        w.BetweenExp.Runs = 1;
    };
    const auto series = [this] {
        r.Multi_Run_Gate = true;
        w.BetweenExp.Series_Armed = true;
        w.BetweenExp.Runs = 2;
    };
    // The ended acquisition had taken 40 samples (16-bit), packets 0..4 (24-bit), open-circuit
    // packets 0..4: its leftover continues there.
    const Case cases[] = {
        {"16-bit packet before a CV run", Tech_CV, run, packet16(40, {9, 9}), packet16(0, {1, 2})},
        {"16-bit packet before an SW run", Tech_SW, run, packet16(40, {9, 9}), packet16(0, {1, 2})},
        {"two channels before an MCCV run", Tech_MCCV, run, packet16(40, {9}, &left2),
         packet16(0, {1}, &own2)},
        {"24-bit packet before a CP run", Tech_CP, run, packet24(5, {9, 9}), packet24(0, {1, 2})},
        {"24-bit packet before an MCA run", Tech_MCA, run, packet24(5, {9}, &left2),
         packet24(0, {1}, &own2)},
        {"packet while the open circuit is measured", Tech_CV, ocp, packet24(5, {838861}),
         packet24(0, {8389})},
        {"quiet time over", Tech_CV, run, event(101), packet16(0, {1, 2})},
        {"deposition over", Tech_DPSV, run, event(102), packet16(0, {1, 2})},
        {"mercury drop over", Tech_CV, run, event(103), packet16(0, {1, 2})},
        {"a series run's time line over", Tech_CV, series, event(104), packet16(0, {1, 2})},
        {"between-runs time over", Tech_CV, between_runs, event(105), Link_Buf{}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const auto begin = [&] {
            r = ReceiverState();
            start(k.tech, 100);
            k.follows();
            port.lines.clear();
        };
        const auto taken = [&] {
            return !port.lines.empty() || w.Point_Index != -1 || r.Last_Seq != -1 || r.OCP_Valid;
        };

        // Unmarked, the leftover is acted on.
        begin();
        message(k.leftover);
        EXPECT_TRUE(taken()) << "the row does not show the fault";

        // Marked: held until the mark's answer, then dropped; the run's own data after it are
        // taken.
        begin();
        Posts posts;
        r.Next_Start = 40;
        r.Last_Seq = 4;
        r.ocp_last = 4;
        after_post(r, "EC_Abort_New", std::ref(posts));
        r.Next_Start = 0; // the next run begins
        r.Last_Seq = -1;
        EXPECT_EQ(posts.names, (std::vector<std::string>{"FW_Ver_N (reply)"}));
        ASSERT_TRUE(settling(r));
        message(k.leftover);
        EXPECT_FALSE(taken()) << (port.lines.empty() ? "" : port.lines.front());
        message(version_reply());
        EXPECT_FALSE(settling(r));
        EXPECT_FALSE(taken()) << (port.lines.empty() ? "" : port.lines.front());
        EXPECT_TRUE(port.lines.empty()) << "the mark's reply is quiet: " << port.lines.front();
        if (k.first.Link_Len == 0) continue;
        message(k.first);
        if (r.OCP_Measuring) {
            EXPECT_TRUE(r.OCP_Valid);
            EXPECT_EQ(r.OCP_Value, 10); // 8389 counts of the ±10000 mV span
        } else {
            EXPECT_EQ(r.Last_Seq, 0);
            EXPECT_EQ(std::abs(w.Recv_Data[0]), 1);
        }
    }
}

// The answer after an end may come late, after the next run has begun to send: what came is
// held, in order, and at the answer the leftover is dropped and the run's own packets are
// stored, whatever their number. The same when the answer never comes: at the limit.
TEST_F(Receiver, WhatTheNextRunSendsBeforeTheAnswerIsHeldThenTaken) {
    for (const bool answered : {true, false}) {
        for (const int16_t tech : {Tech_CV, Tech_CP}) {
            SCOPED_TRACE(std::string(answered ? "answered late" : "never answered") + ", " +
                         (tech == Tech_CV ? "CV" : "CP"));
            r = ReceiverState();
            start(tech, 100);
            const bool b16 = tech == Tech_CV;
            // The ended run: 64 samples, or packets 0..2.
            if (b16) {
                r.Next_Start = 64;
            } else {
                r.Last_Seq = 2;
            }
            Posts posts;
            after_post(r, "EC_Abort_New", std::ref(posts));
            begin_run_receiver(r, w);
            port.lines.clear();
            const auto pk = [&](int index, std::vector<int> v) {
                return b16 ? packet16(index, v) : packet24(index, v);
            };
            message(pk(b16 ? 64 : 3, {9, 9, 9})); // left over
            message(pk(0, {1, 2}));
            message(pk(b16 ? 2 : 1, {3, 4}));
            message(pk(b16 ? 4 : 2, {5}));
            EXPECT_EQ(w.Point_Index, -1) << "held";
            if (answered) {
                tick(4);
                tick(4);
                message(version_reply());
            } else {
                for (int i = 0; i < answer_limit_ms / 250; ++i)
                    tick(1);
            }
            EXPECT_FALSE(settling(r));
            EXPECT_EQ(w.Point_Index, 4);
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(std::abs(w.Recv_Data[static_cast<size_t>(i)]), i + 1) << i;
            EXPECT_FALSE(port.has(std::string("run ") + text_packets_missing));
            EXPECT_TRUE(g.Run_Active);
            if (answered) {
                EXPECT_TRUE(port.has("link * The end of an acquisition was confirmed 500 ms late "
                                     "- 4 held: 3 taken, 1 left by the ended acquisition "
                                     "dropped"));
            } else {
                EXPECT_TRUE(port.has(
                    "link " + text_no_answer("the end of an acquisition was not confirmed in "
                                             "3000 ms - 4 held: 3 taken, 1 left by the ended "
                                             "acquisition dropped")));
                // Its late answer leaves nothing behind.
                port.lines.clear();
                tick(0);
                message(version_reply());
                EXPECT_TRUE(port.has("link " + text_answer_late(3250)));
                EXPECT_FALSE(port.has("link Firmware Ver. 2.15"));
            }
        }
    }
}

// An ended acquisition that had taken no packet (its chain begins at index 0, as the next
// run's does), and the answer after its end comes late: what came meanwhile and continues
// that chain from its start is kept pending at the answer, and what comes next tells whose
// it was. The link log says how many were pending and how they were settled.
TEST_F(Receiver, PacketsOfAFreshChainWaitForTheDataToTellWhoseTheyAre) {
    const auto at_end = [this] {
        auto c = ctx();
        settle_pending_at_end(c, port);
    };
    const auto live = [this](std::vector<Link_Buf> messages) {
        return [this, messages] {
            for (const Link_Buf& m : messages)
                message(m);
        };
    };
    const auto settled = [](size_t n, const std::string& how) {
        return "link * " + std::to_string(n) + " held pending since the end of an acquisition " +
               how;
    };
    const std::string left = "dropped as its leftover - ";
    const std::string own = "taken as the run's own - ";
    struct Case {
        const char* what;
        int16_t tech;
        int32_t n;
        bool ocp; // the open-circuit measurement takes the packets
        std::vector<Link_Buf> held;
        size_t pending; // how many of them are pending at the answer
        std::function<void()> then;
        std::vector<int> stored; // the samples stored, in order (open circuit: its value)
        std::string line;        // the link log's line that settles them
        bool ended_ocp = false;  // the ended acquisition: an open-circuit measurement
    };
    const Case cases[] = {
        {"only the ended run's leftover held, then the run's own packet 0",
         Tech_CV,
         100,
         false,
         {packet16(0, {9, 9, 9})},
         1,
         live({packet16(0, {1, 2}), packet16(2, {3, 4})}),
         {1, 2, 3, 4},
         settled(1, left + "the next packet starts again at index 0")},
        {"only the run's own packets held",
         Tech_CV,
         100,
         false,
         {packet16(0, {1, 2}), packet16(2, {3, 4})},
         2,
         live({packet16(4, {5})}),
         {1, 2, 3, 4, 5},
         settled(2, own + "the next packet follows on from them")},
        {"the leftover, then the run's own",
         Tech_CV,
         100,
         false,
         {packet16(0, {9, 9, 9}), packet16(0, {1, 2})},
         0,
         live({packet16(2, {3, 4})}),
         {1, 2, 3, 4},
         ""},
        {"24-bit: only the run's own packets held",
         Tech_DCPA,
         100,
         false,
         {packet24(0, {1, 2}), packet24(1, {3})},
         2,
         live({packet24(2, {4})}),
         {1, 2, 3, 4},
         settled(2, own + "the next packet follows on from them")},
        {"24-bit: the leftover, then the run's own packet 0",
         Tech_DCPA,
         100,
         false,
         {packet24(0, {9, 9})},
         1,
         live({packet24(0, {1, 2}), packet24(1, {3})}),
         {1, 2, 3},
         settled(1, left + "the next packet starts again at index 0")},
        {"the open circuit measured: its own first readings held",
         Tech_DCPA,
         100,
         true,
         {packet24(0, {838861}), packet24(1, {838861})},
         2,
         live({packet24(2, {8389})}),
         {10},
         settled(2, "taken as the measurement's own - the next packet follows on from them")},
        {"the open circuit measured: the ended run's leftover held",
         Tech_DCPA,
         100,
         true,
         {packet24(0, {838861})},
         1,
         live({packet24(0, {8389})}),
         {10},
         settled(1, left + "the next packet starts again at index 0")},
        {"a measurement that had averaged nothing, then the run's own packets",
         Tech_DCPA,
         100,
         false,
         {packet24(0, {1, 2}), packet24(1, {3})},
         2,
         live({packet24(2, {4})}),
         {1, 2, 3, 4},
         settled(2, own + "the next packet follows on from them"),
         true},
        {"the whole run held: the end of its time line takes them",
         Tech_CV,
         3,
         false,
         {packet16(0, {1, 2}), packet16(2, {3, 4})},
         2,
         live({event(104)}),
         {1, 2, 3, 4},
         settled(2, own + "the run's time line ended after them")},
        {"the run stopped with no data after them",
         Tech_CV,
         100,
         false,
         {packet16(0, {1, 2}), packet16(2, {3, 4})},
         2,
         at_end,
         {1, 2, 3, 4},
         settled(2, own + "the run was stopped with no data after them")},
        {"the run stopped in its quiet time",
         Tech_CV,
         100,
         false,
         {packet16(0, {9})},
         1,
         [&] {
             r.awaited_event = 101;
             at_end();
         },
         {},
         settled(1, left + "the run was stopped before its data began")},
        {"another acquisition ended",
         Tech_CV,
         100,
         false,
         {packet16(0, {9})},
         1,
         [&] {
             g.Run_Active = false;
             at_end();
         },
         {},
         settled(1, left + "another acquisition was ended")},
        {"nothing takes packets any more",
         Tech_CV,
         100,
         false,
         {packet16(0, {9})},
         1,
         [&, next = live({event(106)})] {
             g.Run_Active = false;
             next();
         },
         {},
         settled(1, left + "nothing takes packets any more")},
        {"the instrument opened again",
         Tech_CV,
         100,
         false,
         {packet16(0, {9})},
         1,
         [&] { EXPECT_EQ(forget_quiet_requests(r), 1u); },
         {},
         ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        r = ReceiverState();
        start(k.tech, k.n);
        w.EXParameters.Quiet_Time = 0; // the next run's data come at once
        // The run (or measurement) ends before it has taken a packet, the next begins at once.
        Posts posts;
        r.OCP_Measuring = k.ended_ocp;
        after_post(r, k.ended_ocp ? "OpenC_Abort" : "EC_Abort_New", std::ref(posts));
        r.OCP_Measuring = false;
        begin_run_receiver(r, w);
        if (k.ocp) {
            g.Run_Active = false;
            r.OCP_Measuring = true;
            r.OCP_Valid = false;
        }
        for (const Link_Buf& m : k.held)
            message(m);
        EXPECT_EQ(w.Point_Index, -1) << "held";
        port.lines.clear();
        message(version_reply());
        EXPECT_FALSE(settling(r));
        EXPECT_EQ(r.pending.held.size(), k.pending);
        if (k.pending > 0) {
            EXPECT_EQ(w.Point_Index, -1);
            EXPECT_FALSE(r.OCP_Valid);
            EXPECT_EQ(port.count("link * The end of an acquisition was confirmed 0 ms late - " +
                                 std::to_string(k.held.size()) +
                                 " held: 0 taken, 0 left by "
                                 "the ended acquisition dropped, " +
                                 std::to_string(k.pending) +
                                 " pending until the next data tell whose they are"),
                      1)
                << ::testing::PrintToString(port.lines);
        }
        k.then();
        EXPECT_FALSE(any_pending(r.pending));
        if (k.ocp) {
            EXPECT_TRUE(r.OCP_Valid);
            EXPECT_EQ(r.OCP_Value, k.stored.at(0));
        } else {
            std::vector<int> stored;
            for (int32_t i = 0; i <= w.Point_Index; ++i)
                stored.push_back(std::abs(w.Recv_Data[static_cast<size_t>(i)]));
            EXPECT_EQ(stored, k.stored);
        }
        if (!k.line.empty()) {
            EXPECT_TRUE(port.has(k.line)) << ::testing::PrintToString(port.lines);
        }
        EXPECT_FALSE(port.has(std::string("box ") + text_packets_missing));
        if (k.n == 3) {
            EXPECT_TRUE(port.has(std::string("link ") + text_end_of_run));
        }
    }
}

// The mark is the answer to the request posted after the latest end: answers come in the
// order of the requests, and an earlier request (the program's link check, the user's) is
// answered first. A mark that cannot be posted marks nothing; one that is never answered ends
// after answer_limit_ms, with a line in the link log, and leaves nothing behind.
TEST_F(Receiver, TheMarkIsTheReplyToTheRequestAfterTheLatestEnd) {
    const auto stored = [&] { return w.Point_Index != -1; };

    // The link check's reply, asked before the end, does not end the wait.
    start(Tech_CV, 100);
    const int probe_ticks = silence_probe_ms / 250;
    for (int i = 0; i < probe_ticks; ++i)
        tick(0);
    ASSERT_EQ(port.count("send FW_Ver_N"), 1);
    Posts posts;
    r.Next_Start = 10; // the ended run had taken 10 samples
    r.Last_Seq = 0;
    after_post(r, "EC_Abort_New", std::ref(posts));
    begin_run_receiver(r, w);
    port.lines.clear();
    message(version_reply());
    EXPECT_TRUE(settling(r));
    message(packet16(10, {9, 9})); // left over
    EXPECT_FALSE(stored());
    message(version_reply());
    EXPECT_FALSE(settling(r));
    EXPECT_FALSE(stored());
    EXPECT_TRUE(port.lines.empty());

    // Two ends in a row: only the second end's reply is the mark.
    start(Tech_CV, 100);
    after_post(r, "EC_Abort_New", std::ref(posts));
    after_post(r, "EC_Abort_New", std::ref(posts));
    message(version_reply());
    EXPECT_TRUE(settling(r));
    message(version_reply());
    EXPECT_FALSE(settling(r));

    // A request that cannot be posted marks nothing: the packet counts as before.
    start(Tech_CV, 100);
    posts.fail = true;
    after_post(r, "EC_Abort_New", std::ref(posts));
    EXPECT_FALSE(settling(r));
    message(packet16(0, {1, 2}));
    EXPECT_TRUE(stored());
    posts.fail = false;

    // The user's request, outstanding at the end, is answered first and shown; the mark's
    // answer after it is quiet.
    start(Tech_CV, 100);
    r.Next_Start = 10;
    r.Last_Seq = 0;
    after_post(r, "FW_Ver_N", std::ref(posts));
    after_post(r, "EC_Abort_New", std::ref(posts));
    begin_run_receiver(r, w);
    message(packet16(10, {9, 9}));
    port.lines.clear();
    message(version_reply());
    EXPECT_TRUE(port.has("link Firmware Ver. 2.15"));
    EXPECT_TRUE(settling(r));
    port.lines.clear();
    message(version_reply());
    EXPECT_FALSE(settling(r));
    EXPECT_TRUE(port.lines.empty());
    EXPECT_FALSE(stored());

    // One answer lost: the limit gives it up, and every later mark is the answer to its own
    // request.
    start(Tech_CV, 100);
    after_post(r, "EC_Abort_New", std::ref(posts));
    for (int i = 1; i < answer_limit_ms / 250; ++i)
        tick(1);
    EXPECT_TRUE(settling(r));
    tick(1);
    EXPECT_FALSE(settling(r));
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        start(Tech_CV, 100);
        r.Next_Start = 10;
        after_post(r, "EC_Abort_New", std::ref(posts));
        begin_run_receiver(r, w);
        message(packet16(10, {9}));
        EXPECT_TRUE(settling(r));
        message(version_reply());
        EXPECT_FALSE(settling(r));
        message(packet16(0, {1, 2}));
        EXPECT_EQ(w.Point_Index, 1);
    }
    EXPECT_TRUE(r.requests.open.empty());

    // The instrument opened again: no earlier request will be answered, and a reply is the
    // version the user asked for.
    after_post(r, "EC_Abort_New", std::ref(posts));
    forget_quiet_requests(r);
    EXPECT_FALSE(settling(r));
    message(version_reply());
    EXPECT_TRUE(port.has("link Firmware Ver. 2.15"));
}
