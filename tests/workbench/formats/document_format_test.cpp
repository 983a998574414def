/*
 * Stores documents to bytes, damages or reshapes those bytes, loads them again and compares the
 * results. Two documents are compared by storing both and comparing the bytes, which covers every
 * stored field at once. Damage is done by overwriting an integer at a known offset, by cutting the
 * byte vector, or by storing a document whose values are already wrong. A refused load must report
 * its status and leave the caller's document alone, so several tests store the target before and
 * after. loadBytes feeds the reader from memory, while CountingSource feeds it through the
 * DocumentSource interface and records how it is read.
 */
#include "formats/document_format.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstring>

#include "workbench/formats/document_samples.h"

namespace {

DocumentReadResult loadBytes(const std::vector<uint8_t>& bytes, DocumentData& d, DocumentView& view) {
    return loadDocumentBytes(bytes.data(), bytes.size(), d, view);
}

// Overwrites four bytes in place, in the machine's byte order. memcpy is needed because offsets
// such as 5 and 9 are not multiples of four. The vector is not grown, so offset + 4 must not
// exceed its size.
void putInt32(std::vector<uint8_t>& bytes, size_t offset, int32_t value) {
    std::memcpy(bytes.data() + offset, &value, 4);
}

// Offset of the type count (A20) in a file of the current version.
constexpr size_t TYPE_COUNT_OFFSET = 9 + 4 * 4 + 1 + 4 + 8 + 8 + 4 + 3 + 6 * 8 + 4;
// Offset of the space-group setting's length (A22).
constexpr size_t SETTING_OFFSET = TYPE_COUNT_OFFSET + 4 + 4;

}  // namespace

TEST(DocumentFormat, PopulatedDocumentStoresAndLoadsBackByteForByte) {
    DocumentData original;
    populateDocument(original);
    DocumentView view;
    view.zoom = 1.75;
    // The squares of the four components add up to 1, and 0.5 is exact in a float, so the values
    // can be compared for equality after the load.
    view.rotation = {0.5f, 0.5f, -0.5f, 0.5f};
    std::vector<uint8_t> first = storeToBytes(original, view);

    // Bytes 5 to 8 hold the version in little-endian order: F5 03 00 00 is 0x3F5, which is 1013.
    // This array has to change whenever the version written changes.
    const uint8_t header[9] = {0x00, 0xA3, 0xCF, 0x67, 0x00, 0xF5, 0x03, 0x00, 0x00};
    ASSERT_GE(first.size(), 9u);
    EXPECT_EQ(std::memcmp(first.data(), header, 9), 0);

    DocumentData loaded;
    DocumentView loadedView;
    DocumentReadResult result = loadBytes(first, loaded, loadedView);
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(storeToBytes(loaded, loadedView), first);

    // A few fields by value, so a layout mistake cannot cancel out.
    EXPECT_EQ(loaded.atomCount, 7);
    // The expected values follow from the formulas in populateDocument. Bond 2 joins atoms 2 and 2
    // + 3 = 5, volume 0 holds atoms 0, 2, 4, and shock group 1 holds atoms 1, 2, 3, so its entry 2
    // is 3.
    EXPECT_EQ(loaded.atomTags[3], TAG_INTERFACE_1);
    EXPECT_EQ(loaded.typeNames[2], "Al");
    EXPECT_EQ(loaded.tagNames[1], "right");
    EXPECT_EQ(loaded.bondSecond[2], 5);
    EXPECT_EQ(loaded.volumes[1].name, "vol1.res");
    EXPECT_EQ(loaded.volumes[0].atoms[2], 4);
    EXPECT_EQ(loaded.shockWaves[1].atoms[2], 3);
    EXPECT_EQ(loaded.forceAtom2, 5);
    EXPECT_EQ(loaded.pairPotentials[69].extraParams[5], 69.0);
    EXPECT_EQ(loaded.pairPotentials[65].file, "table65.dat");
    EXPECT_EQ(loaded.conductivitySettings, (std::array<int32_t, 5>{4, 5, 6, 7, 8}));
    EXPECT_EQ(loaded.cellMatrix, original.cellMatrix);
    EXPECT_EQ(loadedView.zoom, 1.75);
    EXPECT_EQ(loadedView.rotation[2], -0.5f);
}

