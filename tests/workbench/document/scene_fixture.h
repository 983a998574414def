// A periodic table with a few elements, which the test's documents are made
// with, and helpers that put atoms into a document.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "document/document_data.h"
#include "document/reference_data.h"

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        reference_.elements[0].symbol = "H";
        reference_.bondRadii[0] = 0.31;
        reference_.elements[7].symbol = "O";
        reference_.bondRadii[7] = 0.66;
        reference_.elements[13].symbol = "Si";
        reference_.bondRadii[13] = 1.17;
    }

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

    ReferenceData reference_;
};
