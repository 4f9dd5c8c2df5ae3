// What the graph tests share: a window image a page draws into, a kit session, and a
// two-panel graph of a storm (a hyetograph over its hydrograph).
#pragma once

#include "platform/draw/Agx.h"
#include "platform/draw/WindowImage.h"
#include "tal/graphs/AgxSession.h"
#include "tal/graphs/GraphCurve.h"
#include "tal/graphs/GraphPage.h"
#include "tal/graphs/PanelGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace tal::testing {

class TestWindow : public PageWindow {
public:
    TestWindow(int w, int h) : image(w, h) {}
    plat::agx::WindowImage* nativeWindow() override { return &image; }
    plat::agx::WindowImage image;
};

class GraphFixture : public ::testing::Test {
protected:
    void SetUp() override {
        plat::agx::XuClose();
        GraphPage::forgetContextDevices();
        plat::agx::clearRecordedCalls();
        session_ = std::make_unique<AgxSession>(&main_);
    }
    void TearDown() override {
        plat::agx::stopRecording();
        session_.reset();
    }
    TestWindow main_{10, 10};
    std::unique_ptr<AgxSession> session_;
};

// 1 June 2001 00:00 in minutes since day 0.
inline double stormStart() { return 37042.0 * 1440.0; }

struct Storm {
    std::vector<double> rainTimes, rain;   // hourly, period data
    std::vector<double> flowTimes, flow;   // hourly, instantaneous
};

// Rain of 0.5 in the 3rd to 6th hours (none before and after); a triangular hydrograph from
// 0 at hour 0 rising to 800 at hour 12 and back to 0 at hour 36; 48 hours in all.
inline Storm storm() {
    Storm s;
    double t0 = stormStart();
    for (int h = 1; h <= 48; ++h) {
        s.rainTimes.push_back(t0 + h * 60.0);
        s.rain.push_back(h >= 3 && h <= 6 ? 0.5 : 0.0);
    }
    for (int h = 0; h <= 48; ++h) {
        s.flowTimes.push_back(t0 + h * 60.0);
        double q = h <= 12 ? 800.0 * h / 12 : h <= 36 ? 800.0 * (36 - h) / 24 : 0.0;
        s.flow.push_back(q);
    }
    return s;
}

struct StormGraph {
    PanelGraph* graph = nullptr;
    int precipPanel = -1, flowPanel = -1;
    GraphCurve* rain = nullptr;
    GraphCurve* flow = nullptr;
};

// A page with the storm's panel graph: precipitation above, flow below.
inline StormGraph addStormGraph(GraphPage& page) {
    auto g = std::make_unique<PanelGraph>(2, 1, &page);
    StormGraph out;
    out.graph = g.get();
    page.addGraph(std::move(g));
    page.initGraphs();
    out.precipPanel = out.graph->addPanel(kPrecipPanelKind, Viewport(0.0, 0.71, 1.0, 0.3));
    out.flowPanel = out.graph->addPanel(kTimeSeriesPanelKind, Viewport(0.0, 0.025, 1.0, 0.7));
    Storm s = storm();
    out.rain = out.graph->addSeriesCurve(s.rainTimes, s.rain, kPeriodCumulative, out.precipPanel, "Precipitation", "in");
    out.flow = out.graph->addSeriesCurve(s.flowTimes, s.flow, kInstantaneousValue, out.flowPanel, "Outflow", "cfs");
    out.graph->setHeader("Castro", "Run 1", "01Jun2001, 00:00");
    return out;
}

}  // namespace tal::testing
