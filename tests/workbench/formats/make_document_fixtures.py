#!/usr/bin/env python3
"""Writes ".tvr" document files of every accepted version, and a few that must
be refused, into the folder given on the command line.

Written from the layout tables of the document format, independently of the
workbench's writer, so that a mistake in the writer cannot hide in its own
reader. The values are distinct and known to document_versions_test.cpp.

    fixture_v<version>.tvr      versions 1, 4, 5, 6, 1007 ... 1013
    fixture_v1013_swapped.tvr   version 1013 written big-endian
    fixture_v<version>.tvr      also 7, 1006 and 1014 (header and a little more)
    fixture_text.tvr            a text file
"""
import os
import struct
import sys

MAGIC = 6803363
ACCEPTED = [1, 4, 5, 6, 1007, 1008, 1009, 1010, 1011, 1012, 1013]
REFUSED = [7, 1006, 1014]


class Out:
    def __init__(self, order):
        self.order = order  # "<" little-endian, ">" big-endian
        self.parts = []

    def byte(self, v):
        self.parts.append(struct.pack("B", v))

    def int32(self, v):
        self.parts.append(struct.pack(self.order + "i", v))

    def color(self, v):
        self.parts.append(struct.pack(self.order + "I", v))

    def float64(self, v):
        self.parts.append(struct.pack(self.order + "d", v))

    def float32(self, v):
        self.parts.append(struct.pack(self.order + "f", v))

    def string(self, s):
        data = s.encode("ascii")
        self.int32(len(data))
        self.parts.append(data)

    def bytes(self):
        return b"".join(self.parts)


# The document every fixture describes (as much of it as its version holds).
ATOMS = [  # x, y, z, type, selected, tag
    (0.25, 1.5, 2.75, 1, 0, 5),
    (1.0, 2.0, 3.0, 2, 1, 6),
    (-1.5, 0.5, 4.25, 2, 0, 0),
]
ASYM = [(0.0, 0.0, 0.0, 1), (0.25, 0.5, 0.75, 2)]
UNIT = [(0.0, 0.0, 0.0, 1), (0.5, 0.5, 0.0, 1), (0.25, 0.25, 0.25, 2), (0.75, 0.75, 0.25, 2)]
BONDS = [(0, 1), (0, 2)]
TYPES = [  # name, mass, element value, radius, colour, charge, pseudopotential file
    ("Si", 28.0855, 14.0, 1.1, 0xFF0000FF, 1.5, "si.psp"),
    ("O", 15.999, 8.0, 0.6, 0xFFFF0000, -0.75, "o.psp"),
]
TAGS = [("top", 5), ("bottom", 6)]


