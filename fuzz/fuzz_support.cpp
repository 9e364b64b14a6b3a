// The pieces the fuzz targets share (see fuzz_support.h).
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tools/index/indexer.h"
#include "ui/ui_state.h"

namespace tolvar::fuzz {

// --- MemoryFileSystem -----------------------------------------------------------

std::string MemoryFileSystem::normalise(const std::string& path) {
  // Splits the path at slashes and joins the parts again, dropping empty ones and ".", so
  // "./a//b/" and "/a/b" both become "a/b". A path with nothing left, such as "/" or ".", gives
  // the empty key, which stands for the root. ".." is kept like an ordinary name.
  std::string key;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view part(path.data() + start, end - start);
    if (!part.empty() && part != ".") {
      if (!key.empty()) key += '/';
      key += part;
    }
    start = end + 1;
  }
  return key;
}

// A key without a slash sits directly in the root, so its parent is the empty key.
std::string MemoryFileSystem::parentOf(const std::string& key) {
  const std::size_t slash = key.rfind('/');
  return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

bool MemoryFileSystem::folderExists(const std::string& key) const {
  // The root has no node of its own in nodes_, so it has to be answered before the lookup.
  if (key.empty()) return true;
  const auto found = nodes_.find(key);
  return found != nodes_.end() && found->second->folder;
}

// The pointer leads into handles_ and is dead once close erases the entry. On an unknown handle
// errno is already set, so callers just return their failure value.
MemoryFileSystem::OpenEntry* MemoryFileSystem::entry(FileHandle handle) {
  const auto found = handles_.find(handle);
  if (found == handles_.end()) {
    errno = EBADF;
    return nullptr;
  }
  return &found->second;
}

// Counts what is reachable by name: a file removed while still open no longer adds to the total
// that write and truncate hold against kMemoryDiskBytes.
std::size_t MemoryFileSystem::storedBytes() const {
  std::size_t total = 0;
  for (const auto& [key, node] : nodes_) total += node->bytes.size();
  return total;
}

// Makes new nodes instead of sharing the pointers, so later writes here leave the other file
// system untouched. Locks are not carried over. Handles opened before the copy fail with EBADF,
// and since nextHandle_ is not reset their numbers are not given out again.
void MemoryFileSystem::copyFrom(const MemoryFileSystem& other) {
  handles_.clear();
  nodes_.clear();
  for (const auto& [key, node] : other.nodes_) {
    auto copy = std::make_shared<MemoryNode>();
    copy->folder = node->folder;
    copy->bytes = node->bytes;
    copy->mode = node->mode;
    nodes_.emplace(key, std::move(copy));
  }
}

void MemoryFileSystem::addFile(const std::string& path, std::string_view bytes) {
  auto node = std::make_shared<MemoryNode>();
  node->bytes.assign(bytes.begin(), bytes.end());
  // Puts a new node under the name rather than changing the old one, so a handle already open on a
  // replaced file keeps the old bytes. Parent folders are not created, and the size limit is not
  // applied.
  nodes_[normalise(path)] = std::move(node);
}

void MemoryFileSystem::addFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  addFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool MemoryFileSystem::fileBytes(const std::string& path, std::vector<std::uint8_t>& bytes) const {
  const auto found = nodes_.find(normalise(path));
  // On failure the caller's vector keeps its contents.
  if (found == nodes_.end() || found->second->folder) return false;
  bytes = found->second->bytes;
  return true;
}

std::vector<std::string> MemoryFileSystem::fileNames() const {
  std::vector<std::string> names;
  for (const auto& [key, node] : nodes_)
    if (!node->folder) names.push_back(key);
  return names;
}

FileHandle MemoryFileSystem::open(const std::string& path, unsigned flags) {
  const std::string key = normalise(path);
  const bool writes = (flags & (kOpenWrite | kOpenAppend)) != 0;
  std::shared_ptr<MemoryNode> node;
  if (key.empty()) {
    // The root gets a passing folder node, held by the handle alone, so that it can be opened like
    // any stored folder.
    node = std::make_shared<MemoryNode>();
    node->folder = true;
  } else if (const auto found = nodes_.find(key); found != nodes_.end()) {
    if ((flags & kOpenCreate) && (flags & kOpenExclusive)) {
      errno = EEXIST;
      return kNoFile;
    }
    node = found->second;
  } else {
    if (!(flags & kOpenCreate)) {
      errno = ENOENT;
      return kNoFile;
    }
    // Checked before the node is added, so a refused create leaves no trace. A parent that is a
    // file is refused here too, also with ENOENT.
    if (!folderExists(parentOf(key))) {
      errno = ENOENT;
      return kNoFile;
    }
    node = std::make_shared<MemoryNode>();
    nodes_.emplace(key, node);
  }
  // A folder can be opened, but not for writing, appending or truncating; reading from the handle
  // is refused later, in read.
  if (node->folder && (writes || (flags & kOpenTruncate))) {
    errno = EISDIR;
    return kNoFile;
  }
  if ((flags & kOpenTruncate) && writes) node->bytes.clear();
  const FileHandle handle = nextHandle_++;
  // The entry shares ownership of the node, so the handle goes on working after its name is
  // removed, replaced or renamed.
  handles_.emplace(handle, OpenEntry{node, flags, 0, LockKind::unlock});
  return handle;
}

long MemoryFileSystem::read(FileHandle handle, void* destination, std::size_t count) {
  OpenEntry* open = entry(handle);
  if (open == nullptr) return -1;
  if (open->node->folder) {
    errno = EISDIR;
    return -1;
  }
  // Refuses a handle opened for writing or appending without reading. One opened with no access
  // flag at all may read.
  if (!(open->flags & kOpenRead) && (open->flags & (kOpenWrite | kOpenAppend))) {
    errno = EBADF;
    return -1;
  }
  const std::vector<std::uint8_t>& bytes = open->node->bytes;
  // A seek may have left the position past the end. Returning here keeps the unsigned subtraction
  // below from wrapping: with 10 bytes and position 12 the result is 0, not a huge count.
  if (open->position >= static_cast<std::int64_t>(bytes.size())) return 0;
  const std::size_t from = static_cast<std::size_t>(open->position);
  const std::size_t n = std::min(count, bytes.size() - from);
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), n, static_cast<std::uint8_t*>(destination));
  open->position += static_cast<std::int64_t>(n);
  return static_cast<long>(n);
}

