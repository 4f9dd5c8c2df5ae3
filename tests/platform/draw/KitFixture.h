// A fresh kit session on the recording device for every test.
#pragma once

#include "platform/draw/Agx.h"

#include <gtest/gtest.h>

namespace plat::agx::testing {

class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        XuClose();
        clearRecordedCalls();
        ASSERT_EQ(XuDeviceSelect("sel rec;area 200 , 150;exit"), kAgxOk);
        ASSERT_EQ(XuOpen(nullptr), kAgxOk);
    }
    void TearDown() override {
        stopRecording();
        XuClose();
    }
    // A view whose world (0..10, 0..100) fills the viewport (20, 20, 100, 50) mm:
    // 10 mm per unit across, 0.5 mm per unit upwards.
    static void panelView() {
        XuViewMM();
        XuViewport(20, 20, 100, 50);
        XuViewWorldLimits(0, 10, 0, 100, 0, 0);
        XuViewWorkbox(2, 1, 0);
        XuViewWorld();
    }
    // A view whose world (0..10, 0..10) fills the viewport (0, 0, 100, 100) mm: 10 mm per unit
    // both ways.
    static void squareView() {
        XuViewMM();
        XuViewport(0, 0, 100, 100);
        XuViewWorldLimits(0, 10, 0, 10, 0, 0);
        XuViewWorkbox(1, 1, 0);
        XuViewWorld();
    }
};

}  // namespace plat::agx::testing
