// The CSV reader behind load_csv: splits file bytes into rows of fields and fills a grid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The text of a CSV file split into rows. width is the field count of the first row; a
// row keeps the fields it has, so later rows may hold more or fewer than width.
struct CsvTable {
    int32_t width = 0;
    std::vector<std::vector<std::string>> rows;
};

// Splits the bytes (up to size or the first zero byte) into rows and fields. A double quote
// opens a quoted part anywhere in a field; inside one, a doubled quote gives one quote and a
// lone quote closes it; commas and line ends inside quotes stay in the field. CR, LF and
// CR LF end a row; empty lines are skipped. Quote characters are not kept in the fields.
CsvTable Csv_Split(const uint8_t* data, size_t size);

// Where LoadCsvToGrid reads files: the save area first, then the bundle area. The file
// sandbox installs the real one; until then no file is found.
class CsvFileSource {
public:
    virtual ~CsvFileSource() = default;
    virtual bool SaveAreaFileExists(const char* name) = 0;
    virtual bool SaveAreaLoadFile(const char* name, std::vector<uint8_t>* out) = 0;
    virtual bool BundleAreaFileExists(const char* name) = 0;
    virtual bool BundleAreaLoadFile(const char* name, std::vector<uint8_t>* out) = 0;
};

// Where LoadCsvToGrid puts the table: the data-structures subsystem's grids.
class CsvGridSink {
public:
    virtual ~CsvGridSink() = default;
    // Creates a grid width x height; its index, or -1 when it cannot be made.
    virtual int32_t CreateGrid(int32_t width, int32_t height) = 0;
    // Sets cell (x, y) of the grid to a string value holding text.
    virtual void SetCellString(int32_t grid, int32_t x, int32_t y, const char* text) = 0;
};

// Installs the file source and grid sink (null restores the defaults: no files, no grids).
// The caller keeps ownership.
void Csv_SetFileSource(CsvFileSource* source);
void Csv_SetGridSink(CsvGridSink* sink);
// What is installed, null while the default stands.
CsvFileSource* Csv_FileSource();
CsvGridSink* Csv_GridSink();

// Loads the named file, splits it and makes a grid of width x rows whose cells are the
// fields' texts (numbers too); fields past the width are dropped and missing ones leave the
// cells as the grid made them. The grid's index, or -1 when the file cannot be found, holds
// no rows or the grid cannot be made.
int32_t LoadCsvToGrid(const char* name);