long MemoryFileSystem::write(FileHandle handle, const void* source, std::size_t count) {
  OpenEntry* open = entry(handle);
  if (open == nullptr) return -1;
  if (!(open->flags & (kOpenWrite | kOpenAppend))) {
    errno = EBADF;
    return -1;
  }
  std::vector<std::uint8_t>& bytes = open->node->bytes;
  // An appending handle goes to the current end before each write, whatever seek set, so data
  // added through another handle is not overwritten.
  if (open->flags & kOpenAppend) open->position = static_cast<std::int64_t>(bytes.size());
  const std::size_t from = static_cast<std::size_t>(open->position);
  const std::size_t end = from + count;
  // Only growth is charged against the limit, and a write that does not fit stores nothing. A
  // write beyond the end fills the hole with zeros: with 4 bytes, position 6 and count 2, end is
  // 8, the growth is 4, and bytes 4 and 5 become 0.
  if (end > bytes.size()) {
    if (storedBytes() + (end - bytes.size()) > kMemoryDiskBytes) {
      errno = ENOSPC;
      return -1;
    }
    bytes.resize(end, 0);
  }
  std::copy_n(static_cast<const std::uint8_t*>(source), count,
              bytes.begin() + static_cast<std::ptrdiff_t>(from));
  open->position = static_cast<std::int64_t>(end);
  return static_cast<long>(count);
}

