// Tests of CSV splitting and of loading a CSV file into a grid.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/csv.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

CsvTable split(const std::string& text) {
    return Csv_Split(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(CsvSplit, Table) {
    struct Case {
        const char* name;
        std::string text;
        int32_t width;
        Rows rows;
    };
    const Case cases[] = {
        {"plain rows", "a,b,c\n1,2,3\n", 3, {{"a", "b", "c"}, {"1", "2", "3"}}},
        {"no final line end", "a,b\nc,d", 2, {{"a", "b"}, {"c", "d"}}},
        {"CR LF", "a,b\r\nc,d\r\n", 2, {{"a", "b"}, {"c", "d"}}},
        {"lone CR", "a,b\rc,d\r", 2, {{"a", "b"}, {"c", "d"}}},
        {"mixed endings", "a\r\nb\rc\nd", 1, {{"a"}, {"b"}, {"c"}, {"d"}}},
        {"blank lines skipped", "\n\r\na\n\n\r\n\rb\n\n", 1, {{"a"}, {"b"}}},
        {"quoted comma and doubled quote", "\"x, \"\"y\"\"\",z\n", 2, {{"x, \"y\"", "z"}}},
        {"line ends inside quotes stay", "\"one\ntwo\r\nthree\",4\n", 2, {{"one\ntwo\r\nthree", "4"}}},
        {"quote in the middle of a field", "ab\"c,d\"e,f", 2, {{"abc,de", "f"}}},
        {"empty quoted field is content", "\"\"\n,\n", 1, {{""}, {"", ""}}},
        {"empty fields kept", ",a,,\n", 4, {{"", "a", "", ""}}},
        {"width from the first row only", "a,b,c\n1,2,3,4,5\nx\n", 3,
         {{"a", "b", "c"}, {"1", "2", "3", "4", "5"}, {"x"}}},
        {"numbers stay text", "1.5,-2,0x10\n", 3, {{"1.5", "-2", "0x10"}}},
        {"spaces are content", "  \n a , b \n", 1, {{"  "}, {" a ", " b "}}},
        {"unterminated quote runs to the end", "a,\"b\nc", 2, {{"a", "b\nc"}}},
        {"quote at the very end closes", "a,\"b\"", 2, {{"a", "b"}}},
        {"doubled quote at the very end", "a,\"b\"\"", 2, {{"a", "b\""}}},
        {"long plain runs around quoted parts", "alpha beta,gamma\"x,y\"delta,\"\"\n", 3,
         {{"alpha beta", "gammax,ydelta", ""}}},
        {"UTF-8 passes through", "caf\xC3\xA9,\xE2\x82\xAC\n", 2, {{"caf\xC3\xA9", "\xE2\x82\xAC"}}},
        {"empty file", "", 0, {}},
        {"only line ends", "\r\n\n\r", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CsvTable t = split(c.text);
        EXPECT_EQ(t.width, c.width);
        EXPECT_EQ(t.rows, c.rows);
    }
}

TEST(CsvSplit, StopsAtTheFirstZeroByte) {
    const std::string text("a,b\nc\0d,e\n", 10);
    CsvTable t = split(text);
    EXPECT_EQ(t.rows, (Rows{{"a", "b"}, {"c"}}));
    EXPECT_EQ(Csv_Split(nullptr, 5).rows.size(), 0u);
}

// A file source with named files in each area.
class FakeFiles : public CsvFileSource {
public:
    std::map<std::string, std::string> save, bundle;
    bool SaveAreaFileExists(const char* n) override { return save.count(n) != 0; }
    bool SaveAreaLoadFile(const char* n, std::vector<uint8_t>* out) override { return load(save, n, out); }
    bool BundleAreaFileExists(const char* n) override { return bundle.count(n) != 0; }
    bool BundleAreaLoadFile(const char* n, std::vector<uint8_t>* out) override { return load(bundle, n, out); }

private:
    static bool load(const std::map<std::string, std::string>& area, const char* n, std::vector<uint8_t>* out) {
        auto it = area.find(n);
        if (it == area.end()) return false;
        out->assign(it->second.begin(), it->second.end());
        return true;
    }
};

// A grid store: cells start as "<unset>", the way a new grid's cells are not text.
class FakeGrids : public CsvGridSink {
public:
    struct Grid {
        int32_t width, height;
        std::vector<std::string> cells;
    };
    std::vector<Grid> grids;
    bool fail = false;
    int32_t CreateGrid(int32_t w, int32_t h) override {
        if (fail) return -1;
        grids.push_back({w, h, std::vector<std::string>(static_cast<size_t>(w * h), "<unset>")});
        return static_cast<int32_t>(grids.size()) - 1 + 10;
    }
    void SetCellString(int32_t grid, int32_t x, int32_t y, const char* text) override {
        Grid& g = grids.at(static_cast<size_t>(grid - 10));
        ASSERT_LT(x, g.width);
        ASSERT_LT(y, g.height);
        g.cells[static_cast<size_t>(y * g.width + x)] = text;
    }
};

class LoadCsv : public ::testing::Test {
protected:
    void SetUp() override {
        Csv_SetFileSource(&files);
        Csv_SetGridSink(&grids);
    }
    void TearDown() override {
        Csv_SetFileSource(nullptr);
        Csv_SetGridSink(nullptr);
    }
    FakeFiles files;
    FakeGrids grids;
};

TEST_F(LoadCsv, FillsAGridFirstRowWideWithTextCells) {
    files.bundle["cards.csv"] = "id,name,cost\n1,\"Fire, Big\",3,extra\n2\n";
    int32_t grid = LoadCsvToGrid("cards.csv");
    ASSERT_EQ(grid, 10);
    const FakeGrids::Grid& g = grids.grids[0];
    EXPECT_EQ(g.width, 3);
    EXPECT_EQ(g.height, 3);
    const std::vector<std::string> expected = {"id", "name", "cost", "1", "Fire, Big", "3", "2", "<unset>",
                                               "<unset>"};
    EXPECT_EQ(g.cells, expected);
}

TEST_F(LoadCsv, SaveAreaWinsOverTheBundle) {
    files.save["t.csv"] = "saved";
    files.bundle["t.csv"] = "bundled";
    ASSERT_GE(LoadCsvToGrid("t.csv"), 0);
    EXPECT_EQ(grids.grids[0].cells[0], "saved");
}

TEST_F(LoadCsv, FailuresGiveMinusOne) {
    files.bundle["empty.csv"] = "";
    files.bundle["blank.csv"] = "\r\n\r\n";
    files.bundle["ok.csv"] = "a";
    EXPECT_EQ(LoadCsvToGrid("missing.csv"), -1);
    EXPECT_EQ(LoadCsvToGrid("empty.csv"), -1);
    EXPECT_EQ(LoadCsvToGrid("blank.csv"), -1);
    EXPECT_EQ(LoadCsvToGrid(nullptr), -1);
    EXPECT_TRUE(grids.grids.empty());
    grids.fail = true;
    EXPECT_EQ(LoadCsvToGrid("ok.csv"), -1);
}

TEST(LoadCsvDefaults, WithoutFileSandboxNothingIsFound) {
    EXPECT_EQ(LoadCsvToGrid("anything.csv"), -1);
}

}  // namespace
