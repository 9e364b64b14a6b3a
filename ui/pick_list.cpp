// PickList: filling, the window, the two-row redraw and the selection keys.
#include "ui/pick_list.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/text_window.h"

namespace tolvar {
namespace {

// Widest text a row can show: the screen less the two frame cells.
constexpr int kMaxItemWidth = kScreenColumns - 2;

// The cast is unchecked, so every node put into the list, also through items(), must be a TextItem
// or derived from it.
const TextItem& itemOf(const ListNode& node) { return static_cast<const TextItem&>(node); }

}  // namespace

// sorted_ must agree with the class of list created here, because addNodes relies on it to decide
// whether to sort a batch.
PickList::PickList(int top, int left, ItemOrder order)
    : items_(order == ItemOrder::sorted ? std::make_unique<SortedItemList>() : std::make_unique<ItemList>()),
      sorted_(order == ItemOrder::sorted),
      top_(top),
      left_(left) {}

PickList::~PickList() = default;

void PickList::addItem(std::string_view text) {
  // The value records arrival, not position: the third item added gets 2 wherever a sorted list
  // places it.
  const int before = items_->count();
  items_->insert(std::make_unique<TextItem>(std::string(text), static_cast<int16_t>(before)));
}

void PickList::addNode(std::unique_ptr<TextItem> item) {
  if (!item) return;
  item->setValue(static_cast<int16_t>(items_->count()));
  items_->insert(std::move(item));
}

void PickList::addNodes(std::vector<std::unique_ptr<TextItem>> items) {
  // Nulls go before numbering, so they leave no gap in the values, just as addNode skips them.
  std::erase(items, nullptr);
  const int before = items_->count();
  // Numbering has to precede the sort to keep arrival order: with 3 items present, a batch of two
  // gets 3 and 4.
  for (std::size_t i = 0; i < items.size(); ++i) items[i]->setValue(static_cast<int16_t>(before + i));
  // A stable sort keeps equal items in arrival order; inserted in that order,
  // each one goes after the last (the list's shortcut) when the list was
  // empty, and where the walk would have put it otherwise.
  if (sorted_)
    std::stable_sort(items.begin(), items.end(),
                     [](const std::unique_ptr<TextItem>& a, const std::unique_ptr<TextItem>& b) {
                       // A positive compare means that a belongs before b.
                       return a->compare(*b) > 0;
                     });
  for (std::unique_ptr<TextItem>& item : items) items_->insert(std::move(item));
}

int PickList::runPickList(KeySource& keys, int initialValue, Key& lastKey) {
  ItemList& list = *items_;
  const int n = list.count();
  if (n == 0) {
    lastKey = kKeyEsc;
    return initialValue;
  }
  int widest = 0;
  for (const ListNode* node = list.front(); node != nullptr; node = node->next())
    widest = std::max(widest, static_cast<int>(itemOf(*node).text().size()));
  widest = std::min(widest, kMaxItemWidth);
  const int width = widest + 2;
  // Five items give 7 rows including the frame; 30 items are capped at 22.
  const int height = std::min(n + 2, kPickListMaxHeight);
  const int row = top_ < 0 ? (kScreenRows - height) / 2 : top_;
  const int column = left_ < 0 ? (kScreenColumns - width) / 2 : left_;
  const bool longList = n > kPickListVisibleRows;
  const int visible = std::min(n, kPickListVisibleRows);

  TextWindow window(kColourPickList, Rect{row, column, width, height}, {.framed = true, .shadow = true});
  window.setCursorFollows(false);
  // Without memory the list is written over the screen unsaved; the choice works all the same.
  (void)window.showWindow();

  int16_t selected = static_cast<int16_t>(initialValue);
  if (initialValue < 0 || list.find(&selected) >= n) selected = itemOf(*list.front()).value();

  std::vector<char> cells(static_cast<std::size_t>(widest));
  // Walks the nodes from the front instead of using the list's cursor, which the key handling
  // moves. Padding with spaces makes the selection bar span the full width and wipes longer text
  // left by scrolling.
  auto drawRow = [&](int first, int index, int chosen) {
    const ListNode* node = list.front();
    for (int k = 0; k < index && node != nullptr; ++k) node = node->next();
    if (node == nullptr) return;
    const std::string& text = itemOf(*node).text();
    std::fill(cells.begin(), cells.end(), ' ');
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), cells.size()), cells.begin());
    window.setColour(index == chosen ? kColourPickSelected : kColourPickList);
    window.setWindowCursor(index - first, 0);
    window.writeCells(cells.data(), widest);
    window.setColour(kColourPickList);
  };

  // No real first row is -1, so the first pass draws every visible row and never uses
  // previousIndex.
  int previousFirst = -1;
  int previousIndex = -1;
  for (;;) {
    const int index = list.find(&selected);
    int first = 0;
    if (longList && index > kPickListScrollOffset) {
      // With 30 items, index 15 gives first 5; index 25 would give 15, but is held at 10 so that
      // the last page stays full.
      first = index - kPickListScrollOffset;
      if (first + kPickListVisibleRows > n) first = n - kPickListVisibleRows;
    }
    if (first == previousFirst) {
      // Without scrolling, only the newly selected row and the one that lost the selection need
      // drawing.
      drawRow(first, index, index);
      if (previousIndex != index) drawRow(first, previousIndex, index);
    } else {
      for (int k = first; k < first + visible; ++k) drawRow(first, k, index);
    }
    if (longList) {
      window.setWindowCursor(-1, 1);
      window.writeNumber(index + 1, 3);
      window.writeCells(" of ", 4);
      window.moveWindowCursor(0, 4);
      window.writeNumber(n, 3);
    }
    previousFirst = first;
    previousIndex = index;

    lastKey = keys.nextKey();
    // The result is ignored: the call is for the list's current position, from which back() and
    // advance() step.
    list.find(&selected);
    if (lastKey == kKeyEnter || lastKey == kKeyEsc) break;
    switch (lastKey) {
      case kKeyUp:
        list.back();
        break;
      case kKeyDown:
        // Stepping beyond the last item leaves it, so back() returns to it and the selection stays
        // at the end.
        if (!list.advance()) list.back();
        break;
      case kKeyPgUp:
        for (int k = 0; k < kPickListPageStep; ++k)
          if (!list.back()) break;
        break;
      case kKeyPgDn:
        // From index 15 of 30, the fifteenth advance fails and back() settles on 29.
        for (int k = 0; k < kPickListPageStep; ++k) {
          if (!list.advance()) {
            list.back();
            break;
          }
        }
        break;
      default:
        break;
    }
    // If a move left no current item, selected keeps its value and the next pass finds that item
    // again.
    if (list.hasCurrent()) selected = itemOf(*list.current()).value();
  }
  // Esc also returns the highlighted item's value, not initialValue, so callers must check lastKey
  // to detect a cancel.
  return selected;
}

}  // namespace tolvar