std::int64_t MemoryFileSystem::seek(FileHandle handle, std::int64_t offset, SeekOrigin origin) {
  OpenEntry* open = entry(handle);
  if (open == nullptr) return -1;
  const std::int64_t base = origin == SeekOrigin::begin ? 0
                            : origin == SeekOrigin::current
                                ? open->position
                                : static_cast<std::int64_t>(open->node->bytes.size());
  // The overflow test comes before the addition, because signed overflow is undefined. The base is
  // never negative, so only a positive offset can overflow. Positions past the end are allowed;
  // the file grows only when something is written there.
  if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) {
    errno = EINVAL;
    return -1;
  }
  open->position = base + offset;
  return open->position;
}

std::int64_t MemoryFileSystem::size(FileHandle handle) {
  OpenEntry* open = entry(handle);
  if (open == nullptr) return -1;
  return static_cast<std::int64_t>(open->node->bytes.size());
}

bool MemoryFileSystem::truncate(FileHandle handle, std::int64_t length) {
  OpenEntry* open = entry(handle);
  if (open == nullptr) return false;
  if (length < 0 || !(open->flags & (kOpenWrite | kOpenAppend)) || open->node->folder) {
    errno = EINVAL;
    return false;
  }
  std::vector<std::uint8_t>& bytes = open->node->bytes;
  const auto wanted = static_cast<std::uint64_t>(length);
  // Shrinking always passes the limit; growing is charged for the added bytes only, which are then
  // set to zero. The handle's position does not move.
  if (wanted > bytes.size() && storedBytes() + (wanted - bytes.size()) > kMemoryDiskBytes) {
    errno = ENOSPC;
    return false;
  }
  bytes.resize(static_cast<std::size_t>(wanted), 0);
  return true;
}

// Gives back just what this handle holds and then marks it as holding nothing, so a second call
// cannot lower the shared count twice.
void MemoryFileSystem::unlock(FileHandle handle, OpenEntry& open) {
  if (open.held == LockKind::shared) --open.node->sharedLocks;
  if (open.held == LockKind::exclusive && open.node->exclusiveHolder == handle)
    open.node->exclusiveHolder = kNoFile;
  open.held = LockKind::unlock;
}

bool MemoryFileSystem::close(FileHandle handle) {
  OpenEntry* open = entry(handle);
  if (open == nullptr) return false;
  // Must come before the erase: the reference points into the entry, and a lock left on the node
  // would block other handles to the same file for good.
  unlock(handle, *open);
  handles_.erase(handle);
  return true;
}

bool MemoryFileSystem::remove(const std::string& path) {
  const auto found = nodes_.find(normalise(path));
  if (found == nodes_.end()) {
    errno = ENOENT;
    return false;
  }
  if (found->second->folder) {
    errno = EISDIR;
    return false;
  }
  // Only the name goes. Handles still open share the node and can go on reading and writing it.
  nodes_.erase(found);
  return true;
}

bool MemoryFileSystem::rename(const std::string& from, const std::string& to) {
  const std::string source = normalise(from);
  const std::string target = normalise(to);
  const auto found = nodes_.find(source);
  if (source.empty() || found == nodes_.end()) {
    errno = ENOENT;
    return false;
  }
  if (target.empty() || !folderExists(parentOf(target))) {
    errno = target.empty() ? EBUSY : ENOENT;
    return false;
  }
  // Has to return early: the file branch below would assign the node to its own name and then
  // erase that name.
  if (source == target) return true;
  const auto existing = nodes_.find(target);
  const bool folder = found->second->folder;
  // A file may replace a file and a folder a folder, but never one the other.
  if (existing != nodes_.end() && existing->second->folder != folder) {
    errno = folder ? ENOTDIR : EISDIR;
    return false;
  }
  if (!folder) {
    // An existing target file is replaced; handles open on it keep the old node, and handles on
    // the source follow the file to its new name.
    nodes_[target] = found->second;
    nodes_.erase(source);
    return true;
  }
  const std::string prefix = source + "/";
  // A folder cannot move into itself: "a" to "a/b" is refused because the target starts with "a/".
  // The slash in the prefix keeps "a" to "ab" allowed.
  if (target.compare(0, prefix.size(), prefix) == 0) {
    errno = EINVAL;
    return false;
  }
  // A target folder may be replaced only while nothing lies below it.
  for (const auto& [key, node] : nodes_) {
    if (key.compare(0, target.size() + 1, target + "/") == 0) {
      errno = ENOTEMPTY;
      return false;
    }
  }
  // Children are stored under their full keys, so each one is renamed along with the folder: for
  // "a" to "b", "a/x" becomes "b" + "/x". They are taken out first and put back after the loop, so
  // the walk cannot meet a key it has just inserted.
  std::vector<std::pair<std::string, std::shared_ptr<MemoryNode>>> moved;
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    if (it->first == source || it->first.compare(0, prefix.size(), prefix) == 0) {
      moved.emplace_back(target + it->first.substr(source.size()), it->second);
      it = nodes_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& [key, node] : moved) nodes_[key] = std::move(node);
  return true;
}

