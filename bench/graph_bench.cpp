// The plot's drawing costs on a 1200 × 800 window image: a full redraw of 64000 points, the
// live plot of one data packet into a window already holding many points (it must cost in
// proportion to the packet, not to the points already drawn), and as the reference one
// QPainter::drawPolyline of the same 64000 points.
#include "records/exp_data.h"
#include "records/golb_var.h"
#include "workspace/Graph_Painter.h"
#include "workspace/graph_geometry.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace golb;

namespace {

constexpr int Packet_Points = 32; // points of one data packet

// A CV window of n points sweeping 0 → 800 → 0 mV again and again, with a wavy current.
std::unique_ptr<Exp_Data> cv_window(App_Globals& g, int n) {
    auto w = std::make_unique<Exp_Data>();
    Init_New_Window(*w, g, Tech_CV);
    w->Plot_Left = 80;
    w->Plot_Right = 1160;
    w->Plot_Top = 40;
    w->Plot_Bottom = 730;
    w->Has_Data = true;
    w->EXParameters.Points_Expected = n;
    w->EXParameters.Points_Received = n;
    w->EXParameters.Peak_Shape = -1;
    w->CVParameters.Segments = 1;
    w->Seg_Ends[1] = n + 1;
    w->X_Min = 0;
    w->X_Max = 800;
    for (int i = 0; i <= n; ++i) {
        const int phase = i % 1600;
        w->X_Data[static_cast<size_t>(i)] = phase <= 800 ? phase : 1600 - phase;
        w->Y_Data[static_cast<size_t>(i)] =
            static_cast<int32_t>(20000 * std::sin(i / 300.0) + 3000 * std::sin(i / 7.0));
    }
    return w;
}

void BM_Draw_Graph_Full(benchmark::State& state) {
    App_Globals g;
    auto w = cv_window(g, static_cast<int>(state.range(0)));
    QImage image(1200, 800, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&image);
        Graph_Painter(p, *w, g).Draw_Graph();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Draw_Graph_Full)->Arg(64000)->Unit(benchmark::kMillisecond);

void BM_Draw_Data_Curve(benchmark::State& state) {
    App_Globals g;
    auto w = cv_window(g, static_cast<int>(state.range(0)));
    QImage image(1200, 800, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (auto _ : state) {
        QPainter p(&image);
        Graph_Painter(p, *w, g).Draw_Data_Curve();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Draw_Data_Curve)->Arg(64000)->Unit(benchmark::kMillisecond);

// One packet drawn by the live plot into a window that already holds range(0) points.
void BM_Plot_New_Points(benchmark::State& state) {
    App_Globals g;
    const int held = static_cast<int>(state.range(0));
    auto w = cv_window(g, held + Packet_Points);
    QImage image(1200, 800, QImage::Format_RGB32);
    {
        QPainter p(&image);
        w->Has_Data = false;
        Graph_Painter(p, *w, g).Draw_Graph_Frame();
        w->Has_Data = true;
    }
    for (auto _ : state) {
        w->Last_Plotted = held;
        w->Point_Index = held + Packet_Points;
        QPainter p(&image);
        benchmark::DoNotOptimize(Graph_Painter(p, *w, g).Plot_New_Points());
    }
    state.SetItemsProcessed(state.iterations() * Packet_Points);
}
BENCHMARK(BM_Plot_New_Points)->Arg(1000)->Arg(60000)->Unit(benchmark::kMicrosecond);

// The reference: the same 64000 points, already in pixels, in one drawPolyline.
void BM_DrawPolyline_Reference(benchmark::State& state) {
    App_Globals g;
    const int n = static_cast<int>(state.range(0));
    auto w = cv_window(g, n);
    const Plot_Mapping m = Make_Mapping(*w);
    std::vector<QPoint> points;
    for (int i = 1; i <= n; ++i) {
        const Pixel px =
            m.to_pixel(w->X_Data[static_cast<size_t>(i)], w->Y_Data[static_cast<size_t>(i)]);
        points.emplace_back(px.x, px.y);
    }
    QImage image(1200, 800, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (auto _ : state) {
        QPainter p(&image);
        p.setPen(QPen(Qt::red, 0));
        p.drawPolyline(points.data(), static_cast<int>(points.size()));
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DrawPolyline_Reference)->Arg(64000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the frame's texts
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
