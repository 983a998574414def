// SceneTest's periodic table installed in the program-wide object of the
// windows for the lifetime of a test, so that the document windows the test
// opens are made with it.
#pragma once
#include "shell/gui/app_state.h"
#include "workbench/document/scene_fixture.h"

class WindowSceneTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        state_.reference = reference_;
        saved_ = appState;
        appState = &state_;
    }
    void TearDown() override {
        appState = saved_;
        SceneTest::TearDown();
    }

    AppState state_;
    AppState* saved_ = nullptr;
};