// Writes reach the node at once, so there is nothing to flush and only the handle is checked.
bool MemoryFileSystem::sync(FileHandle handle) { return entry(handle) != nullptr; }

bool MemoryFileSystem::lock(FileHandle handle, LockKind kind) {
  OpenEntry* open = entry(handle);
  if (open == nullptr) return false;
  MemoryNode& node = *open->node;
  if (kind == LockKind::unlock) {
    unlock(handle, *open);
    return true;
  }
  // The handle's own shared lock does not stand in its way: as the only sharer it can change to
  // exclusive (1 - 1 = 0 others), while with a second sharer (2 - 1 = 1) it is refused. Locks
  // belong to handles, so two handles of one program can conflict.
  const int othersShared = node.sharedLocks - (open->held == LockKind::shared ? 1 : 0);
  const bool otherExclusive = node.exclusiveHolder != kNoFile && node.exclusiveHolder != handle;
  // A conflict is reported at once, without waiting, and the handle keeps the lock it had before.
  if (otherExclusive || (kind == LockKind::exclusive && othersShared > 0)) {
    errno = EWOULDBLOCK;
    return false;
  }
  // The old lock is given up only after the new one is known to be possible, so changing kind
  // cannot lose it.
  unlock(handle, *open);
  if (kind == LockKind::shared) {
    ++node.sharedLocks;
  } else {
    node.exclusiveHolder = handle;
  }
  open->held = kind;
  return true;
}

bool MemoryFileSystem::makeFolder(const std::string& path) {
  const std::string key = normalise(path);
  if (key.empty() || nodes_.count(key) != 0) {
    errno = EEXIST;
    return false;
  }
  const std::string parent = parentOf(key);
  if (!folderExists(parent)) {
    // Tells a parent that is a file from one that is not there. Missing parents are not created.
    errno = nodes_.count(parent) != 0 ? ENOTDIR : ENOENT;
    return false;
  }
  auto node = std::make_shared<MemoryNode>();
  node->folder = true;
  node->mode = 0755;
  nodes_.emplace(key, std::move(node));
  return true;
}

bool MemoryFileSystem::removeFolder(const std::string& path) {
  const std::string key = normalise(path);
  if (key.empty()) {
    errno = EBUSY;
    return false;
  }
  const auto found = nodes_.find(key);
  if (found == nodes_.end()) {
    errno = ENOENT;
    return false;
  }
  if (!found->second->folder) {
    errno = ENOTDIR;
    return false;
  }
  const std::string prefix = key + "/";
  // Keys are sorted, so if the folder has any child, the first key not below "a/" is one. Looking
  // at the entry right after "a" would not do: "a-b" sorts between "a" and "a/x".
  const auto after = nodes_.lower_bound(prefix);
  if (after != nodes_.end() && after->first.compare(0, prefix.size(), prefix) == 0) {
    errno = ENOTEMPTY;
    return false;
  }
  nodes_.erase(found);
  return true;
}

