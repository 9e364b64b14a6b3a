// The screen channel: a verse written into a window wraps between words and
// shows highlighted words in the highlight colour.
#include "shell/window_channel.h"

#include <gtest/gtest.h>

#include "search/verse_output.h"
#include "tests/search/search_fixture.h"
#include "tests/support/screen_harness.h"
#include "ui/palette.h"
#include "ui/text_window.h"

namespace tolvar::testing {
namespace {

TEST(WindowChannel, WrapsBetweenWordsAndHighlights) {
  test::ScreenHarness harness;
  // The harness runs in a folder of its own; the data set goes into another.
  DataSet data({"Gen 1:1 In the beginning God created the heaven and the earth."});
  ASSERT_TRUE(data.ok());
  ASSERT_TRUE(harness.run([&] {
    TextWindow window(kColourVerse, Rect{3, 23, 22, 10}, {.framed = true, .show = true});
    WindowChannel channel(window);
    OutputSettings settings;
    SearchLists lists;
    const Highlighting highlighting = highlightingFor(settings, &data.word("god"), lists);
    EXPECT_EQ(showCurrentVerse(VerseRef{1, 1, 1}, channel, settings, data.text(), highlighting),
              WriteResult::ok);
    EXPECT_EQ(harness.screen().text(4, 24, 20), "Genesis 1:1         ");
    EXPECT_EQ(harness.screen().text(5, 24, 20), "In the beginning    ");
    EXPECT_EQ(harness.screen().text(6, 24, 20), "God created the     ");
    EXPECT_EQ(harness.screen().text(7, 24, 20), "heaven and the      ");
    EXPECT_EQ(harness.screen().text(8, 24, 20), "earth.              ");
    EXPECT_EQ(harness.screen().attributeAt(6, 24), attributeOf(kColourHighlight));
    EXPECT_EQ(harness.screen().attributeAt(6, 28), attributeOf(kColourVerse));
    EXPECT_EQ(harness.screen().attributeAt(5, 24), attributeOf(kColourVerse));
    EXPECT_EQ(window.attribute(), attributeOf(kColourVerse));  // highlighting off at the end
  }));
}

}  // namespace
}  // namespace tolvar::testing
