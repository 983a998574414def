/*
 * Checks that both accessors follow the global appState pointer and give null while it is null.
 */
#include "shell/gui/app_state.h"

#include <gtest/gtest.h>

TEST(AppState, HandsOnItsReferenceDataAndSessionOnlyWhileItExists) {
    AppState* saved = appState;
    appState = nullptr;
    EXPECT_EQ(appReferenceData(), nullptr);
    EXPECT_EQ(appSessionSettings(), nullptr);
    AppState state;
    appState = &state;
    EXPECT_EQ(appReferenceData(), &state.reference);
    EXPECT_EQ(appSessionSettings(), &state.session);
    // Put back before the local state is destroyed, or the global would dangle for later tests.
    appState = saved;
}
