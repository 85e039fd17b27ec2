// Extension packages of the game data file: packages with library files, declared functions
// and options, read from the EXTN chunk; their libraries loaded and functions defined through
// the native library table; the function ids mapped to table entries; each library handed the
// runner interface; the files' initialisation and finalisation functions; the options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/datafile/data_reader.h"
#include "engine/extension/extension_containers.h"

struct RValue;
class CInstance;

// The package whose libraries never load and whose functions get no ids.
constexpr const char* k_ExtensionNeverLoaded = "VexoGames";

// Reads the chunk into the package table (replacing what was there). False on a malformed chunk.
bool Extension_Load(DataReader& payload);
// Loads the libraries, fills the id maps and the native table, hands each library the runner
// interface, and fills the call path's table of extension functions.
void Extension_LoadDLLs();
// The files' initialisation / finalisation functions, packages and files in order; false
// after the error when one cannot be found or fails.
bool Extension_Initialize();
bool Extension_Finalize();
// Forgets every package and id (a new pass, tests).
void Extension_Clear();

int32_t Extension_PackageCount();
const CExtensionPackage* Extension_Package(int32_t index);
// The index of the first package named name, -1 when none.
int32_t Extension_FindPackage(const char* name);
// The largest function id, -1 when there is none.
int32_t Extension_LargestId();
// The native table index of an id (-1 for none) and its dispatch kind (0 native, -1 nothing).
int32_t Extension_TableIndexOfId(int32_t id);
int32_t Extension_DispatchKindOfId(int32_t id);
// Calls the function of an id; false when out of range or nothing to call.
bool Extension_CallById(CInstance* self, CInstance* other, int32_t id, int argc, RValue* args, RValue& result);

// An option's decoded value: kind 0 a bool (true only for "True"), 1 a number, 2 a string,
// else undefined. Undefined too for an unknown package or option.
void Extension_OptionValue(const char* package, const char* option, RValue* out);
// Base64 of an option decoded into text.
std::string Extension_DecodeOption(const std::string& base64);

// The runner interface: 100 slots of engine services handed to a library by address with its
// size in bytes (800).
constexpr int k_RunnerInterfaceSlots = 100;
void RunnerInterface_Build(void* slots[k_RunnerInterfaceSlots]);

// The extension_* rows of the misc group, supplied to their registrar by name.
void Extension_SupplyBuiltins();