bool MemoryFileSystem::listFolder(const std::string& path, std::vector<std::string>& names) {
  // Cleared first, so a failed call leaves an empty list rather than old names.
  names.clear();
  const std::string key = normalise(path);
  if (!folderExists(key)) {
    errno = nodes_.count(key) != 0 ? ENOTDIR : ENOENT;
    return false;
  }
  for (const auto& [name, node] : nodes_) {
    // Keeps direct children only: for "a", the key "a/b" is listed as "b", while "a/b/c" has the
    // parent "a/b" and is passed over.
    if (parentOf(name) != key) continue;
    names.push_back(key.empty() ? name : name.substr(key.size() + 1));
  }
  return true;
}

int MemoryFileSystem::fileMode(const std::string& path) {
  const std::string key = normalise(path);
  if (key.empty()) return 0755;
  const auto found = nodes_.find(key);
  if (found == nodes_.end()) {
    errno = ENOENT;
    return -1;
  }
  return found->second->mode;
}

bool MemoryFileSystem::setFileMode(FileHandle handle, int mode) {
  OpenEntry* open = entry(handle);
  if (open == nullptr) return false;
  // Keeps the permission bits and the set-user, set-group and sticky bits, and drops the file-type
  // bits.
  open->node->mode = mode & 07777;
  return true;
}

// --- FatalTrap ------------------------------------------------------------------

FatalTrap::FatalTrap() : scoped_(*this) {
  // Both ways of ending throw instead, so a fuzz target can catch ProgramEnded and go on with the
  // next input in the same process.
  setExitHandler([](int code) { throw ProgramEnded{code}; });
  setTerminationFallback([] { throw ProgramEnded{kFatalExitCode}; });
}

FatalTrap::~FatalTrap() {
  // Clears both hooks instead of bringing back earlier ones, so traps must not be nested.
  setTerminationFallback(nullptr);
  setExitHandler({});
}

void FatalTrap::message(std::string_view text) {
  ++messages_;
  last_ = std::string(text);
}

// --- FuzzInput ------------------------------------------------------------------

std::uint8_t FuzzInput::byte() { return position_ < size_ ? data_[position_++] : 0; }

std::uint16_t FuzzInput::u16() {
  // Low byte first: 0x34 0x12 gives 0x1234. It is read in a statement of its own because the
  // operands of | have no fixed order of evaluation. Past the end of the input a missing byte
  // counts as 0.
  const std::uint8_t low = byte();
  return static_cast<std::uint16_t>(low | (byte() << 8));
}

std::string_view FuzzInput::bytes(std::size_t count) {
  // Asking for more than is left gives a shorter view, not an error. The view points into the
  // input itself and is valid only as long as that data.
  const std::size_t n = std::min(count, remaining());
  const std::string_view taken(reinterpret_cast<const char*>(data_) + position_, n);
  position_ += n;
  return taken;
}

std::string_view FuzzInput::rest() { return bytes(remaining()); }

// --- KeyFeedDisplay -------------------------------------------------------------

namespace {

// Looks for a waiting key that find none, one after another, before the
// display takes the program for one that waits without end and asks it to
// end: a loop that only looks (a timed output run) ends by itself long before.
constexpr int kMaxIdleLooks = 100000;

}  // namespace

KeyFeedDisplay::KeyFeedDisplay(std::vector<Key> keys, std::vector<Key> closing)
    : keys_(std::move(keys)), closing_(std::move(closing)) {}

void KeyFeedDisplay::waitForInput(int timeoutMs) {
  // Once the end has been requested no more keys are handed out, so the program can wind down.
  if (terminationRequested()) return;
  // Hands out one key per call; the closing keys come into play only when the scripted ones are
  // used up.
  if (next_ < keys_.size()) {
    idleLooks_ = 0;
    pushKey(keys_[next_++]);
    return;
  }
  // A wait with a time limit gets no closing key, since the caller goes on without one. The idle
  // count starts again whenever a key is handed out or an unlimited wait comes, so only an
  // unbroken run of more than kMaxIdleLooks looks ends the program.
  if (timeoutMs >= 0) {
    if (++idleLooks_ > kMaxIdleLooks) requestTermination(SIGTERM);
    return;
  }
  idleLooks_ = 0;
  // An unlimited wait would hang the target, so with no closing keys, or after kMaxClosingKeys of
  // them, the program is asked to end.
  if (closing_.empty() || closingHandedOut_ >= kMaxClosingKeys) {
    requestTermination(SIGTERM);
    return;
  }
  // Goes round the closing keys: with two of them the order is first, second, first, and so on.
  pushKey(closing_[static_cast<std::size_t>(closingHandedOut_++) % closing_.size()]);
}

