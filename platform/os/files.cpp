/*
 * File helpers over POSIX calls. WriteWholeFile writes a uniquely named temporary in the target's
 * folder, syncs and closes it, renames it over the target and then syncs the folder; any failure
 * up to the rename removes the temporary. FolderOf gives the folder for that temporary, for the
 * folder sync and for EnsureFolder's walk upward.
 */
#include "platform/os/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace vostrel::os {
namespace {

// write may take fewer bytes than asked, so it loops; EINTR retries, any other error returns false
// after a partial write.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// "a/b" gives "a", "/b" gives "/", "b" gives ".".
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the rename itself durable; failure here does not undo the write.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Opens a fresh temporary file in path's folder; its name goes to temp_path.
// The name is short, so that a target name near the file-system limit works.
int OpenTemporaryBeside(const std::string& path, std::string& temp_path, mode_t mode) {
  const std::string folder = FolderOf(path);
  // O_EXCL refuses an existing name, so up to 100 numbered names are tried; any error other than
  // EEXIST returns -1 at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_path = folder + "/.vostrel-" + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
    const int fd = open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, bool owner_only) {
  if (IsDirectory(path)) return false;
  std::string temp_path;
  // With 0600 the temporary, and so the renamed file, never exists with wider rights; the mode
  // still passes through the umask.
  const int fd = OpenTemporaryBeside(path, temp_path, owner_only ? 0600 : 0666);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes) && fsync(fd) == 0;
  // close runs even after a failed write and is checked, since it can report a deferred write
  // error.
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp_path.c_str(), path.c_str()) == 0;
  if (!ok) {
    unlink(temp_path.c_str());
    return false;
  }
  // Runs only after a successful rename; its failure does not change the true result.
  SyncFolder(FolderOf(path));
  return true;
}

// An empty file gives an empty string, not nullopt; a directory fails at read and gives nullopt.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    content.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return content;
}

bool DeleteFile(const std::string& path) {
  // errno is read only when unlink failed, thanks to the short-circuit.
  return unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool SetFileHidden(const std::string& path) { return FileExists(path); }

bool EnsureFolder(const std::string& path) {
  if (path.empty()) return false;
  if (IsDirectory(path)) return true;
  const std::string parent = FolderOf(path);
  // The recursion ends at "." or "/", for which FolderOf returns the path itself.
  if (parent != path && !EnsureFolder(parent)) return false;
  // A mkdir that loses a race with another creator still counts as success when the folder now
  // exists.
  return mkdir(path.c_str(), 0777) == 0 || IsDirectory(path);
}

}  // namespace vostrel::os
