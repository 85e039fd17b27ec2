// Path and directory routines on POSIX calls. Every operation first opens the directory that
// holds its path's last component (walking component by component with O_NOFOLLOW inside the
// save area), then works relative to that directory handle, so no name is looked up twice
// and nothing in the save area is reached through a link.
#include "engine/io/path_routines.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "engine/core/console.h"
#include "engine/core/file_write.h"
#include "engine/io/file_sandbox.h"

namespace {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(-1); }
    void reset(int fd)
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd = -1;
};

std::vector<std::string> components(const std::string& rest)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= rest.size()) {
        const size_t end = rest.find('/', start);
        const std::string part = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty()) parts.push_back(part);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

// Opens (and with make, first creates) the directory at an absolute path, following links:
// the places outside the save area, and the save area's own location, are the user's to
// arrange.
int open_plain_directory(const std::string& path, bool make, mode_t mode)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || !make || errno != ENOENT) return fd;
    Fd dir(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const std::string& part : components(path)) {
        int next = ::openat(dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            if (::mkdirat(dir.get(), part.c_str(), mode) != 0 && errno != EEXIST) return -1;
            next = ::openat(dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        if (next < 0) return -1;
        dir.reset(next);
    }
    return dir.release();
}

// Steps from the directory dir into the component part, never through a link; with make a
// missing directory is created.
int step_into(int dir, const std::string& part, bool make)
{
    int next = ::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT && make) {
        if (::mkdirat(dir, part.c_str(), 0777) != 0 && errno != EEXIST) return -1;
        next = ::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    return next;
}

// The directory that holds an absolute path's last component, and that component. guarded is
// set when the component lies inside the save area (it must then be used without following a
// link). The root "/" has no parent.
struct Parent {
    Fd dir;
    std::string leaf;
    bool guarded = false;
};

bool open_parent(const std::string& path, bool make, Parent* out)
{
    if (path.empty() || path[0] != '/' || path == "/") {
        errno = EINVAL;
        return false;
    }
    const std::string root = FileSandbox_SaveDirectory();
    std::string rest;
    if (!root.empty() && root != "/" && Path_IsWithin(path, root, &rest) && !rest.empty()) {
        std::vector<std::string> parts = components(rest);
        Fd dir(open_plain_directory(root, make, 0700));
        if (dir.get() < 0) return false;
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            const int next = step_into(dir.get(), parts[i], make);
            if (next < 0) return false;
            dir.reset(next);
        }
        out->dir.reset(dir.release());
        out->leaf = parts.back();
        out->guarded = true;
        return true;
    }
    const size_t slash = path.rfind('/');
    const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
    out->dir.reset(open_plain_directory(directory, make, 0777));
    if (out->dir.get() < 0) return false;
    out->leaf = path.substr(slash + 1);
    out->guarded = false;
    return true;
}

int nofollow(const Parent& p) { return p.guarded ? O_NOFOLLOW : 0; }
int at_nofollow(const Parent& p) { return p.guarded ? AT_SYMLINK_NOFOLLOW : 0; }

