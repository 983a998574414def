// A program-wide object with a few elements, installed for the lifetime of a
// test, and helpers that put atoms into a document.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "document/app_globals.h"
#include "document/document_data.h"

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = appGlobals;
        globals_.elements[0].symbol = "H";
        globals_.bondRadii[0] = 0.31;
        globals_.elements[7].symbol = "O";
        globals_.bondRadii[7] = 0.66;
        globals_.elements[13].symbol = "Si";
        globals_.bondRadii[13] = 1.17;
        appGlobals = &globals_;
    }
    void TearDown() override { appGlobals = saved_; }

    // Adds type `name` (colour, sphere radius) and returns its number.
    static int addType(DocumentData& d, const std::string& name, Color color, double radius) {
        int t = d.typeCount();
        d.typeNames[t] = name;
        d.typeColors[t] = color;
        d.typeRadii[t] = radius;
        d.numTypes = t + 1;
        return t + 1;
    }
    static void addAtom(DocumentData& d, double x, double y, double z, int type, int selected = 0) {
        d.setAtom(d.atomCount, x, y, z, type, selected, 0);
        ++d.atomCount;
        if (selected) ++d.selectedCount;
    }

    AppGlobals globals_;
    AppGlobals* saved_ = nullptr;
};
