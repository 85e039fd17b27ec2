// The engine's implementations of the audio library's hook tables: memory from the memory
// manager, files through the C runtime, recursive mutexes and engine threads.
#pragma once

// Installs the four tables in the order allocator, files, mutexes, threads. A table the
// library refuses is reported as a runtime error ("Failed to set QJAL allocator functions\n"
// and its siblings). True when all four were taken.
bool Audio_InstallEngineHooks();

// The file functions of the table, for the audio layer's own use.
void* AudioFile_Open(const char* path, void* user, void* (*on_open)(void* file, void* user), void* (*on_fail)(void* user));
int AudioFile_Close(void* file);
unsigned long long AudioFile_Read(void* dest, unsigned long long size, unsigned long long count, void* file);
int AudioFile_Seek(void* file, long long offset, int origin);
long long AudioFile_Tell(void* file);
