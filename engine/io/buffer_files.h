// Where buffers read and write whole files: the save area for writes and reads, the program
// area for reads of files the save area does not have. The app installs the file services;
// without them no file can be saved or loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct BufferFileServices {
    // Writes the bytes as the whole file of that name in the save area.
    bool (*save_write)(const char* name, const void* bytes, size_t length) = nullptr;
    bool (*save_exists)(const char* name) = nullptr;
    bool (*save_load)(const char* name, std::vector<uint8_t>* bytes) = nullptr;
    bool (*bundle_exists)(const char* name) = nullptr;
    bool (*bundle_load)(const char* name, std::vector<uint8_t>* bytes) = nullptr;
};
BufferFileServices& Buffer_FileServices();
