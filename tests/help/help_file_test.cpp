// HelpFile: opening, damaged files, finding and laying out topics, and the
// viewer with its topic list, reached directly and through F1 in a prompt.
#include "help/help_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/byte_order.h"
#include "quickkeys/quick_key_reader.h"
#include "tests/support/screen_harness.h"
#include "tools/helpc/help_compiler.h"
#include "ui/dialogs.h"

namespace tolvar {
namespace {

using test::ScreenHarness;
using test::ScreenImage;

using Bytes = std::vector<std::uint8_t>;

// The string is built from a range, so zero bytes in the image are kept and do not end it.
void writeBytes(ScreenHarness& h, const Bytes& bytes) {
  h.writeFile(kHelpFileName, std::string(bytes.begin(), bytes.end()));
}

// A help file image: header and topics given as (name, text).
Bytes helpImage(int row, int column, int width, int height,
                const std::vector<std::pair<std::string, std::string>>& topics) {
  // Builds the image by hand instead of through the compiler, so tests can have windows and
  // duplicate names that the compiler refuses. The order is topic count, row, column, width,
  // height. Nothing is checked here, and a value above 255 would lose its high bits in the cast.
  Bytes out{static_cast<std::uint8_t>(topics.size()), static_cast<std::uint8_t>(row),
            static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(width),
            static_cast<std::uint8_t>(height)};
  for (const auto& [name, text] : topics) {
    out.push_back(static_cast<std::uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    // The text length takes two bytes, low byte first, and counts stored bytes, not the spaces a
    // run expands to. An empty text has length 0 and no bytes after it.
    putU16(out, static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
  }
  return out;
}

// Looks through the recorded frames and not just the final screen, because a message is gone again
// once its key has been pressed.
bool anyFrameShows(ScreenHarness& h, const std::string& text) {
  for (const ScreenImage& frame : h.display().frames())
    if (frame.contains(text)) return true;
  return false;
}

TEST(HelpFile, MissingOrEmptyFileIsReportedOnceAndHelpDoesNothing) {
  for (bool empty : {false, true}) {
    ScreenHarness h;
    if (empty) h.writeFile(kHelpFileName, "");
    HelpFile help;
    // Answers the "Press any key" message. Without a key, run would end early and return false.
    h.type("<Space>");
    ASSERT_TRUE(h.run([&] { EXPECT_FALSE(help.openHelp(kHelpFileName)); }));
    EXPECT_TRUE(anyFrameShows(h, "Help System cannot find marnoth.hlp : Press any key"));
    EXPECT_FALSE(help.isOpen());
    // Taken after the message, so the comparison below covers the showHelp call alone.
    const int waits = static_cast<int>(h.display().frames().size());
    ASSERT_TRUE(h.run([&] { help.showHelp("General", keyboard()); }));
    EXPECT_EQ(static_cast<int>(h.display().frames().size()), waits);  // no key was read
  }
}

TEST(HelpFile, DamagedFilesKeepHelpClosed) {
  // The offsets used below follow from this image: the header is bytes 0 to 4, the first name
  // length is byte 5, "General" is 6 to 12, its text length is 13 and 14, "text" is 15 to 18, and
  // the second topic starts at 19. The whole image is 32 bytes.
  const Bytes good = helpImage(1, 20, 57, 20, {{"General", "text"}, {"Macros", "more"}});
  // Returns a copy of the good image with one byte changed, so each such case has a single fault.
  auto with = [&](std::size_t at, std::uint8_t value) {
    Bytes b = good;
    b[at] = value;
    return b;
  };
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // Some values sit just past a limit: row 4 + 20 rows + 2 for the frame ends on row 25, while the
  // last row is 24. Others pass one check in order to reach another: 21 is an allowed name length,
  // but from byte 20 it would run to byte 40, beyond the 32 in the file. A text length of 0xF0
  // asks for 240 bytes where 17 are left.
  const Case cases[] = {
      {"header cut short", Bytes(good.begin(), good.begin() + 3)},
      {"no topics", with(0, 0)},
      {"128 topics", with(0, 128)},
      {"more topics than the file holds", with(0, 3)},
      {"window below the screen", with(1, 4)},      // frame to row 25
      {"window right of the screen", with(2, 22)},  // frame to column 80
      {"text width 0", with(3, 0)},
      {"text height 0", with(4, 0)},
      {"name longer than 21", with(5, 22)},
      {"name past the end", with(5 + 1 + 7 + 2 + 4, 21)},
      {"text past the end", with(5 + 1 + 7, 0xF0)},
      {"last text cut off", Bytes(good.begin(), good.end() - 1)},
  };
  for (const Case& c : cases) {
    ScreenHarness h;
    writeBytes(h, c.bytes);
    HelpFile help;
    h.type("<Space>");
    ASSERT_TRUE(h.run([&] { EXPECT_FALSE(help.openHelp(kHelpFileName)) << c.name; })) << c.name;
    EXPECT_FALSE(help.isOpen()) << c.name;
    EXPECT_TRUE(anyFrameShows(h, "Help file damaged: marnoth.hlp : Press any key")) << c.name;
  }
  // The unchanged image must open without a message, which shows that the refusals above come from
  // the changed bytes.
  ScreenHarness h;
  writeBytes(h, good);
  HelpFile help;
  EXPECT_TRUE(help.openHelp(kHelpFileName));
  EXPECT_EQ(help.topicCount(), 2);
}

// Frames that end on the screen's last row or column are not damage: the
// window shows with its text, and the shadow's part beyond the screen is
// left out (nothing lands on the next row's first column).
TEST(HelpFile, WindowOnTheLastRowOrColumnIsShownWithoutTheShadowBeyond) {
  struct Case {
    const char* name;
    int row, column, width, height;
  };
  // The frame's far edge is the start plus the text size plus 1: 21 + 57 + 1 is column 79 and 3 +
  // 20 + 1 is row 24, the last ones. The compiler refuses such windows because the shadow does not
  // fit, so the images are built by hand.
  const Case cases[] = {
      {"right edge on the last column", 1, 21, 57, 20},
      {"bottom edge on the last row", 3, 20, 57, 20},
      {"both", 3, 21, 57, 20},
      {"the whole screen", 0, 0, 78, 23},
  };
  for (const Case& c : cases) {
    ScreenHarness h;
    writeBytes(h, helpImage(c.row, c.column, c.width, c.height, {{"Only", "Shown text."}}));
    HelpFile help;
    ASSERT_TRUE(help.openHelp(kHelpFileName)) << c.name;
    const ScreenImage before(h.screen());
    // No key is typed, so run returns false when the viewer asks for one, and the open window
    // stays on the screen to be examined.
    EXPECT_FALSE(h.run([&] { help.showHelp("Only", keyboard()); })) << c.name;
    const ScreenImage s = h.screen();
    EXPECT_EQ(s.text(c.row + 1, c.column + 1, 11), "Shown text.") << c.name;
    EXPECT_EQ(s.text(c.row + c.height + 1, c.column + c.width + 1, 1), "╝") << c.name;
    // One past the frame. With column 21 and width 57 this is 80, off the screen, so the check on
    // the right shadow is skipped and just the bottom one is made.
    const int right = c.column + c.width + 2;  // the shadow's column
    const int bottom = c.row + c.height + 2;   // and row
    if (right < kScreenColumns) {
      EXPECT_EQ(s.text(c.row + 1, right, 1), "█") << c.name;
    }
    if (bottom < kScreenRows) {
      EXPECT_EQ(s.text(bottom, c.column + 1, 1), "▀") << c.name;
    }
    // Column 0 belongs to no window here (the topic list starts at column 1).
    for (int r = 0; c.column > 0 && r < kScreenRows; ++r) {
      // A shadow cell written at column 80 would land here if the screen were addressed as one run
      // of cells.
      EXPECT_EQ(s.cellAt(r, 0), before.cellAt(r, 0)) << c.name << " row " << r;
    }
    h.type("<Esc>");
    // With Esc typed the viewer returns by itself, so run gives true and the screen must be as it
    // was before help.
    ASSERT_TRUE(h.run([&] { help.showHelp("Only", keyboard()); })) << c.name;
    for (int r = 0; r < kScreenRows; ++r)
      EXPECT_EQ(h.screen().rowBytes(r), before.rowBytes(r)) << c.name << r;
  }
}

TEST(HelpFile, FindsTopicsIgnoringCase) {
  ScreenHarness h;
  writeBytes(h, helpImage(1, 20, 57, 20, {{"Book Names", "a"}, {"General", "b"}, {"general", "c"}}));
  HelpFile help;
  ASSERT_TRUE(help.openHelp(kHelpFileName));
  // The whole name has to match apart from case: "Gen" is too short and "Generals" too long, and
  // both find nothing. The index is the position in the file.
  EXPECT_EQ(help.findTopicIndex("BOOK names"), 0);
  EXPECT_EQ(help.findTopicIndex("general"), 1);  // the first of equal names
  EXPECT_EQ(help.findTopicIndex("Gen"), -1);
  EXPECT_EQ(help.findTopic("Generals"), nullptr);
  ASSERT_NE(help.findTopic("book names"), nullptr);
  // The name keeps the spelling stored in the file, not that of the search.
  EXPECT_STREQ(help.findTopic("book names")->name, "Book Names");
}

TEST(HelpFile, LaysOutRowsOfTheTextWidth) {
  ScreenHarness h;
  const std::string plain(130, 'a');
  std::string text = plain;
  // The literal is split because a hex escape takes as many hex digits as follow: "\x05de" would
  // be read as one number.
  const std::string runs =
      "abc\xFF\x05"
      "de";
  // A run marker as the last byte has no count after it. It must be dropped without reading on
  // into the next topic.
  const std::string trailingMarker = "xy\xFF";
  const std::string cut(3000, 'z');
  const std::string spaces = [] {
    std::string s;
    // Each pair is a marker and a count of 255, so 2,000 stored bytes stand for 255,000 spaces.
    // The stored text is below the 2,011-byte cut, so the layout has to stop at its own limit.
    for (int i = 0; i < 1000; ++i) s += "\xFF\xFF";
    return s;
  }();
  writeBytes(h, helpImage(1, 10, 60, 20,
                          {{"Plain", plain},
                           {"Runs", runs},
                           {"Marker", trailingMarker},
                           {"Cut", cut},
                           {"Spaces", spaces},
                           {"Empty", ""}}));
  HelpFile help;
  ASSERT_TRUE(help.openHelp(kHelpFileName));
  // 130 characters at 60 wide give 60, 60 and 10. The last row is not padded.
  EXPECT_EQ(help.layoutTopic(0),
            (std::vector<std::string>{std::string(60, 'a'), std::string(60, 'a'), std::string(10, 'a')}));
  EXPECT_EQ(help.layoutTopic(1), (std::vector<std::string>{"abc     de"}));
  EXPECT_EQ(help.layoutTopic(2), (std::vector<std::string>{"xy"}));
  // 3,000 bytes are cut to 2,011; the layout stops where its buffer is full.
  const auto cutLines = help.layoutTopic(3);
  std::size_t characters = 0;
  for (const auto& line : cutLines) {
    EXPECT_LE(line.size(), 60u);
    characters += line.size();
  }
  // Every row but the last also takes two bytes for its row end in the layout buffer, so those
  // count towards the limit.
  EXPECT_LE(characters + 2 * (cutLines.size() - 1), static_cast<std::size_t>(kHelpLayoutBytes));
  // A lower bound as well, so that a layout which gives up far too early fails.
  EXPECT_GT(characters, 1900u);
  const auto spaceLines = help.layoutTopic(4);
  EXPECT_FALSE(spaceLines.empty());
  EXPECT_EQ(spaceLines[0], std::string(60, ' '));
  EXPECT_TRUE(help.layoutTopic(5).empty());
  // Six topics have the indexes 0 to 5. An index on either side gives no rows instead of reading
  // outside the list.
  EXPECT_TRUE(help.layoutTopic(6).empty());
  EXPECT_TRUE(help.layoutTopic(-1).empty());
}

TEST(HelpFile, CompiledSourceRoundTrips) {
  ScreenHarness h;
  CompiledHelp compiled;
  std::string error;
  // Takes the compiler's output through a file and back, so the two sides must agree on header,
  // names, padding and space runs. The topics are not in alphabetical order, which shows that the
  // file keeps the order of the source.
  ASSERT_TRUE(
      compileHelp("%window 2 24 30 6\n"
                  "%topic Second\n"
                  "A paragraph long enough to wrap over more than one row of thirty.\n"
                  "\n"
                  "K  an item that wraps under its text\n"
                  "%topic First\n"
                  "|   spaced    out\n",
                  compiled, error))
      << error;
  writeBytes(h, helpFileBytes(compiled));
  HelpFile help;
  ASSERT_TRUE(help.openHelp(kHelpFileName));
  EXPECT_EQ(help.windowRow(), 2);
  EXPECT_EQ(help.windowColumn(), 24);
  EXPECT_EQ(help.textWidth(), 30);
  EXPECT_EQ(help.textHeight(), 6);
  ASSERT_EQ(help.topicCount(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(help.topic(i).name, compiled.topics[static_cast<std::size_t>(i)].name);
    std::vector<std::string> expected = compiled.topics[static_cast<std::size_t>(i)].rows;
    std::vector<std::string> got = help.layoutTopic(i);
    // Must hold before the loop, which uses one row index for both lists.
    ASSERT_EQ(got.size(), expected.size()) << i;
    for (std::size_t r = 0; r < got.size(); ++r) {
      std::string padded = expected[r];
      // The stored form pads every row except the last to the full width, so the reader returns
      // those rows 30 wide while the compiler's own rows are unpadded.
      if (r + 1 < got.size()) padded.resize(30, ' ');
      EXPECT_EQ(got[r], padded) << i << " row " << r;
    }
  }
}

// Three topics in file order Zeta, Alpha, Mid: the list shows them sorted.
void writeThreeTopics(ScreenHarness& h) {
  // File order differs from sorted order so that a mix-up of topic index and list position shows:
  // Zeta is topic 0 but the last row of the list.
  writeBytes(h,
             helpImage(1, 20, 57, 20,
                       {{"Zeta", "The last topic."}, {"Alpha", "The first text."}, {"Mid", "Middle text."}}));
}

TEST(HelpFile, ViewerMovesTheSelectionWithoutChangingTheTextUntilEnter) {
  ScreenHarness h;
  writeThreeTopics(h);
  HelpFile help;
  ASSERT_TRUE(help.openHelp(kHelpFileName));
  // The one key moves the selection, and run then ends at the next key wait with the viewer still
  // open.
  h.type("<Down>");
  EXPECT_FALSE(h.run([&] { help.showHelp("alpha", keyboard()); }));
  ScreenImage s = h.screen();
  // The help window: frame at row 1, column 20, text from row 2, column 21.
  EXPECT_EQ(s.text(1, 20, 1), "╔");
  EXPECT_EQ(s.text(2, 21, 15), "The first text.");
  // The list is as wide as its longest name plus the frame, 5 + 2, and as high as its topics plus
  // the frame, 3 + 2. Centred on 25 rows it starts at (25 - 5) / 2 = 10, which puts Alpha, Mid and
  // Zeta on rows 11, 12 and 13.
  EXPECT_EQ(s.attributeAt(2, 21), 0x1F);
  // The topic list at column 1, 7 wide, 5 high, centred: rows 10-14.
  EXPECT_EQ(s.text(10, 1, 7), "╔═════╗");
  EXPECT_EQ(s.text(11, 2, 5), "Alpha");
  EXPECT_EQ(s.text(12, 2, 5), "Mid  ");
  EXPECT_EQ(s.text(13, 2, 5), "Zeta ");
  EXPECT_EQ(s.attributeAt(11, 2), 0x1F);
  EXPECT_EQ(s.attributeAt(12, 2), 0x4F);  // moved to Mid, text still Alpha's

  h.type("<Down><Enter>");
  EXPECT_FALSE(h.run([&] { help.showHelp("Alpha", keyboard()); }));
  s = h.screen();
  // "Middle text." is three characters shorter than "The first text.", so the trailing spaces
  // check that the old text was cleared.
  EXPECT_EQ(s.text(2, 21, 15), "Middle text.   ");
  EXPECT_EQ(s.attributeAt(12, 2), 0x4F);
}

TEST(HelpFile, ViewerStartsAtTheFirstTopicForUnknownNamesAndRestoresTheScreenOnEsc) {
  // The cast gives both list elements the type const char*. With a bare nullptr the loop's list
  // would have no common type and would not compile.
  for (const char* name : {"no such topic", static_cast<const char*>(nullptr)}) {
    ScreenHarness h;
    writeThreeTopics(h);
    HelpFile help;
    ASSERT_TRUE(help.openHelp(kHelpFileName));
    const ScreenImage before(h.screen());
    EXPECT_FALSE(h.run([&] { help.showHelp(name, keyboard()); }));
    EXPECT_EQ(h.screen().text(2, 21, 15), "The last topic.");
    // The fallback is the first topic in file order, not the first row of the sorted list, so the
    // selection starts on the bottom row.
    EXPECT_EQ(h.screen().attributeAt(13, 2), 0x4F);  // Zeta, the file's first topic

    // Moves and shows another topic before leaving, so the restore is tested after the window has
    // been redrawn.
    h.type("<Down><Enter><Esc>");
    ASSERT_TRUE(h.run([&] { help.showHelp(name, keyboard()); }));
    const ScreenImage after(h.screen());
    for (int r = 0; r < 25; ++r) {
      EXPECT_EQ(after.rowBytes(r), before.rowBytes(r)) << r;
      // Attributes are compared as well as characters, since a wrong colour would not show in the
      // text.
      EXPECT_EQ(after.attributeRow(r), before.attributeRow(r)) << r;
    }
  }
}

TEST(HelpFile, HelpInsideHelpIsIgnored) {
  ScreenHarness h;
  writeThreeTopics(h);
  HelpFile help;
  ASSERT_TRUE(help.openHelp(kHelpFileName));
  QuickKeyReader reader("");
  // Connects F1 in this reader to the help. Without it the F1 below would ask for nothing and the
  // test would prove little.
  help.installHelpHandler(reader);
  // In the viewer: Alt-= opens the quick-key list, whose F1 asks for help
  // again; that request is ignored, Esc closes the list, Esc leaves help.
  const ScreenImage before(h.screen());
  h.type("<Alt-=><F1><Esc><Esc>");
  // If F1 had opened a second viewer, it would have used up one Esc, the outer viewer would still
  // be waiting and run would return false.
  ASSERT_TRUE(h.run([&] { help.showHelp("Mid", reader); }));
  EXPECT_EQ(h.keysLeft(), 0);
  for (int r = 0; r < 24; ++r) EXPECT_EQ(h.screen().rowBytes(r), before.rowBytes(r)) << r;
}

// Two key readers with different quick keys on F2, as the main program's
// and the editor's: the help topic list plays back the quick keys of the
// reader through which help was asked for.
TEST(HelpFile, TopicListReadsThroughTheAskersKeyReader) {
  enum class Asked { prompt, quickKeyList, menu };
  struct Case {
    const char* name;
    Asked asked;
    bool editor;           // asked through the editor's reader, else the main one
    const char* expected;  // the text shown after F2 played back
  };
  const Case cases[] = {
      {"F1 in a prompt through the main reader", Asked::prompt, false, "Mid text."},
      {"F1 in a prompt through the editor's reader", Asked::prompt, true, "Psalms text."},
      {"H in the main reader's quick-key list", Asked::quickKeyList, false, "Mid text."},
      {"H in the editor's quick-key list", Asked::quickKeyList, true, "Psalms text."},
      {"a menu's help through the main reader", Asked::menu, false, "Mid text."},
  };
  for (const Case& c : cases) {
    ScreenHarness h;
    // Listed sorted as Macros, Mid, Psalms, Zeta; both ways start at Macros.
    writeBytes(h, helpImage(1, 20, 57, 20,
                            {{"Zeta", "Zeta text."},
                             {"Macros", "Macros text."},
                             {"Mid", "Mid text."},
                             {"Psalms", "Psalms text."}}));
    HelpFile help;
    ASSERT_TRUE(help.openHelp(kHelpFileName));
    QuickKeyReader mainReader("");
    QuickKeyReader editorReader("");
    // Stores a key sequence under F2 in one reader's table. The count tells how many entries of
    // the record's key array are in use, and the sequence must fit in that array.
    auto define = [](QuickKeyReader& reader, std::vector<Key> keys) {
      QuickKeyRecord& record = reader.table().record(1);  // F2
      record.count = static_cast<std::uint16_t>(keys.size());
      for (std::size_t i = 0; i < keys.size(); ++i) record.keys[i] = keys[i];
    };
    // From Macros, one Down reaches Mid and two reach Psalms, so the text that ends up on the
    // screen tells which reader played F2 back.
    define(mainReader, {kKeyDown, kKeyEnter});
    define(editorReader, {kKeyDown, kKeyDown, kKeyEnter});
    // The handler is installed through the main reader alone, yet a request through the editor's
    // reader must reach the same help and bring its own reader along.
    help.installHelpHandler(mainReader);
    QuickKeyReader& asking = c.editor ? editorReader : mainReader;
    char text[20] = "";
    switch (c.asked) {
      case Asked::prompt:
        // F1 opens help on the prompt's topic, Macros. The F2 after it is then read by the topic
        // list, not by the prompt.
        h.type("<F1><F2>");
        EXPECT_FALSE(h.run([&] { inputLine(asking, "Word", text, 20, "Macros"); })) << c.name;
        break;
      case Asked::quickKeyList:
        // Alt-= opens the quick-key list and H asks for help from there, so the request comes from
        // inside nextKey.
        h.type("<Alt-=>H<F2>");
        EXPECT_FALSE(h.run([&] { asking.nextKey(); })) << c.name;
        break;
      case Asked::menu:
        h.type("<F2>");
        // This call names no reader, so help uses the one the handler was installed with. That is
        // why the menu case is listed for the main reader alone.
        EXPECT_FALSE(h.run([] { showHelp("Macros"); })) << c.name;
        break;
    }
    // The expected text is padded to 12, the length of "Macros text.", so leftovers of the first
    // topic fail: "Mid text." must be followed by three spaces.
    EXPECT_EQ(h.screen().text(2, 21, 12),
              std::string(c.expected) + std::string(12 - std::strlen(c.expected), ' '))
        << c.name << "\n"
        << h.dump();
    // The keys played back went to the topic list. Had the prompt received any as text, they would
    // show up here.
    EXPECT_STREQ(text, "") << c.name;
  }
}

TEST(HelpFile, DestroyingTheHelpRemovesTheHook) {
  ScreenHarness h;
  writeThreeTopics(h);
  QuickKeyReader reader("");
  {
    // The inner block ends the help's life before the reader's, so the destructor runs while the
    // reader still exists.
    HelpFile help;
    ASSERT_TRUE(help.openHelp(kHelpFileName));
    help.installHelpHandler(reader);
  }
  // No key is typed, so run returns true only if the call comes back without waiting for one. A
  // hook left in place would lead to the destroyed object.
  ASSERT_TRUE(h.run([] { showHelp("Alpha"); }));
  EXPECT_TRUE(h.display().frames().empty());
}

}  // namespace
}  // namespace tolvar
