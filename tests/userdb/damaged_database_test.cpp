// A damaged notes database: every file of a real database cut short at
// (nearly) every length, and fields and bytes of it overwritten at random.
// The store must refuse what it cannot trust with one message and without
// writing a byte, and whatever it does open it must be able to work on to the
// end of a script of every operation without finding damage it was blind to
// when it opened: a walk that finds damage later means the check on opening
// missed it. Damage made behind the back of an open store must stop it with
// one message; what the change it stopped had written is undone, and nothing
// more is written from then on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/fixtures/fixtures.h"
#include "tests/userdb/database_files.h"
#include "userdb/note_store.h"
#include "userdb/store_check.h"

namespace tolvar {
namespace {

using testing::DatabaseBytes;
using testing::readDatabase;
using testing::RecordingNotice;
using testing::sampleVerse;
using testing::storeFileNames;
using testing::TempFolder;
using testing::writeDatabase;

std::string damagedMessage(const std::string& name) { return "The notes database is damaged: " + name; }

bool isDamagedMessage(const std::string& text) {
  const auto& names = storeFileNames();
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& name) { return text == damagedMessage(name); });
}

// A notice beside the file system whose writes the script counts.
struct WriteStampedNotice : RecordingNotice {
  explicit WriteStampedNotice(const testing::FaultyFileSystem& fs) : fs(fs) {}
  const testing::FaultyFileSystem& fs;
};

// One step of the script that runs on an opened store.
struct Step {
  std::string name;
  bool changes;  // false: it only reads
  std::function<void(NoteStore&)> run;
};

void readEverything(NoteStore& store) {
  std::vector<std::string> subjects = store.subjects();
  for (const char* s : {"Grace", "Faith", "Hope", "Love", "Missing"}) subjects.emplace_back(s);
  subjects.push_back(testing::longSubject());
  std::string subject;
  for (std::int32_t k = 0; k <= static_cast<std::int32_t>(subjects.size()); ++k)
    (void)store.subjectAt(k, subject);
  for (const std::string& s : subjects) {
    std::string text;
    (void)store.readNote(store.findSubject(s), &text, subject);
    subject = s;
    (void)store.loadNote(subject, text);
    (void)store.countVersesOfNote(s);
    (void)store.versesOfNote(s);
  }
  for (int i = 0; i < 64; ++i) {
    (void)store.countNotesAtVerse(sampleVerse(i));
    (void)store.notesAtVerse(sampleVerse(i));
  }
  (void)store.subjects();
}

// Each step is one operation, but for the reading, which writes nothing.
const std::vector<Step>& script() {
  static const std::vector<Step> steps = [] {
    std::vector<Step> all{
        {"read everything", false, readEverything},
        {"store a new note", true, [](NoteStore& s) { (void)s.storeNote("Added", "a new note"); }},
        {"replace a long text", true,
         [](NoteStore& s) { (void)s.storeNote("Grace", std::string(4000, 'G')); }},
        {"replace a short text", true, [](NoteStore& s) { (void)s.storeNote("Faith", "by hearing"); }},
        {"attach again", true, [](NoteStore& s) { (void)s.attachBySubject(sampleVerse(3), "Grace"); }},
        {"attach by position", true,
         [](NoteStore& s) { (void)s.attachVerse(s.findSubject("Love"), sampleVerse(90)); }},
        {"detach what is not there", true,
         [](NoteStore& s) { (void)s.detachVerse(sampleVerse(100), "Love"); }},
    };
    auto add = [&](const std::string& name, std::function<void(NoteStore&)> run) {
      all.push_back({name, true, std::move(run)});
    };
    for (int i = 0; i < 70; ++i) {
      add("attach the new note to verse " + std::to_string(i),
          [i](NoteStore& s) { (void)s.attachBySubject(sampleVerse(i), "Added"); });
    }
    for (int i = 18; i < 26; ++i) {
      add("detach Faith from verse " + std::to_string(i),
          [i](NoteStore& s) { (void)s.detachVerse(sampleVerse(i), "Faith"); });
    }
    for (int i : {0, 25, 60}) {
      add("detach Hope from verse " + std::to_string(i),
          [i](NoteStore& s) { (void)s.detachVerse(sampleVerse(i), "Hope"); });
    }
    for (int i = 69; i >= 0; --i) {
      add("detach the new note from verse " + std::to_string(i),
          [i](NoteStore& s) { (void)s.detachVerse(sampleVerse(i), "Added"); });
    }
    all.push_back({"read everything again", false, readEverything});
    return all;
  }();
  return steps;
}

