// PickList: the pop-up selection list. It holds text items (or nodes derived
// from TextItem) in an ItemList, shows them in a framed window with a shadow
// and lets the user move the selection with the cursor keys; Enter chooses,
// Esc cancels. The note lists and the help topic list are pick lists.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "ui/item_list.h"
#include "ui/keys.h"

namespace tolvar {

// Rows of items a pick list shows at most; longer lists scroll and show the
// counter "i of n" on the top frame line.
constexpr int kPickListVisibleRows = 20;
// Outer height of the largest pick list window.
constexpr int kPickListMaxHeight = kPickListVisibleRows + 2;
// Items that PgUp and PgDn move over.
constexpr int kPickListPageStep = 19;
// A long list keeps the selection this many rows below the first visible one.
constexpr int kPickListScrollOffset = 10;
// `top` or `left` that centres the window.
constexpr int kPickListCentre = -1;

// The order of a pick list's items.
enum class ItemOrder {
  sorted,      // text order (every pick list of the program is sorted)
  asInserted,  // new items go in front of the list's cursor
};

class PickList {
 public:
  // An empty list whose window stands at screen row `top` and column `left`
  // (kPickListCentre: centred), keeping its items in the given order.
  PickList(int top, int left, ItemOrder order);
  // Deletes the items.
  ~PickList();
  PickList(const PickList&) = delete;
  PickList& operator=(const PickList&) = delete;

  // Adds a TextItem with a copy of the text; its value is the number of
  // items before it.
  void addItem(std::string_view text);
  // Adds an item made by the caller (a TextItem or a class derived from it),
  // setting its value to the number of items before it.
  void addNode(std::unique_ptr<TextItem> item);
  // Adds the items as addNode would one after the other, and with the same
  // result (values by arrival, a sorted list in order with equal items in
  // arrival order), but a sorted list sorts the batch first, so that a large
  // batch in any order costs n log n rather than a walk per item. The items
  // must be of one class (one order).
  void addNodes(std::vector<std::unique_ptr<TextItem>> items);

  // Shows the list and lets the user move the selection until Enter or Esc;
  // returns the value of the item selected then and stores the ending key
  // (kKeyEnter or kKeyEsc) in lastKey. Keys come from `keys`. An
  // initialValue below 0, or one that no item has, selects the first item.
  // The window is framed with a shadow in colour code 1, as wide as the
  // widest text plus the frame and at most kPickListMaxHeight rows high; the
  // selected item is drawn in colour code 2. On an empty list it returns
  // initialValue at once with kKeyEsc in lastKey.
  int runPickList(KeySource& keys, int initialValue, Key& lastKey);

  // The items.
  ItemList& items() { return *items_; }
  int top() const { return top_; }
  int left() const { return left_; }

 private:
  std::unique_ptr<ItemList> items_;
  bool sorted_;
  int top_;
  int left_;
};

}  // namespace tolvar