TEST(DocumentFormat, EmptyDocumentAndBondlessDocumentLayouts) {
    DocumentData empty;
    std::vector<uint8_t> bytes = storeToBytes(empty);
    DocumentData loaded;
    DocumentView view;
    ASSERT_TRUE(loadBytes(bytes, loaded, view).ok());
    EXPECT_EQ(storeToBytes(loaded, view), bytes);

    // Bonds cost exactly two integers each; none cost nothing.
    DocumentData withBonds;
    populateDocument(withBonds);
    std::vector<uint8_t> three = storeToBytes(withBonds);
    // Only the count changes and the arrays keep their three entries. The drop of 3 * 2 * 4 = 24
    // bytes therefore shows that the writer goes by bondCount and not by what the arrays hold.
    withBonds.bondCount = 0;
    EXPECT_EQ(three.size() - storeToBytes(withBonds).size(), 3u * 2u * 4u);
}

TEST(DocumentFormat, EveryPairRecordCarriesTheEwaldParameters) {
    // Compares the eight bytes of the double at each byte position, since a packed field need not
    // start at a multiple of eight. Writing the bound as i + 8 <= size makes a vector shorter than
    // eight bytes give 0; size - 8 would wrap around.
    auto occurrences = [](const std::vector<uint8_t>& bytes, double value) {
        int n = 0;
        for (size_t i = 0; i + 8 <= bytes.size(); ++i)
            if (std::memcmp(bytes.data() + i, &value, 8) == 0) ++n;
        return n;
    };
    DocumentData d;
    d.ewaldParams = {1.0, 2.0, 3.25, 4.0, 5.0};
    // The count matches only if 3.25 occurs nowhere else in a default document, so a new default
    // of 3.25 in a stored field would break this test.
    EXPECT_EQ(occurrences(storeToBytes(d), 3.25), MAX_PAIR_RECORDS);
    d.ewaldParams[2] = 3.75;
    std::vector<uint8_t> after = storeToBytes(d);
    EXPECT_EQ(occurrences(after, 3.25), 0);
    EXPECT_EQ(occurrences(after, 3.75), MAX_PAIR_RECORDS);
}

TEST(DocumentFormat, ForeignAndUnsupportedFilesAreRefused) {
    struct Case {
        std::vector<uint8_t> bytes;
        DocumentReadStatus status;
        const char* message;
    };
    DocumentData sample;
    std::vector<uint8_t> good = storeToBytes(sample);
    auto withVersion = [&](int32_t version) {
        // Each case works on its own copy, so bytes 0 to 4 stay valid and the version is the only
        // difference from a file that loads.
        std::vector<uint8_t> b = good;
        putInt32(b, 5, version);
        return b;
    };
    std::string text = "Hello, this is not a document\n";
    // 0 and 7 lie just outside the old versions, which end at 6, and 1006 and 1014 enclose the
    // range 1007 to 1013. The last case is the current version with its sign turned.
    std::vector<Case> cases = {
        {std::vector<uint8_t>(text.begin(), text.end()), DocumentReadStatus::UnknownFile, "Unknown file"},
        {{}, DocumentReadStatus::UnknownFile, "Unknown file"},
        {withVersion(0), DocumentReadStatus::NotSupportedVersion, "Not supported version"},
        {withVersion(7), DocumentReadStatus::NotSupportedVersion, "Not supported version"},
        {withVersion(1006), DocumentReadStatus::NotSupportedVersion, "Not supported version"},
        {withVersion(1014), DocumentReadStatus::NotSupportedVersion, "Not supported version"},
        {withVersion(-1013), DocumentReadStatus::NotSupportedVersion, "Not supported version"},
    };
    for (const Case& c : cases) {
        DocumentData d;
        // The target has content, so a reader that cleared or partly filled it before checking the
        // header would change the bytes compared below.
        populateDocument(d);
        std::vector<uint8_t> before = storeToBytes(d);
        DocumentView view;
        DocumentReadResult r = loadBytes(c.bytes, d, view);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(storeToBytes(d), before);
    }
}

