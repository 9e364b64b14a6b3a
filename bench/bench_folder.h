// What the benchmarks that touch files share: a temporary folder made
// current for the lifetime of the object, removed with what it holds; where
// the King James data set is, and its files linked into a folder.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/concordance.h"
#include "core/word_offsets.h"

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

// The King James data set: TOLVAR_KJV_DIR, or test-data/kjv (where the
// tests make it, seen from the build folder), as an absolute path; empty
// when it holds no bible.ind.
inline std::filesystem::path kjvDataFolder() {
  const char* set = std::getenv("TOLVAR_KJV_DIR");
  const std::filesystem::path data = std::filesystem::absolute(set && *set ? set : "test-data/kjv");
  return std::filesystem::exists(data / kConcordanceName) ? data : std::filesystem::path();
}

// Links bible.ind and the book files of the data set into folder, and with
// withCompanion its bible.ofs (core/word_offsets.h).
inline void linkDataSet(const std::filesystem::path& data, const std::filesystem::path& folder,
                        bool withCompanion = false) {
  for (const auto& entry : std::filesystem::directory_iterator(data)) {
    const std::string name = entry.path().filename().string();
    if (name == kConcordanceName || (name.size() == 3 && name[0] == 'b') ||
        (withCompanion && name == kWordOffsetsName))
      std::filesystem::create_symlink(entry.path(), folder / name);
  }
}

}  // namespace tolvar::bench