// Runs the script on an open store; what broke the rules, or "". Without
// laterDamage the check on opening found nothing, so nothing may turn up now,
// and the script leaves the files as sound as it found them. With
// laterDamage the files were damaged behind the store's back after it
// opened, so an operation may come upon the damage: one message then, the
// files put back as they were before the step (a step that only reads writes
// nothing at all), and from then on the store is silent and writes nothing.
std::string runScript(NoteStore& store, const WriteStampedNotice& notices, bool laterDamage,
                      bool* foundDamage = nullptr) {
  const std::vector<std::string>& said = notices.messages;
  for (const Step& step : script()) {
    const int writes = notices.fs.writes;
    const DatabaseBytes before = laterDamage && step.changes ? readDatabase() : DatabaseBytes{};
    step.run(store);
    if (store.available()) continue;
    const std::string what = "\"" + step.name + "\" stopped the store: " + (said.empty() ? "" : said[0]);
    if (!laterDamage) return "opened as fine, but " + what;
    if (foundDamage) *foundDamage = true;
    if (store.state() != StoreState::damaged || said.size() != 1 || !isDamagedMessage(said[0])) return what;
    if (!step.changes && notices.fs.writes != writes) return what + ", and a reading step wrote";
    const int writesAtStop = notices.fs.writes;
    const DatabaseBytes after = readDatabase();
    if (step.changes && after != before) return what + ", and the files are not as before the step";
    for (const Step& rest : script()) rest.run(store);
    store.closeStore();
    if (said.size() != 1) return what + ", and more messages came";
    if (notices.fs.writes != writesAtStop || readDatabase() != after) {
      return what + ", and the files were written to later";
    }
    return "";
  }
  if (laterDamage) return "";
  std::string file, fault;
  if (!store.checkFiles(file, fault)) return "the script left " + file + " damaged: " + fault;
  if (!said.empty()) return "the script showed " + said[0];
  return "";
}

struct Outcome {
  bool opened = false;
  std::string problem;  // what broke the rules, or ""
};

// Opens the database held in files with the given access and, when it
// opens, runs the script on it.
Outcome openDamaged(const DatabaseBytes& files, HeapAccess access, const testing::FaultyFileSystem& fs) {
  Outcome outcome;
  std::string& problem = outcome.problem;
  writeDatabase(files);
  WriteStampedNotice messages(fs);
  ScopedNotice scoped(messages);
  NoteStore store;
  const char* mode = access == HeapAccess::readWrite ? "readWrite: " : "readOnly: ";
  if (!store.openStore(".", access)) {
    if (store.state() != StoreState::damaged) {
      problem = mode + std::string("refused, but not as damaged");
    } else if (messages.messages.size() != 1 || !isDamagedMessage(messages.messages[0])) {
      problem = mode + std::string("refused with the wrong messages");
    } else if (readDatabase() != files) {
      problem = mode + std::string("a refused open changed the files");
    }
    return outcome;
  }
  outcome.opened = true;
  if (!messages.messages.empty()) {
    problem = mode + ("opened with the message " + messages.messages[0]);
    return outcome;
  }
  problem = runScript(store, messages, false);
  if (!problem.empty()) problem = mode + problem;
  return outcome;
}

// Truncation lengths of a file: every one, from 0 to one byte short.
std::vector<std::size_t> cutLengths(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::size_t> lengths(bytes.size());
  for (std::size_t n = 0; n < lengths.size(); ++n) lengths[n] = n;
  return lengths;
}

class DamagedDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    ScopedNotice scoped(messages);
    testing::buildSampleDatabase();
    pristine = readDatabase();
    ASSERT_EQ(messages.messages, std::vector<std::string>{});
  }

  void expectNoFindings(const std::vector<std::string>& findings) {
    EXPECT_EQ(findings.size(), 0u);
    for (std::size_t i = 0; i < std::min<std::size_t>(findings.size(), 20); ++i) ADD_FAILURE() << findings[i];
  }

  TempFolder folder;
  RecordingNotice messages;
  // Thousands of changes: the disk is spared the syncs, which these tests
  // do not look at.
  testing::FaultyFileSystem faulty = [] {
    testing::FaultyFileSystem fs;
    fs.realSync = false;
    return fs;
  }();
  ScopedFileSystem installed{faulty};
  DatabaseBytes pristine;
};