TEST(DocumentFormat, CorruptCountsAndTruncationEndInAnErrorAndLeaveTheDocument) {
    DocumentData source;
    populateDocument(source);
    const std::vector<uint8_t> good = storeToBytes(source);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> b = good;
        // TYPE_COUNT_OFFSET adds up to 9 + 16 + 1 + 4 + 8 + 8 + 4 + 3 + 48 + 4 = 105, and
        // SETTING_OFFSET is eight bytes further, at 113. Both hold only for the current layout, so
        // a field inserted before them shifts them.
        putInt32(b, TYPE_COUNT_OFFSET, 50);
        cases.push_back({"50 types", b});
    }
    // Covers both ends of the integer range, the smallest negative step and a plausible positive
    // length. INT32_MIN deserves its own case because negating it overflows an int32_t.
    for (int32_t length : {INT32_MIN, INT32_MAX, -1, 1 << 20}) {
        std::vector<uint8_t> b = good;
        putInt32(b, SETTING_OFFSET, length);
        cases.push_back({"string length", b});
    }
    {
        std::vector<uint8_t> b = good;
        putInt32(b, 9, INT32_MAX);  // atom count
        cases.push_back({"atom count", b});
    }
    {
        std::vector<uint8_t> b = good;
        // Three integers and one byte follow the 9-byte header before the bond count, so it sits
        // at 9 + 12 + 1 = 22.
        putInt32(b, 9 + 4 * 3 + 1, -5);  // bond count
        cases.push_back({"negative bond count", b});
    }
    cases.push_back({"cut in half", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)});

    for (const Case& c : cases) {
        DocumentData d;
        // A one-atom document unlike the source, so both an emptied target and a partly loaded one
        // would be noticed. The count is set by hand beside setAtom.
        d.atomCount = 1;
        d.setAtom(0, 1, 2, 3, 1, 0, 0);
        d.typeNames[0] = "C";
        d.numTypes = 1;
        std::vector<uint8_t> before = storeToBytes(d);
        DocumentView view;
        DocumentReadResult r = loadBytes(c.bytes, d, view);
        EXPECT_EQ(r.status, DocumentReadStatus::Damaged) << c.what;
        EXPECT_NE(r.message.find("Damaged document file"), std::string::npos) << c.what;
        EXPECT_EQ(storeToBytes(d), before) << c.what;
        // 0.8 is the zoom of a fresh DocumentView, so a failed load must not have written to the
        // view either.
        EXPECT_EQ(view.zoom, 0.8) << c.what;
    }

    // Every cut through the header, block A, the types and the atoms, then a
    // sparser walk through the task settings.
    for (size_t cut = 0; cut < good.size(); cut += cut < 1500 ? 1 : 97) {
        std::vector<uint8_t> part(good.begin(), good.begin() + cut);
        DocumentData d;
        DocumentView view;
        DocumentReadResult r = loadBytes(part, d, view);
        // Only failure is required, not one status: a cut at 0 gives UnknownFile, as the empty
        // file does above, while the file cut in half gives Damaged. The step of 97 is odd, so the
        // later cuts fall at varying positions inside 4-byte and 8-byte fields.
        EXPECT_FALSE(r.ok()) << "cut at " << cut;
        EXPECT_EQ(d.atomCount, 0) << "cut at " << cut;
    }
}

namespace {

// A document's bytes handed out as a file would: it counts what is asked.
class CountingSource : public DocumentSource {
public:
    // The vector is kept by reference and must outlive the source. The announced size is reported
    // as given and may exceed the data, which imitates a file that shrinks while it is read.
    CountingSource(const std::vector<uint8_t>& bytes, size_t announced) : bytes_(bytes), announced_(announced) {}
    size_t size() const override { return announced_; }
    bool read(void* to, size_t n) override {
        // Large requests stand for whole arrays. 20000 atoms need at least 20000 bytes even at one
        // byte each, while the sample's short lists stay well under 4096.
        if (n > 4096) ++largeReads;
        if (n > bytes_.size() - next_) return false;
        std::memcpy(to, bytes_.data() + next_, n);
        next_ += n;
        // Skipped bytes are not added, and there is no way to go back, so delivered can reach the
        // file size only if every byte was read exactly once.
        delivered += n;
        return true;
    }
    bool skip(size_t n) override {
        next_ += n;
        return true;
    }
    size_t largeReads = 0, delivered = 0;

private:
    const std::vector<uint8_t>& bytes_;
    size_t announced_;
    size_t next_ = 0;
};

}  // namespace

