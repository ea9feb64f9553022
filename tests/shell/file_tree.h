// A throw-away folder tree for the file tests: made under the system's temporary
// folder, with chosen modification times, removed again at the end.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace tolvane::testing {

class FileTree {
 public:
  FileTree() {
    gchar* dir = g_dir_make_tmp("tolvane-files-XXXXXX", nullptr);
    if (!dir) throw std::runtime_error("no temporary folder");
    root_ = dir;
    g_free(dir);
  }
  ~FileTree() {
    std::error_code ignored;
    // Give back any permission a test took away, so everything can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
      if (!it->is_symlink(ignored) && it->is_directory(ignored)) chmod(it->path().c_str(), 0755);
    std::filesystem::remove_all(root_, ignored);
  }
  FileTree(const FileTree&) = delete;
  FileTree& operator=(const FileTree&) = delete;

  const std::string& root() const { return root_; }
  std::string at(const std::string& relative) const { return root_ + "/" + relative; }

  // A file (and its folders); `seconds` since 1970 as its modification time, when given.
  std::string file(const std::string& relative, double seconds = -1) const {
    std::string path = at(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    close(fd);
    if (seconds >= 0) touch(path, seconds);
    return path;
  }

  std::string folder(const std::string& relative, double seconds = -1) const {
    std::string path = at(relative);
    std::filesystem::create_directories(path);
    if (seconds >= 0) touch(path, seconds);
    return path;
  }

  std::string link(const std::string& relative, const std::string& target) const {
    std::string path = at(relative);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (symlink(target.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot link " + path);
    return path;
  }

  static void touch(const std::string& path, double seconds) {
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>((seconds - static_cast<double>(times[0].tv_sec)) * 1e9);
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }

 private:
  std::string root_;
};

}  // namespace tolvane::testing
