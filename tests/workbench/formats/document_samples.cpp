/*
 * Builds the shared sample document and turns documents into bytes for comparison.
 * populateDocument sets each count beside the arrays it governs and computes many values from the
 * index, so a test can predict a field. It leaves the fields it does not name as they are, so the
 * result is predictable only for a freshly constructed document. Tests hard-code results of these
 * formulas, so a change here must be matched there.
 */
#include "workbench/formats/document_samples.h"

void populateDocument(DocumentData& d) {
    const char* names[] = {"Si", "O", "Al"};
    d.numTypes = 3;
    for (int t = 0; t < 3; ++t) {
        d.typeNames[t] = d.asymTypeNames[t] = d.unitTypeNames[t] = names[t];
        d.typeMasses[t] = 10.5 * (t + 1);
        d.typeElementValues[t] = 3 + t;
        d.typeRadii[t] = 0.4 + 0.1 * t;
        d.typeColors[t] = makeColor(10 * t, 20 * t, 30 * t);
        d.typeCharges[t] = -0.5 + t;
        d.typePseudoFiles[t] = std::string(names[t]) + ".psp";
    }
    d.cellA = 4.5;
    d.cellB = 5.5;
    d.cellC = 6.5;
    d.cellBeta = 101.25;
    // Must follow the lengths and cellBeta. Called earlier, it would leave vectors that disagree
    // with the parameters stored beside them.
    d.cellVectorsFromParameters();
    d.spaceGroup = 14;
    d.spaceGroupSetting = "b1";
    d.superCellN1 = 2;
    d.superCellN3 = 3;
    d.boxA = 2;
    d.boxC = 3;
    d.tagCount = 2;
    d.tagNames[0] = "left";
    d.tagValues[0] = 3;
    d.tagNames[1] = "right";
    d.tagValues[1] = 4;
    d.interfaceLabels = 1;
    d.twoDimensional = 1;
    d.selectionColor = makeColor(1, 2, 3, 4);
    d.backgroundColor = d.backgroundTop = makeColor(9, 8, 7);
    d.backgroundBottom = makeColor(6, 5, 4);

    d.atomCount = 0;
    // Types run 1, 2, 3, 1 and so on, matching the three types above. Odd atoms are selected, that
    // is 1, 3 and 5, which gives the selectedCount of 3 set below.
    for (int i = 0; i < 7; ++i)
        d.setAtom(i, 0.5 * i, 1.0 - i, 2.0 + 0.25 * i, 1 + i % 3, i % 2, i == 3 ? TAG_INTERFACE_1 : i);
    d.atomCount = 7;
    d.selectedCount = 3;
    d.asymCount = 2;
    for (int i = 0; i < 2; ++i) {
        d.asymX[i] = 0.1 * i;
        d.asymY[i] = 0.2 * i;
        d.asymZ[i] = 0.3 * i;
        d.asymTypes[i] = i + 1;
    }
    d.unitCount = 4;
    for (int i = 0; i < 4; ++i) {
        d.unitX[i] = 0.25 * i;
        d.unitY[i] = 0.5;
        d.unitZ[i] = 0.125 * i;
        d.unitTypes[i] = 1 + i % 3;
    }
    d.bondCount = 3;
    for (int i = 0; i < 3; ++i) {
        d.bondFirst[i] = i;
        d.bondSecond[i] = i + 3;
    }

    d.stepCount = 12345;
    d.timeStep = 0.004;
    d.constPressure = 1;
    d.walls[1].upperVelocity = 0.75;
    d.walls[2].relaxTime2 = 4.5;
    d.ewaldParams = {0.1, 0.2, 0.3, 0.4, 0.5};
    for (int i = 0; i < MAX_PAIR_RECORDS; ++i) {
        PairPotential& p = d.pairPotentials[i];
        p.u = 0.01 * i;
        p.r0 = 2 + 0.1 * i;
        p.alfa = 1.5;
        p.rc = 6;
        // Records 0, 5, 10 and so on get a name, such as table65.dat, and the others an empty
        // string, so the text length varies between records.
        p.file = i % 5 == 0 ? "table" + std::to_string(i) + ".dat" : "";
        p.extraParams[5] = i;
        p.tablePoints = 100 + i;
        p.tabulate = i % 2;
    }
    d.fixedCount = 2;
    d.fixedAtoms[0] = 4;
    d.fixedAtoms[1] = 6;
    d.shockGroupCount = 2;
    for (int k = 0; k < 2; ++k) {
        ShockWaveGroup& g = d.shockWaves[k];
        g.name = "wave" + std::to_string(k);
        g.velocity = 1.5 * (k + 1);
        g.startStep = 10 * k;
        g.direction = {0, 0, 1.0 * (k + 1)};
        g.atomCount = k + 2;
        // The lists grow as entries are added: group 0 gets atoms 0, 1 and group 1 gets 1, 2, 3.
        for (int a = 0; a < g.atomCount; ++a) g.atoms.setAtGrow(a, a + k);
    }
    d.keepShockVelocity = 1;
    d.volumeCount = 2;
    for (int k = 0; k < 2; ++k) {
        AnalysisVolume& v = d.volumes[k];
        v.name = "vol" + std::to_string(k) + ".res";
        v.used = 1;
        v.rdf = k;
        v.msd = 1 - k;
        v.rdfRmax = 7.5;
        v.atomCount = 3 - k;
        for (int a = 0; a < v.atomCount; ++a) v.atoms.setAtGrow(a, 2 * a);
    }
    d.applyForce = 1;
    d.forceAtom1 = 3;
    d.forceAtom2 = 5;
    d.forceValue = 0.25;
    d.forceFrequency = 0.125;
    d.scanStored = 1;
    d.scanPoints = {2, 3, 4};
    d.scanVectorB = {0, 1.5, 0};
    d.hugoniostat = 1;
    d.sphereScale = 0.75;
    d.conductivitySettings = {4, 5, 6, 7, 8};
    d.conductivityRunNve = 0;
    d.externalEngineSettings.abinitProgram = "abinit";
    d.externalEngineSettings.gaussianCharge = 2;
}

// Works in memory through documentBytes, with the default view unless the caller passes one.
std::vector<uint8_t> storeToBytes(const DocumentData& d, const DocumentView& view) { return documentBytes(d, view); }