// A large document is read once, front to back, and each array arrives in
// one piece: no reading byte by byte and no second pass over the file.
TEST(DocumentFormat, AFileIsReadOnceWithItsArraysInOnePieceEach) {
    DocumentData source;
    populateDocument(source);
    for (int i = 0; i < 20000; ++i) source.setAtom(uint32_t(i), i * 0.5, 1, 2, 1 + i % 3, i % 2, 0);
    source.atomCount = 20000;
    for (int k = 0; k < 30000; ++k) {
        // k % 19999 is at most 19998, so the second end is at most 19999, the last of the 20000
        // atoms. From k = 19999 on the pairs repeat, starting again with 0 and 1, so repeated
        // bonds have to load too.
        source.bondFirst.setAtGrow(uint32_t(k), k % 19999);
        source.bondSecond.setAtGrow(uint32_t(k), k % 19999 + 1);
    }
    source.bondCount = 30000;
    const std::vector<uint8_t> bytes = storeToBytes(source);

    CountingSource file(bytes, bytes.size());
    DocumentData d;
    DocumentView view;
    DocumentReadResult r = loadDocumentFrom(file, d, view);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(file.delivered, bytes.size());
    EXPECT_EQ(file.largeReads, 8u);  // x, y, z, types, selection, tags, two bond lists
    EXPECT_EQ(storeToBytes(d), bytes);

    // A file that delivers less than it announced (cut while it is read)
    // is a damaged file and leaves the document as it was.
    const std::vector<uint8_t> shorter(bytes.begin(), bytes.end() - 1000);
    // The announced size is still the full one, so the missing 1000 bytes cannot be seen
    // beforehand. The failure has to come from a read that returns false, after much of the file
    // has already been taken in.
    CountingSource cut(shorter, bytes.size());
    DocumentData untouched;
    const std::vector<uint8_t> before = storeToBytes(untouched);
    r = loadDocumentFrom(cut, untouched, view);
    EXPECT_EQ(r.status, DocumentReadStatus::Damaged);
    EXPECT_EQ(storeToBytes(untouched), before);
}

TEST(DocumentFormat, CellParametersThatMakeNoCellAreRefused) {
    struct Case {
        const char* what;
        double a, alpha, beta, gamma;
    };
    // With 30, 30 and 90 degrees, alpha + beta is 60, too little to span gamma. Three angles of
    // 120 add up to 360, which puts the axes in one plane and leaves no volume. NaN compares false
    // with everything, so a test such as a <= 0 would not catch it.
    const Case cases[] = {
        {"alpha + beta below gamma", 3.0, 30, 30, 90},
        {"flat cell", 3.0, 120, 120, 120},
        {"zero length", 0.0, 90, 90, 90},
        {"not a number", std::nan(""), 90, 90, 90},
    };
    for (const Case& c : cases) {
        DocumentData source;
        populateDocument(source);
        source.cellA = c.a;
        source.cellAlpha = c.alpha;
        source.cellBeta = c.beta;
        source.cellGamma = c.gamma;
        const std::vector<uint8_t> bytes = storeToBytes(source);
        DocumentData d;
        DocumentView view;
        const DocumentReadResult r = loadBytes(bytes, d, view);
        EXPECT_EQ(r.status, DocumentReadStatus::Damaged) << c.what;
        EXPECT_NE(r.message.find("the cell parameters make no cell"), std::string::npos) << c.what;
        EXPECT_EQ(d.atomCount, 0) << c.what;
    }
}

TEST(DocumentFormat, ABondToAMissingAtomIsRefused) {
    DocumentData source;
    populateDocument(source);
    // Bond ends count from zero, so with seven atoms 6 is the highest valid index and 7 the first
    // refused one. The sample had 4 here.
    source.bondSecond[1] = source.atomCount;  // one past the last atom
    std::vector<uint8_t> bytes = storeToBytes(source);
    DocumentData d;
    DocumentView view;
    DocumentReadResult r = loadBytes(bytes, d, view);
    EXPECT_EQ(r.status, DocumentReadStatus::Damaged);
    EXPECT_EQ(d.atomCount, 0);
}

TEST(DocumentFormat, ReadingOverADocumentWithMoreTypesLeavesOnlyTheFilesTypes) {
    DocumentData original;
    original.numTypes = 1;
    original.typeNames[0] = original.asymTypeNames[0] = original.unitTypeNames[0] = "Cu";
    const std::vector<uint8_t> bytes = storeToBytes(original, DocumentView{});
    // What an undo reads into: the same document with a type added since.
    DocumentData later;
    later.numTypes = 2;
    later.typeNames = {"Cu", "O"};
    later.asymTypeNames = later.typeNames;
    later.unitTypeNames = later.typeNames;
    DocumentView view;
    ASSERT_TRUE(loadBytes(bytes, later, view).ok());
    // The count alone would hide an "O" left in slot 1, so the three name lists are checked as
    // well: slots the file does not fill must end up empty.
    EXPECT_EQ(later.typeCount(), 1);
    EXPECT_EQ(later.typeNames[1], "");
    EXPECT_EQ(later.asymTypeNames[1], "");
    EXPECT_EQ(later.unitTypeNames[1], "");
}
