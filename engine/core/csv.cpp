// CSV splitting and the load_csv path from file bytes to a grid.
#include "engine/core/csv.h"

#include <cstring>

namespace {
class NoFiles final : public CsvFileSource {
public:
    bool SaveAreaFileExists(const char*) override { return false; }
    bool SaveAreaLoadFile(const char*, std::vector<uint8_t>*) override { return false; }
    bool BundleAreaFileExists(const char*) override { return false; }
    bool BundleAreaLoadFile(const char*, std::vector<uint8_t>*) override { return false; }
};

class NoGrids final : public CsvGridSink {
public:
    int32_t CreateGrid(int32_t, int32_t) override { return -1; }
    void SetCellString(int32_t, int32_t, int32_t, const char*) override {}
};

NoFiles g_no_files;
NoGrids g_no_grids;
CsvFileSource* g_source = &g_no_files;
CsvGridSink* g_sink = &g_no_grids;
}  // namespace

CsvTable Csv_Split(const uint8_t* data, size_t size) {
    CsvTable table;
    if (data == nullptr) return table;
    const char* text = reinterpret_cast<const char*>(data);
    const size_t end = strnlen(text, size);

    std::vector<std::string> row;
    std::string field;
    bool in_quotes = false;
    // A row has content once any character of it (a quote included) has been read; a line
    // end before that is an empty line or the LF of a CR LF pair and ends nothing.
    bool has_content = false;
    auto end_row = [&] {
        row.push_back(std::move(field));
        field.clear();
        table.rows.push_back(std::move(row));
        row.clear();
        has_content = false;
    };
    // Tables are mostly plain text: runs without a quote, comma or line end are copied whole.
    auto plain = [](char c) { return c != ',' && c != '"' && c != '\r' && c != '\n'; };
    size_t i = 0;
    while (i < end) {
        if (in_quotes) {
            const void* quote = std::memchr(text + i, '"', end - i);
            const size_t at = quote != nullptr ? size_t(static_cast<const char*>(quote) - text) : end;
            field.append(text + i, at - i);
            if (at == end) break;
            if (at + 1 < end && text[at + 1] == '"') {
                field.push_back('"');
                i = at + 2;
            } else {
                in_quotes = false;
                i = at + 1;
            }
            continue;
        }
        size_t run = i;
        while (run < end && plain(text[run])) ++run;
        if (run > i) {
            has_content = true;
            field.append(text + i, run - i);
            i = run;
            continue;
        }
        const char c = text[i++];
        if (c == '\r' || c == '\n') {
            if (has_content) end_row();
            continue;
        }
        has_content = true;
        if (c == '"') {
            in_quotes = true;
        } else {
            row.push_back(std::move(field));
            field.clear();
        }
    }
    // A last row without a line end counts, and so does one cut short inside quotes.
    if (has_content) end_row();
    if (!table.rows.empty()) table.width = static_cast<int32_t>(table.rows[0].size());
    return table;
}

void Csv_SetFileSource(CsvFileSource* source) { g_source = source != nullptr ? source : &g_no_files; }
void Csv_SetGridSink(CsvGridSink* sink) { g_sink = sink != nullptr ? sink : &g_no_grids; }
CsvFileSource* Csv_FileSource() { return g_source != &g_no_files ? g_source : nullptr; }
CsvGridSink* Csv_GridSink() { return g_sink != &g_no_grids ? g_sink : nullptr; }

int32_t LoadCsvToGrid(const char* name) {
    if (name == nullptr) return -1;
    std::vector<uint8_t> bytes;
    bool loaded = false;
    if (g_source->SaveAreaFileExists(name)) {
        loaded = g_source->SaveAreaLoadFile(name, &bytes);
    } else if (g_source->BundleAreaFileExists(name)) {
        loaded = g_source->BundleAreaLoadFile(name, &bytes);
    }
    if (!loaded) return -1;

    CsvTable table = Csv_Split(bytes.data(), bytes.size());
    if (table.rows.empty()) return -1;
    int32_t height = static_cast<int32_t>(table.rows.size());
    int32_t grid = g_sink->CreateGrid(table.width, height);
    if (grid < 0) return -1;
    for (int32_t y = 0; y < height; ++y) {
        const std::vector<std::string>& fields = table.rows[static_cast<size_t>(y)];
        int32_t count = static_cast<int32_t>(fields.size());
        if (count > table.width) count = table.width;
        for (int32_t x = 0; x < count; ++x) {
            g_sink->SetCellString(grid, x, y, fields[static_cast<size_t>(x)].c_str());
        }
    }
    return grid;
}
