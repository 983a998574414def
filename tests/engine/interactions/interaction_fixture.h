// Shared set-up of the interaction tests: particles placed directly in the
// store, units, a cell, and script lines executed through the command table.
#pragma once

#include <array>
#include <random>
#include <string>
#include <vector>

#include "command/commands.h"
#include "command/script.h"
#include "core/particles.h"
#include "core/strings.h"
#include "engine_fixture.h"
#include "interactions/box_changes.h"
#include "interactions/box_geometry.h"
#include "interactions/energy.h"
#include "interactions/forces.h"

class InteractionTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        setUnits(1.0, 1.0, 1.0);
    }

    static void setUnits(double length, double energy, double mass) {
        zuro::G.LENGTH_UNIT = length;
        zuro::G.ENERGY_UNIT = energy;
        zuro::G.MASS_UNIT = mass;
        zuro::G.FORCE_SCALE = length / energy;
    }

    // Box lengths (0 = open) along the cell vectors a, b, c.
    static void setCell(double lx, double ly, double lz, std::array<double, 3> a = {1, 0, 0},
                        std::array<double, 3> b = {0, 1, 0}, std::array<double, 3> c = {0, 0, 1}) {
        zuro::G.BOX_LX = lx;
        zuro::G.BOX_LY = ly;
        zuro::G.BOX_LZ = lz;
        zuro::G.CELL_A = a;
        zuro::G.CELL_B = b;
        zuro::G.CELL_C = c;
        zuro::CELL_INVERSE();
        zuro::SET_PERIODIC_FLAGS();
    }

    // Particles at the given Cartesian positions with the given types.
    static void place(const std::vector<std::array<double, 3>>& r, const std::vector<int>& types) {
        const int n = static_cast<int>(r.size());
        zuro::ALLOC(n);
        zuro::G.N_PARTICLES = n;
        zuro::G.NEXT_PARTICLE = n + 1;
        for (int i = 1; i <= n; ++i) {
            zuro::POS_X(i) = r[static_cast<size_t>(i - 1)][0];
            zuro::POS_Y(i) = r[static_cast<size_t>(i - 1)][1];
            zuro::POS_Z(i) = r[static_cast<size_t>(i - 1)][2];
            zuro::G.PARTICLE_TYPE[static_cast<size_t>(i)] =
                static_cast<int8_t>(types.empty() ? 1 : types[static_cast<size_t>(i - 1)]);
        }
    }

    // Runs one script line through the command table, as the read loop does.
    static void exec(std::string line) {
        zuro::TRIM_TO_C(line);
        zuro::TO_LOWER_CASE(line);
        int cursor = 1;
        std::string token;
        const int length = zuro::GET_TOKEN(line, token, cursor);
        const int id = zuro::GET_COMMAND_ID(token, length);
        if (id == 7777) return;  // a calculator statement, already evaluated
        ASSERT_GE(id, 1);
        ASSERT_LE(id, zuro::COMMANDS_USED);
        zuro::COMMAND_TABLE[id - 1].routine(line, token, cursor);
    }

    static void execAll(const std::vector<std::string>& lines) {
        for (const auto& l : lines) exec(l);
    }

    // Total potential energy (internal units) and forces of the configuration.
    static double totalEnergy() { return zuro::EPOT() * zuro::G.N_PARTICLES; }

    // The forces of particles 1..N as x, y, z of each in turn.
    static std::vector<double> forceList() {
        std::vector<double> f;
        for (int i = 1; i <= zuro::G.N_PARTICLES; ++i)
            for (const auto* a : {&zuro::G.FORCE_X, &zuro::G.FORCE_Y, &zuro::G.FORCE_Z})
                f.push_back((*a)[static_cast<size_t>(i)]);
        return f;
    }
};
