// Whole-file writes that a crash cannot half-do: the bytes go to a new hidden file beside the
// target (".<name>.tmp-<pid>-<n>"), which is flushed to the disk, renamed over the target in
// one step, and the directory is flushed after. A process killed or a machine stopped at any
// moment leaves the target either as it was or wholly new, never empty or cut short; the
// temporary file a killed process leaves is removed by the next write of the same name (a
// temporary is left behind when no writer holds its lock and its process is gone or it is
// older than a writer's first moment). A
// symbolic link at the target is replaced by the file, not written through. On failure the
// target is untouched, the temporary file is removed and *error (when given) says why.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// The target is name inside the open directory directory_fd (name is one component, no "/").
bool File_WriteWholeAt(int directory_fd, const char* name, const void* data, size_t size,
                       std::string* error = nullptr);
// Moves from_name in from_dir to to_name in to_dir, never over an existing file, in one step
// where the file system allows (a hard link and an unlink where it does not). 0 on success,
// else -1 with errno, both names as they were. AT_FDCWD is a directory as usual.
int File_RenameNoReplaceAt(int from_dir, const char* from_name, int to_dir, const char* to_name);
// Many whole-file writes made crash-consistent together, for a run of small files (unpacking
// an archive): each file is written beside its target as Add is called; Commit then flushes
// each file system once, renames every file over its target and flushes each directory once.
// A crash before Commit ends leaves every target as it was or wholly new. Temporaries not
// committed are removed when the batch goes.
class FileWriteBatch {
public:
    FileWriteBatch();
    ~FileWriteBatch();
    FileWriteBatch(const FileWriteBatch&) = delete;
    FileWriteBatch& operator=(const FileWriteBatch&) = delete;

    // Writes the bytes beside name in the open directory (kept open by the batch); false with
    // *error when the temporary cannot be written (nothing of it is left).
    bool Add(int directory_fd, const char* name, const void* data, size_t size, std::string* error = nullptr);
    // Puts every added file in place: the number that could not be renamed (their targets stay
    // as they were; *error names the first).
    int Commit(std::string* error = nullptr);
    // Files added and not yet committed.
    size_t Count() const { return m_pending.size(); }

private:
    struct Pending {
        int directory;  // index into m_directories
        std::string name;
        std::string temp;
    };
    struct Directory {
        int fd;
        dev_t device;
        ino_t inode;
    };
    std::vector<Directory> m_directories;
    std::vector<Pending> m_pending;
};

// The target is path; its directory must exist.
bool File_WriteWhole(const std::string& path, const void* data, size_t size, std::string* error = nullptr);
inline bool File_WriteWhole(const std::string& path, const std::string& text, std::string* error = nullptr)
{
    return File_WriteWhole(path, text.data(), text.size(), error);
}