// --- ToolkitScope ---------------------------------------------------------------

ToolkitScope::ToolkitScope(Display& display) {
  resetUiState();
  setDisplay(&display);
}

ToolkitScope::~ToolkitScope() {
  // The reset runs while the display is still set. The display is not owned and must outlive this
  // object.
  resetUiState();
  setDisplay(nullptr);
}

// --- Data -----------------------------------------------------------------------

const std::vector<std::string>& smallVerseLines() {
  // smallDataSet builds its index from these lines, so changing one changes the data of every
  // target that uses the set.
  static const std::vector<std::string> lines = {
      "Gen 1:1 In the beginning God created the heaven and the earth.",
      "Gen 1:2 And the earth was without form, and void; and darkness was upon the face of the deep.",
      "Gen 1:3 And God said, Let there be light: and there was light.",
      "Gen 2:1 Thus the heavens and the earth were finished, and all the host of them.",
      "Gen 2:2 These are the generations of the heavens and of the earth, the LORD God's day.",
      "Ex 1:1 Now these are the names of the children of Israel, which came into Egypt.",
      "Psa 1:1 Blessed is the man that walketh not in the counsel of the ungodly.",
      "Psa 2:1 Why do the heathen rage, and the people imagine a vain thing?",
      "Jn 1:1 In the beginning was the Word, and the Word was with God.",
      "Jn 1:2 The same was in the beginning with God; loving-kindness and sons' sin--",
      "Rev 1:1 The grace of our Lord Jesus Christ be with you all. Amen.",
  };
  return lines;
}

const MemoryFileSystem& smallDataSet() {
  static MemoryFileSystem data;
  // The static exists to run the build once, on the first call. The file system is switched to
  // data only inside the lambda, and a failed build ends the process.
  static const bool built = [] {
    ScopedFileSystem scoped(data);
    std::string error;
    if (!buildIndexFromLines(smallVerseLines(), ".", error)) {
      std::fprintf(stderr, "the small data set could not be built: %s\n", error.c_str());
      std::abort();
    }
    return true;
  }();
  (void)built;
  return data;
}

namespace {

// The process folder: made and entered when first asked for, left and
// removed with everything in it when the process ends.
class ProcessFolder {
 public:
  ProcessFolder() {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "tolvar-fuzz-XXXXXX").string();
    // mkdtemp writes the final name over the X characters in place, so the string must be writable
    // and is copied to path_ only afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    path_ = pattern;
    std::error_code ignored;
    // Must be read before the chdir. If it cannot be had it stays empty, and the destructor then
    // does not try to go back.
    previous_ = fs::current_path(ignored).string();
    if (::chdir(path_.c_str()) != 0) {
      std::perror("chdir");
      std::abort();
    }
  }
  ~ProcessFolder() {
    std::error_code ignored;
    // Leaves the folder before deleting it. Errors go into a code because a destructor must not
    // throw.
    if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would delete the folder a second time, while the other object still uses it.
  ProcessFolder(const ProcessFolder&) = delete;
  ProcessFolder& operator=(const ProcessFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

}  // namespace

const std::string& processFolder() {
  static const ProcessFolder folder;
  return folder.path();
}

void writeRealFile(const std::string& path, std::string_view bytes) {
  // Replaces an existing file. A relative path lands in the process folder once processFolder has
  // been called, since that changes the working directory.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void reportFault(std::string_view what) {
  // The length is passed along because a string_view need not end with a zero.
  std::fprintf(stderr, "fault: %.*s\n", static_cast<int>(what.size()), what.data());
  // Aborting raises SIGABRT, which a fuzzer records as a crash for the current input.
  std::abort();
}

}  // namespace tolvar::fuzz
