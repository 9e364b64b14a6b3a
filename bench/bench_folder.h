// What the benchmarks that touch files share: a temporary folder made
// current for the lifetime of the object, removed with what it holds.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace tolvar::bench {

class BenchFolder {
 public:
  // Makes a fresh folder under the system's temporary folder and enters it;
  // ready() is false when it could not be made (the folder stays as it was).
  explicit BenchFolder(const char* prefix = "tolvar-bench") : previous_(std::filesystem::current_path()) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  ~BenchFolder() {
    std::filesystem::current_path(previous_);
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;

  bool ready() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

}  // namespace tolvar::bench