TEST_F(DamagedDatabase, TheSampleHasWhatTheseTestsNeed) {
  // More than one page in the verse indexes, and a text over several buffers.
  EXPECT_GT(pristine.at(kVerseIndexName).size(), 2u * 520u);
  EXPECT_GT(pristine.at(kNoteIndexName).size(), 2u * 520u);
  EXPECT_GT(testing::kGraceTextLength, 2u * FileHeap::kBufferSize);
  // Free blocks in every file, left by the notes and pages that went.
  for (const std::string& name : storeFileNames()) {
    FileHeap heap;
    ASSERT_EQ(heap.openHeap(name, 0, HeapAccess::readOnly), HeapOpen::opened);
    HeapMap map;
    std::string problem;
    ASSERT_TRUE(checkHeap(heap, map, problem)) << problem;
    EXPECT_FALSE(map.freeRecords.empty()) << name;
  }
  for (HeapAccess access : {HeapAccess::readWrite, HeapAccess::readOnly}) {
    const Outcome outcome = openDamaged(pristine, access, faulty);
    EXPECT_TRUE(outcome.opened);
    EXPECT_EQ(outcome.problem, "");
  }
}

TEST_F(DamagedDatabase, ACutFileIsAlwaysRefused) {
  std::vector<std::string> findings;
  std::size_t cases = 0;
  for (const std::string& name : storeFileNames()) {
    for (std::size_t length : cutLengths(pristine.at(name))) {
      DatabaseBytes files = pristine;
      files[name].resize(length);
      for (HeapAccess access : {HeapAccess::readWrite, HeapAccess::readOnly}) {
        ++cases;
        const Outcome outcome = openDamaged(files, access, faulty);
        const std::string where = name + " cut to " + std::to_string(length) + ": ";
        if (outcome.opened) findings.push_back(where + "opened");
        if (!outcome.problem.empty()) findings.push_back(where + outcome.problem);
      }
    }
  }
  EXPECT_GT(cases, 1000u);
  expectNoFindings(findings);
}

// Where a corruption hits: the heap's head and block headers, and the fields
// the store follows inside the records (page counts and links, the notes'
// positions in the keys, the note records' fields).
struct Field {
  std::size_t offset;
  int width;
  std::uint32_t block;  // the position of the block the field is in
};

std::vector<Field> fieldsOf(const std::string& name, const std::vector<std::uint8_t>& bytes,
                            std::vector<std::uint32_t>& blocks) {
  std::vector<Field> fields{{0, 4, 0}, {4, 4, 0}};
  if (name != kNoteDataName) fields.push_back({16, 4, 8});
  const std::size_t size = bytes.size();
  const std::size_t keySize = name == kSubjectIndexName ? kSubjectKeySize : kVerseKeySize;
  const std::size_t noteField = name == kSubjectIndexName ? 1 : 4;
  for (std::size_t p = FileHeap::kBlockHeaderSize; p + FileHeap::kBlockHeaderSize <= size;) {
    const auto block = static_cast<std::uint32_t>(p);
    const std::size_t dataSize = loadU32(bytes.data() + p), d = p + FileHeap::kBlockHeaderSize;
    if (d + dataSize > size) break;
    blocks.push_back(block);
    fields.push_back({p, 4, block});
    fields.push_back({p + 4, 4, block});
    if (name != kNoteDataName && dataSize >= PageTreeFile::kPageSize) {
      fields.push_back({d, 2, block});
      for (std::size_t link : {2, 6, 10}) fields.push_back({d + link, 4, block});
      const std::size_t count = std::min<std::size_t>(loadU16(bytes.data() + d), 498 / keySize);
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = d + PageTreeFile::kPageHeaderSize + i * keySize;
        fields.push_back({entry + noteField, 4, block});
        fields.push_back({entry + 1, name == kSubjectIndexName ? 1 : 2, block});
      }
    } else if (name == kNoteDataName && dataSize == kNoteHeaderSize) {
      fields.push_back({d, 4, block});
      fields.push_back({d + 4, 2, block});
    } else if (name == kNoteDataName && dataSize >= 3) {
      fields.push_back({d, 1, block});
      const std::size_t length = bytes[d];
      if (d + 3 + length <= size) fields.push_back({d + 1 + length, 2, block});
    }
    p = d + dataSize;
  }
  return fields;
}

