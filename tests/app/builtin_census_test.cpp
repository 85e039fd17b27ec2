// The registration census: after the app's own install, start-up registers every built-in of
// every registrar in its fixed order. The census file pins each group's names, order and
// registered argument counts; the pending file is the one list of rows that no area supplies
// yet. That list only shrinks: an area that supplies a row removes its line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/console.h"
#include "engine/script/builtin_registrars.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_rows.h"
#include "tests/support/source_tree.h"

namespace {

std::string source_path(const std::string& relative)
{
    return kilnary_test::SourceDir() + "/" + relative;
}

std::vector<std::string> read_lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// A group's trace text without its line break ("Fini\n").
std::string group_text(std::string text)
{
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// Notes how many built-ins exist each time start-up prints a group's text.
class GroupMarks : public DummyConsole {
public:
    void Print(const char* text) override { marks.push_back({text, Builtin_Count()}); }
    std::vector<std::pair<std::string, int32_t>> marks;
};

class BuiltinCensus : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        App_Install();
        Builtin_FreeTable();
        GroupMarks trace;
        InitKNLFunctions(&trace);
        // The table as census lines: each group's text, then "name argc" per built-in.
        size_t mark = 0;
        for (int32_t i = 0; i < Builtin_Count(); ++i) {
            while (mark < trace.marks.size() && trace.marks[mark].second == i) census().push_back(group_text(trace.marks[mark++].first));
            const BuiltinFunction* entry = Builtin_Entry(i);
            census().push_back(std::string(entry->name) + " " + std::to_string(entry->argc));
            if (Builtin_IsPending(i)) pending().insert(entry->name);
        }
        while (mark < trace.marks.size()) census().push_back(group_text(trace.marks[mark++].first));
    }
    static void TearDownTestSuite() { Builtin_FreeTable(); }
    static std::vector<std::string>& census()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static std::set<std::string>& pending()
    {
        static std::set<std::string> names;
        return names;
    }
};

TEST_F(BuiltinCensus, EveryGroupRegistersItsPinnedNamesInOrder)
{
    const std::string path = source_path("tests/golden/builtins/census.txt");
    if (std::getenv("KILNARY_UPDATE_GOLDENS")) {
        std::ofstream out(path);
        for (const std::string& line : census()) out << line << "\n";
        return;
    }
    const std::vector<std::string> pinned = read_lines(path);
    ASSERT_FALSE(pinned.empty()) << "missing " << path;
    // The first difference, with its neighbourhood, says more than a wall of lines.
    size_t i = 0;
    while (i < pinned.size() && i < census().size() && pinned[i] == census()[i]) ++i;
    if (i < pinned.size() || i < census().size()) {
        std::ostringstream where;
        for (size_t k = i > 3 ? i - 3 : 0; k < i + 4 && k < census().size(); ++k) where << "  " << census()[k] << "\n";
        FAIL() << "line " << i + 1 << " of " << path << ": pinned \"" << (i < pinned.size() ? pinned[i] : "(end)")
               << "\", registered \"" << (i < census().size() ? census()[i] : "(end)") << "\"\nregistered around it:\n"
               << where.str();
    }
}

TEST_F(BuiltinCensus, ThePendingTableListsExactlyTheRowsNobodySupplies)
{
    const std::string path = source_path("tests/golden/builtins/pending.txt");
    std::set<std::string> listed;
    for (const std::string& line : read_lines(path))
        if (line[0] != '#') listed.insert(line);
    for (const std::string& name : listed)
        EXPECT_TRUE(pending().count(name)) << name << " is supplied now (or gone): remove it from " << path;
    for (const std::string& name : pending())
        EXPECT_TRUE(listed.count(name)) << name << " is not available yet but missing from " << path
                                        << "; supply it (the table only shrinks)";
}

// What a script meets when it calls a row that is not built yet.
TEST_F(BuiltinCensus, NamesAreUnique)
{
    std::set<std::string> names;
    for (int32_t i = 0; i < Builtin_Count(); ++i) EXPECT_TRUE(names.insert(Builtin_Entry(i)->name).second);
}

}  // namespace