def write_document(version, order="<"):
    o = Out(order)
    o.byte(0 if order == "<" else 1)
    o.int32(MAGIC)
    o.int32(version)

    # Block A
    o.int32(len(ATOMS))        # A1 atomCount
    o.int32(1)                 # A2 selectedCount
    o.int32(len(ASYM))         # A3 asymCount
    o.int32(len(UNIT))         # A4 unitCount
    o.byte(16)                 # A5 sphereSlices
    o.int32(len(BONDS))        # A6 bondCount
    o.float64(2.5)             # A7 bondMax
    o.float64(0.5)             # A8 bondMin
    o.int32(40)                # A9 bondRadiusPercent
    o.byte(1)                  # A10 cpkSpheres
    o.byte(0)                  # A11 showBonds
    o.byte(0)                  # A12 autoBonds
    for v in (5.0, 6.0, 7.0, 90.0, 95.0, 90.0):  # A13-A18 cell
        o.float64(v)
    o.int32(5)                 # A19 spaceGroup
    o.int32(len(TYPES))        # A20 numTypes
    o.int32(0)                 # A21 parallelProjection
    o.string("b1")             # A22 spaceGroupSetting
    for v in (2, 3, 4):        # A23-A25 super cell
        o.int32(v)
    for v in (1.5, 2.5, 3.5):  # A26-A28 box
        o.float64(v)
    o.int32(2)                 # A29 cellBoxMode
    o.color(0x11223344)        # A30 backgroundColor
    o.color(0x55667788)        # A31 backgroundTop
    o.color(0x99AABBCC)        # A32 backgroundBottom
    if version >= 2:
        o.byte(0)              # A33 bondColorByType
        o.color(0xFF00FF00)    # A34 bondColor
    if version >= 3:
        o.byte(0)              # A35 rebuildUnitCellOnOk
    if version >= 4:
        o.color(0xFFFF00FF)    # A36 selectionColor
    if version >= 6:
        o.byte(1)              # A37 twoDimensional
        o.byte(1)              # A38 nonPeriodic
    if version >= 1010:
        o.int32(len(TAGS))     # A39 tagCount
    if version >= 1011:
        o.byte(1)              # A40 interfaceLabels

    # Block T
    for name, mass, value, radius, colour, _, _ in TYPES:
        o.string(name)
        o.string(name)
        o.string(name)
        o.float64(mass)
        o.float64(value)
        o.float64(radius)
        o.color(colour)

    # Block G
    if version >= 1010:
        for name, value in TAGS:
            o.string(name)
            o.int32(value)

    # Block P
    for column in range(3):
        for atom in ATOMS:
            o.float64(atom[column])
    for atom in ATOMS:
        o.int32(atom[3])
    for atom in ATOMS:
        o.int32(atom[4])
    if version >= 5:
        for atom in ATOMS:
            o.int32(atom[5])
    for table in (ASYM, UNIT):
        for column in range(3):
            for atom in table:
                o.float64(atom[column])
        for atom in table:
            o.int32(atom[3])
    if BONDS:
        for first, _ in BONDS:
            o.int32(first)
        for _, second in BONDS:
            o.int32(second)

    if version < 1007:
        return o.bytes()

    # Block R
    for v in (0.5, 3.5, 1.25, 2.75):           # R1-R4 wall potential
        o.float64(v)
    for v in (1, 1, 0, 1):                     # R5-R8 constPressure .. restart
        o.byte(v)
    o.float64(0.75)                            # R9 bulkModulus
    o.float64(0.002)                           # R10 timeStep
    o.int32(5000)                              # R11 stepCount
    o.float64(0.3)                             # R12 pressureRelaxTime
    o.int32(50)                                # R13 printPeriod
    for v in (0.1, 0.2, 0.3):                  # R14-R16 pressure
        o.float64(v)
    o.int32(25)                                # R17 savePeriod
    for v in (300.0, 310.0, 0.4):              # R18-R20 temperatures
        o.float64(v)
    o.byte(0)                                  # R21 useNeighbourList
    o.float64(1.4)                             # R22 listCutoffFactor
    o.int32(250)                               # R23 listMaxNeighbours
    o.float64(0.02)                            # R24 listHmin
    o.float64(0.03)                            # R25 listHmax
    o.byte(1)                                  # R26 writeStress
    o.byte(1)                                  # R27 thermalStress
    for v in (2.0, 3.0, 4.0):                  # R28-R30 units
        o.float64(v)
    o.byte(0)                                  # R31 timeReduced
    o.byte(1)                                  # R32 timeFemtoseconds
    o.int32(7)                                 # R33 qeqPeriod
    o.byte(1)                                  # R34 useQeq
    for v in (1, 0, 1):                        # R35-R37 periodic
        o.byte(v)
    o.byte(1)                                  # R38 useHardSpheres
    o.float64(1.8)                             # R39 hardSphereDiameter
    o.float64(2.5e18)                          # R40 hardSphereEmin
    o.byte(1)                                  # R41 directCoulomb
    o.byte(1)                                  # R42 useEwald
    o.float64(0.125)                           # R43 ewaldChargeEntry
    for v in (0, 1, 1, 0, 0, 0):               # R44-R49 free flags a, b, c
        o.byte(v)
    for axis in range(3):                      # R50-R67 wall records
        for k in range(6):
            o.float64(10.0 * (axis + 1) + k)
    o.int32(3)                                 # R68 fixedCount
    o.int32(2)                                 # R69 shockGroupCount
    o.byte(1)                                  # R70 keepShockVelocity
    o.int32(2)                                 # R71 volumeCount
    o.string("reserved")                       # R72-R74 density-functional texts
    o.string("/opt/abinit")
    o.string("abinit.tmpl")
    o.string("/opt/g03")                       # R75 program path
    o.int32(-1)                                # R76 charge
    for v in (0, 1, 0, 1):                     # R77-R80 flags
        o.byte(v)
    o.int32(2)                                 # R81 spin index
    o.string("AM1")                            # R82 method
    o.byte(1)                                  # R83 applyForce
    if version >= 1008:
        o.byte(1)                              # R84 scan dialog open (never restored)
        o.byte(1)                              # R85 scan settings stored
        for v in (3, 4, 5, 2):                 # R86-R89 points, atom
            o.int32(v)
        for k in range(12):                    # R90-R101 origin and vectors
            o.float64(0.5 * (k + 1))
    if version >= 1012:
        o.byte(1)                              # R102 hugoniostat
        o.float64(1.75)                        # R103 sphereScale
    if version >= 1013:
        for v in (10, 2000, 40, 80, 90000):    # R104-R108 conductivity
            o.int32(v)
        o.byte(0)                              # R109 conductivityRunNve
    o.int32(2)                                 # R110-R113 applied force
    o.int32(3)
    o.float64(0.05)
    o.float64(1.25)
    for v in (0, 2, 1):                        # R114 fixed atoms
        o.int32(v)
    for _, _, _, _, _, charge, pseudo in TYPES:  # R115
        o.float64(charge)
        o.string(pseudo)
    for i in range(70):                        # pair records
        ewald = (9.0, 8.0, 7.0, 6.0, 5.0) if i == 69 else (1.0, 2.0, 3.0, 4.0, 5.0)
        o.float64(0.01 * i)                    # Q1 alfa
        o.float64(0.02 * i)                    # Q2 an
        o.byte(i % 2)                          # Q3 tabulate
        o.float64(5.0 + i)                     # Q4 rc
        o.string("Morse" if i < 55 else "")    # Q5 kind
        o.float64(2.0 + i)                     # Q6 r0
        o.int32(1000 + i)                      # Q7 tablePoints
        o.float64(0.1 * i)                     # Q8 u
        o.string("pair%d.tab" % i)             # Q9 file
        for k in range(4):                     # Q10-Q13
            o.float64(100.0 * i + k)
        for v in ewald:                        # Q14-Q18
            o.float64(v)
        o.float64(0.3 * i)                     # Q19 ljU
        for v in (3.4, 12.0, 6.0):             # Q20-Q22
            o.float64(v)
        o.float64(8.5)                         # Q23 ljRc
        for k in range(6):                     # Q24-Q29
            o.float64(i + 0.1 * k)
    for name, start, velocity, direction, atoms in (
            ("piston", 10, 2.5, (1.0, 0.0, 0.0), [0, 1]),
            ("target", 20, -1.5, (0.0, 1.0, 0.0), [2])):
        o.string(name)
        o.int32(start)
        o.float64(velocity)
        for v in direction:
            o.float64(v)
        o.int32(len(atoms))
        for a in atoms:
            o.int32(a)
    for name, flags, types, radii, msd, atoms in (
            ("bulk.res", (1, 1, 0, 1), (1, 2), (0.5, 6.0), (2, 900, 3), [0, 1, 2]),
            ("skin.res", (1, 0, 1, 0), (2, 2), (0.2, 4.0), (1, 100, 1), [1])):
        o.int32(len(atoms))
        o.string(name)
        for v in flags:
            o.byte(v)
        for v in types:
            o.int32(v)
        for v in radii:
            o.float64(v)
        for v in msd:
            o.int32(v)
        for a in atoms:
            o.int32(a)

    # Block V
    if version >= 1009:
        o.float64(1.25)
        for v in (0.5, -0.5, 0.5, 0.5):
            o.float32(v)
    return o.bytes()


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)

    def put(name, data):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

    for version in ACCEPTED:
        put("fixture_v%d.tvr" % version, write_document(version))
    put("fixture_v1013_swapped.tvr", write_document(1013, ">"))
    for version in REFUSED:
        put("fixture_v%d.tvr" % version, write_document(6)[:5] + struct.pack("<i", version) + b"\0" * 64)
    put("fixture_text.tvr", b"This is a text file,\nnot a document.\n")


if __name__ == "__main__":
    main()