// Empties and removes the directory leaf of dir without following links. Directories without
// owner write or search permission get it first, so read-only entries go as on other systems.
bool remove_tree_at(int dir, const char* leaf)
{
    Fd fd(::openat(dir, leaf, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        // A directory without read permission: grant it to its owner and try once more.
        struct stat st;
        if (errno != EACCES || ::fstatat(dir, leaf, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            ::fchmodat(dir, leaf, (st.st_mode & 07777) | S_IRWXU, 0) != 0)
            return false;
        fd.reset(::openat(dir, leaf, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.get() < 0) return false;
    }
    struct stat st;
    if (::fstat(fd.get(), &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(fd.get(), (st.st_mode & 07777) | S_IRWXU);
    DIR* listing = ::fdopendir(::dup(fd.get()));
    if (listing == nullptr) return false;
    std::vector<std::pair<std::string, bool>> entries;
    while (dirent* e = ::readdir(listing)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat es;
        const bool is_dir = ::fstatat(fd.get(), name.c_str(), &es, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(es.st_mode);
        entries.emplace_back(name, is_dir);
    }
    ::closedir(listing);
    for (const auto& [name, is_dir] : entries) {
        if (is_dir ? !remove_tree_at(fd.get(), name.c_str()) : ::unlinkat(fd.get(), name.c_str(), 0) != 0) return false;
    }
    return ::unlinkat(dir, leaf, AT_REMOVEDIR) == 0;
}

}  // namespace

std::string Path_Lexical(const std::string& base, const std::string& name)
{
    std::string text = name;
    for (char& c : text)
        if (c == '\\') c = '/';
    if (text.empty() || text[0] != '/') text = base + "/" + text;
    std::vector<std::string> kept;
    for (const std::string& part : components(text)) {
        if (part == ".") continue;
        if (part == "..") {
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        kept.push_back(part);
    }
    std::string out;
    for (const std::string& part : kept) out += "/" + part;
    return out.empty() ? "/" : out;
}

bool Path_IsWithin(const std::string& path, const std::string& directory, std::string* rest)
{
    if (directory.empty()) return false;
    std::string dir = directory;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (dir == "/") {
        if (path.empty() || path[0] != '/') return false;
        if (rest != nullptr) *rest = path.substr(1);
        return true;
    }
    if (path.compare(0, dir.size(), dir) != 0) return false;
    if (path.size() == dir.size()) {
        if (rest != nullptr) rest->clear();
        return true;
    }
    if (path[dir.size()] != '/') return false;
    if (rest != nullptr) *rest = path.substr(dir.size() + 1);
    return true;
}

bool Path_Stat(const std::string& path, struct stat* out)
{
    if (path == "/") return ::stat("/", out) == 0;
    Parent p;
    if (!open_parent(path, false, &p)) return false;
    return ::fstatat(p.dir.get(), p.leaf.c_str(), out, at_nofollow(p)) == 0;
}

bool Directory_Exists(const std::string& path)
{
    struct stat st;
    return Path_Stat(path, &st) && S_ISDIR(st.st_mode);
}

bool File_IsPlainFile(const std::string& path)
{
    struct stat st;
    return Path_Stat(path, &st) && S_ISREG(st.st_mode);
}

int Path_Open(const std::string& path, int flags, mode_t mode, bool make_parents)
{
    Parent p;
    if (!open_parent(path, make_parents, &p)) return -1;
    return ::openat(p.dir.get(), p.leaf.c_str(), flags | nofollow(p) | O_CLOEXEC, mode);
}

bool File_ExistsUTF8(const std::string& path)
{
    Fd fd(Path_Open(path, O_RDONLY | O_NONBLOCK));
    struct stat st;
    return fd.get() >= 0 && ::fstat(fd.get(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool LoadFileWhole(const std::string& path, std::vector<uint8_t>* out)
{
    // Opened without blocking and read only when regular: a FIFO would wait for a writer, a
    // device might never end.
    Fd fd(Path_Open(path, O_RDONLY | O_NONBLOCK));
    struct stat st;
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    out->clear();
    if (S_ISREG(st.st_mode) && st.st_size > 0) out->reserve(size_t(st.st_size));
    uint8_t chunk[32768];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        out->insert(out->end(), chunk, chunk + n);
    }
    return true;
}

bool Path_WriteWhole(const std::string& path, const void* bytes, size_t count)
{
    Parent p;
    if (!open_parent(path, true, &p)) return false;
    return File_WriteWholeAt(p.dir.get(), p.leaf.c_str(), bytes, count);
}

bool Path_WriteWholeBatched(const std::string& path, const void* bytes, size_t count, FileWriteBatch& batch)
{
    Parent p;
    if (!open_parent(path, true, &p)) return false;
    return batch.Add(p.dir.get(), p.leaf.c_str(), bytes, count);
}

bool File_Delete(const std::string& path)
{
    Parent p;
    return open_parent(path, false, &p) && ::unlinkat(p.dir.get(), p.leaf.c_str(), 0) == 0;
}

bool Directory_CreateTree(const std::string& path)
{
    if (path.empty()) return false;
    if (Directory_Exists(path)) return true;
    Parent p;
    bool ok = open_parent(path, true, &p);
    if (ok && ::mkdirat(p.dir.get(), p.leaf.c_str(), 0777) != 0) {
        struct stat st;
        ok = errno == EEXIST && ::fstatat(p.dir.get(), p.leaf.c_str(), &st, at_nofollow(p)) == 0 && S_ISDIR(st.st_mode);
    }
    if (!ok) DebugConsole().Output("Error creating directory %s\n", path.c_str());
    return ok;
}

int Directory_CreateOne(const std::string& path)
{
    Parent p;
    return open_parent(path, false, &p) && ::mkdirat(p.dir.get(), p.leaf.c_str(), 0777) == 0 ? 0 : -1;
}

int Directory_DeleteTree(const std::string& path)
{
    Parent p;
    if (!open_parent(path, false, &p)) return 0;
    return remove_tree_at(p.dir.get(), p.leaf.c_str()) ? 1 : 0;
}

int File_Rename(const std::string& from, const std::string& to)
{
    Parent a, b;
    if (!open_parent(from, false, &a) || !open_parent(to, false, &b)) return -1;
    return File_RenameNoReplaceAt(a.dir.get(), a.leaf.c_str(), b.dir.get(), b.leaf.c_str());
}

bool Dir_CreatePrivate(const std::string& path)
{
    Parent p;
    if (!open_parent(path, true, &p)) return false;
    const bool made = ::mkdirat(p.dir.get(), p.leaf.c_str(), 0700) == 0;
    if (!made && errno != EEXIST) return false;
    struct stat st;
    if (::fstatat(p.dir.get(), p.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    // A directory this call made may have lost bits to the umask; one found must be ours already.
    if (made && S_ISDIR(st.st_mode) && (st.st_mode & 0777) != 0700) {
        if (::fchmodat(p.dir.get(), p.leaf.c_str(), 0700, 0) != 0) return false;
        st.st_mode = (st.st_mode & ~mode_t(0777)) | 0700;
    }
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0700;
}

bool Directory_List(const std::string& path, std::vector<DirectoryEntry>* out)
{
    Fd fd(path == "/" ? ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : Path_Open(path, O_RDONLY | O_DIRECTORY));
    if (fd.get() < 0) return false;
    const bool guarded = Path_IsWithin(path, FileSandbox_SaveDirectory());
    DIR* listing = ::fdopendir(::dup(fd.get()));
    if (listing == nullptr) return false;
    out->clear();
    while (dirent* e = ::readdir(listing)) {
        DirectoryEntry entry;
        entry.name = e->d_name;
        if (entry.name == "." || entry.name == "..") continue;
        if (::fstatat(fd.get(), e->d_name, &entry.status, guarded ? AT_SYMLINK_NOFOLLOW : 0) != 0) continue;
        out->push_back(std::move(entry));
    }
    ::closedir(listing);
    return true;
}

std::string Filename_Drive(const std::string& path)
{
    const bool letter = path.size() >= 2 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return letter && path[1] == ':' ? path.substr(0, 2) : std::string();
}

std::string Filename_Extension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string Filename_Name(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string GetWorkingDirectory()
{
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return std::string();
    return buffer;
}