// Puts value into width bytes at offset (as far as the file goes).
void put(std::vector<std::uint8_t>& bytes, std::size_t offset, int width, std::uint32_t value) {
  for (int i = 0; i < width && offset + i < bytes.size(); ++i)
    bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// One corruption of a file: a field or four bytes anywhere set to a random
// value, to a position inside the file, to the position of its own block (so
// that a chain or a link may come back to where it starts) or to a small
// number, or a few bits of one byte flipped.
std::string corrupt(std::vector<std::uint8_t>& bytes, const std::string& name, std::mt19937& rng) {
  if (bytes.empty()) return "nothing";
  std::vector<std::uint32_t> blocks;
  const std::vector<Field> fields = fieldsOf(name, bytes, blocks);
  const unsigned how = rng() % 10;
  if (how < 2) {
    const std::size_t at = rng() % bytes.size();
    bytes[at] ^= static_cast<std::uint8_t>(1 + rng() % 255);
    return "flip at " + std::to_string(at);
  }
  Field field = fields[rng() % fields.size()];
  if (how == 2) field = Field{rng() % bytes.size(), 4, 0};
  const auto size = static_cast<std::uint32_t>(bytes.size());
  const std::uint32_t anyBlock = blocks.empty() ? 8 : blocks[rng() % blocks.size()];
  std::uint32_t value = 0;
  switch (rng() % 6) {
    case 0:
      value = static_cast<std::uint32_t>(rng());
      break;
    case 1:
      value = anyBlock + (rng() % 2) * FileHeap::kBlockHeaderSize;
      break;
    case 2:
      value = field.block + (rng() % 2) * FileHeap::kBlockHeaderSize;
      break;
    case 3:
      value = rng() % size;
      break;
    case 4: {
      const std::uint32_t old = field.offset + 4 <= bytes.size() ? loadU32(bytes.data() + field.offset) : 0;
      const std::uint32_t small[] = {0, 1, 0xFFFFFFFFu, old + 1, old - 1, 0x7FFFFFFFu, 0x80000000u};
      value = small[rng() % 7];
      break;
    }
    default: {
      const std::uint32_t ends[] = {size, size - 8, size + 8, size - 520, 8, 16};
      value = ends[rng() % 6];
      break;
    }
  }
  put(bytes, field.offset, field.width, value);
  return "set " + std::to_string(field.width) + " bytes at " + std::to_string(field.offset) + " to " +
         std::to_string(value);
}

// One to three corruptions, mostly of one file; what they were.
std::string corruptDatabase(DatabaseBytes& files, std::mt19937& rng) {
  const auto& names = storeFileNames();
  const std::string& first = names[rng() % names.size()];
  std::string what;
  for (unsigned n = 1 + rng() % 3; n > 0; --n) {
    // Now and then a second file is hit as well.
    const std::string& name = rng() % 8 == 0 ? names[rng() % names.size()] : first;
    what += name + " " + corrupt(files[name], name, rng) + "; ";
  }
  return what;
}

TEST_F(DamagedDatabase, CorruptionsAreRefusedOrHarmless) {
  std::vector<std::string> findings;
  int opened = 0, refused = 0;
  for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
    std::mt19937 rng(seed);
    DatabaseBytes files = pristine;
    const std::string what = corruptDatabase(files, rng);
    for (HeapAccess access : {HeapAccess::readWrite, HeapAccess::readOnly}) {
      const Outcome outcome = openDamaged(files, access, faulty);
      ++(outcome.opened ? opened : refused);
      if (!outcome.problem.empty()) {
        findings.push_back("seed " + std::to_string(seed) + " (" + what + "): " + outcome.problem);
      }
    }
  }
  // Both kinds of outcome are common: the corruptions reach the checks, and
  // many leave a database the script works on.
  EXPECT_GT(opened, 200);
  EXPECT_GT(refused, 1000);
  expectNoFindings(findings);
}

// The same corruptions made on the disk while the store is open: an
// operation that reads them must stop the store. It may have written part of
// its change by then (a walk that moves a file's buffer writes out what the
// operation put there so far); that part is undone, and nothing is written
// after.
TEST_F(DamagedDatabase, DamageThatAppearsLaterStopsTheStoreWithOneMessage) {
  std::vector<std::string> findings;
  int found = 0;
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    std::mt19937 rng(seed);
    DatabaseBytes files = pristine;
    const std::string what = corruptDatabase(files, rng);
    writeDatabase(pristine);
    WriteStampedNotice notices(faulty);
    ScopedNotice scoped(notices);
    NoteStore store;
    ASSERT_TRUE(store.openStore("."));
    writeDatabase(files);
    bool foundDamage = false;
    const std::string problem = runScript(store, notices, true, &foundDamage);
    found += foundDamage;
    if (!problem.empty()) findings.push_back("seed " + std::to_string(seed) + " (" + what + "): " + problem);
  }
  EXPECT_GT(found, 100);
  expectNoFindings(findings);
}

// Damage that only a deliberate edit makes: the blocks tile every file and
// the two verse indexes agree, but the operations could not work with what
// they find. An empty root page with a child: no search goes past the
// root, so the child's entries are never found. And a subject twice, which
// is damage in the subject index.
struct QuietDamage {
  const char* what;
  const char* file;  // the one the check must name
  int notes;         // "Grace", then "Grbce", on John 3:16, with the text "Ab\r\n"
  void (*edit)(DatabaseBytes& files);
};

const QuietDamage quietDamages[] = {
    {"an empty root page with a left child", kVerseIndexName, 1,
     [](DatabaseBytes& files) {
       // The root page (at 28) gives its one entry to a new page at the end.
       std::vector<std::uint8_t>& idx = files[kVerseIndexName];
       const std::size_t root = 28, child = idx.size() + FileHeap::kBlockHeaderSize;
       std::vector<std::uint8_t> block(FileHeap::kBlockHeaderSize + PageTreeFile::kPageSize, 0);
       storeU32(block.data(), PageTreeFile::kPageSize);
       storeU16(block.data() + 8, 1);
       storeU32(block.data() + 8 + 2, root);
       std::copy_n(idx.begin() + root + PageTreeFile::kPageHeaderSize, kVerseKeySize,
                   block.begin() + 8 + PageTreeFile::kPageHeaderSize);
       idx.insert(idx.end(), block.begin(), block.end());
       storeU16(idx.data() + root, 0);
       storeU32(idx.data() + root + 6, static_cast<std::uint32_t>(child));
     }},
    {"a subject that is there twice", kSubjectIndexName, 2,
     [](DatabaseBytes& files) {
       // "Grbce" becomes "Grace": its key is the second in the root page,
       // its text record's data begins at 74.
       files[kSubjectIndexName][28 + PageTreeFile::kPageHeaderSize + kSubjectKeySize + 5 + 2] = 'a';
       files[kNoteDataName][74 + 1 + 2] = 'a';
     }},
};

TEST(QuietlyDamagedDatabase, IsRefusedOnOpening) {
  for (const QuietDamage& damage : quietDamages) {
    TempFolder folder;
    RecordingNotice messages;
    ScopedNotice scoped(messages);
    {
      NoteStore store;
      ASSERT_TRUE(store.openStore("."));
      for (const char* subject : {"Grace", "Grbce"}) {
        if (subject[2] == 'b' && damage.notes < 2) break;
        ASSERT_EQ(store.storeNote(subject, "Ab\r\n"), StoreResult::stored);
        ASSERT_TRUE(store.attachBySubject(VerseRef{43, 3, 16}, subject));
      }
    }
    DatabaseBytes files = readDatabase();
    damage.edit(files);
    writeDatabase(files);
    NoteStore store;
    EXPECT_FALSE(store.openStore(".")) << damage.what;
    EXPECT_EQ(messages.messages, std::vector<std::string>{damagedMessage(damage.file)}) << damage.what;
    EXPECT_EQ(readDatabase(), files) << damage.what;
  }
}

}  // namespace
}  // namespace tolvar
