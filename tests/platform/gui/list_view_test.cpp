/*
 * Tests the ListView control through its callbacks and the test driver. The fixture builds a
 * two-column list of five rows whose first cells are id0 to id4, and it wires every on_* callback
 * to a counter in Counts. Each test can then compare how many clicks, presses and focus changes
 * its simulated input raised. Later tests reach into the underlying Qt widgets to check focus
 * moves caused by menus and how row insertions are announced to the view's model.
 */
#include "platform/gui/event_loop.h"
#include "platform/gui/list_view.h"

#include <QAbstractItemView>
#include <QMainWindow>
#include <QMenuBar>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/gui/test_driver.h"
#include "platform/gui/window.h"

namespace vostrel::gui {
namespace {

namespace drive = test_driver;

// These counters are raised by the fixture's callbacks and start at zero for each test.
struct Counts {
  int clicks = 0;
  int right_clicks = 0;
  int double_clicks = 0;
  int mouse_downs = 0;
  int got_focus = 0;
  int lost_focus = 0;
};

class ListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list = window.Add<ListView>("list", 10, 10, 400, 300);
    // The first column has an empty header; column 0 holds the idN text of each row.
    list->AddColumn("", 50);
    list->AddColumn("name", 100);
    for (int row = 0; row < 5; ++row) {
      list->SetCell(list->AddRow(), 0, "id" + std::to_string(row));
    }
    list->on_click = [this] { ++counts.clicks; };
    list->on_right_click = [this] { ++counts.right_clicks; };
    list->on_double_click = [this] { ++counts.double_clicks; };
    list->on_mouse_down = [this] { ++counts.mouse_downs; };
    list->on_got_focus = [this] { ++counts.got_focus; };
    list->on_lost_focus = [this] { ++counts.lost_focus; };
    window.Show();
  }

  Window window{"list test", 0, 0, 500, 400};
  ListView* list = nullptr;
  Counts counts;
};

TEST_F(ListViewTest, CellsKeepTextAndIgnoreUnknownPlaces) {
  list->SetCell(1, 1, "名字");
  // Writes to a row or column that does not exist are dropped silently, reads from one give an
  // empty string, and the row count stays at 5.
  list->SetCell(99, 0, "x");
  list->SetCell(1, 7, "x");
  EXPECT_EQ(list->CellText(1, 1), "名字");
  EXPECT_EQ(list->CellText(1, 0), "id1");
  EXPECT_EQ(list->CellText(2, 1), "");
  EXPECT_EQ(list->CellText(99, 0), "");
  EXPECT_EQ(list->RowCount(), 5);
  list->Clear();
  EXPECT_EQ(list->RowCount(), 0);
  // After Clear there is no current row, which is reported as -1.
  EXPECT_EQ(list->CurrentRow(), -1);
}

TEST_F(ListViewTest, ClickSelectsRowAndFiresClickEvenWhenSelectionStays) {
  drive::ClickRow(*list, 2);
  EXPECT_EQ(list->CurrentRow(), 2);
  // Clicking the row that is already selected still fires on_click and on_mouse_down. Focus
  // arrives only once, on the first click.
  drive::ClickRow(*list, 2);
  EXPECT_EQ(counts.clicks, 2);
  EXPECT_EQ(counts.mouse_downs, 2);
  EXPECT_EQ(counts.got_focus, 1);
}

TEST_F(ListViewTest, KeyboardMovesSelectionWithoutClick) {
  drive::ClickRow(*list, 1);
  const int clicks = counts.clicks;
  int changes = 0;
  // The handler is attached after the first click so that only the keyboard move is counted.
  list->on_selection_changed = [&] { ++changes; };
  drive::PressKey(*list, "Down");
  EXPECT_EQ(list->CurrentRow(), 2);
  EXPECT_EQ(counts.clicks, clicks);
  EXPECT_GE(changes, 1);
}

TEST_F(ListViewTest, CurrentRowIsLowestSelectedRow) {
  list->SelectRow(3);
  list->SelectRow(1);
  list->SelectRow(4);
  // Selection order does not matter: CurrentRow is the smallest selected index, 1 here, and
  // SelectedRows comes back sorted.
  EXPECT_EQ(list->CurrentRow(), 1);
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{1, 3, 4}));
  list->ClearSelection();
  EXPECT_EQ(list->CurrentRow(), -1);
  list->SelectAll();
  EXPECT_EQ(list->SelectedRows().size(), 5u);
}

TEST_F(ListViewTest, ClickBelowRowsClearsSelectionAndStillClicks) {
  list->SelectRow(0);
  list->SelectRow(3);
  // A click on empty space drops the whole selection but is still counted as one click.
  drive::ClickBelowRows(*list);
  EXPECT_EQ(list->CurrentRow(), -1);
  EXPECT_TRUE(list->SelectedRows().empty());
  EXPECT_EQ(counts.clicks, 1);
}

TEST_F(ListViewTest, RightAndDoubleClicksReportTheirOwnEvents) {
  drive::RightClickRow(*list, 3);
  EXPECT_EQ(counts.right_clicks, 1);
  EXPECT_EQ(counts.clicks, 0);
  EXPECT_EQ(list->CurrentRow(), 3);
  // Row -1 is a right click on empty space, and it is still reported.
  drive::RightClickRow(*list, -1);
  EXPECT_EQ(counts.right_clicks, 2);
  drive::DoubleClickRow(*list, 1);
  EXPECT_EQ(counts.double_clicks, 1);
  EXPECT_EQ(counts.clicks, 1);  // the first press of the pair, not the closing release
  EXPECT_EQ(list->CurrentRow(), 1);
}

TEST_F(ListViewTest, FocusEventsFollowFocus) {
  auto* other = window.Add<ListView>("other", 10, 320, 100, 50);
  drive::GiveFocus(*list);
  EXPECT_TRUE(list->HasFocus());
  drive::GiveFocus(*other);
  // Moving to the other list counts one loss here; the other list has no callbacks of its own.
  EXPECT_EQ(counts.got_focus, 1);
  EXPECT_EQ(counts.lost_focus, 1);
}

// A menu takes the keyboard while it is open and gives it back: the list keeps
// its focus meanwhile. Only a move on to another control is a loss.
TEST_F(ListViewTest, MenusBorrowingTheFocusAreNoFocusChange) {
  auto* other = window.Add<ListView>("other", 10, 320, 100, 50);
  Menu* popup = window.AddPopupMenu("popup");
  popup->AddItem("item");
  QWidget* bar = static_cast<QMainWindow*>(window.Widget())->menuBar();
  window.MenuBar().AddMenu("menu")->AddItem("item");
  drive::GiveFocus(*list);
  popup->Popup();
  ASSERT_TRUE(popup->IsPoppedUp());
  popup->ClosePopup();
  // The menu bar takes the focus and gives it back with MenuBarFocusReason. The list must count
  // neither a new gain nor a loss.
  bar->setFocus(Qt::MenuBarFocusReason);  // the menu bar in keyboard mode, then Escape
  list->Widget()->setFocus(Qt::MenuBarFocusReason);
  EXPECT_EQ(counts.got_focus, 1);
  EXPECT_EQ(counts.lost_focus, 0);

  // Going from the menu bar straight to another control is a real loss.
  bar->setFocus(Qt::MenuBarFocusReason);  // the menu bar, then a click on another control
  drive::GiveFocus(*other);
  EXPECT_EQ(counts.lost_focus, 1);
  drive::GiveFocus(*list);
  popup->Popup();
  popup->ClosePopup();
  drive::GiveFocus(*other);
  // A popup opened and closed between the two GiveFocus calls adds nothing, so only the direct
  // gain and the move to the other list are counted.
  EXPECT_EQ(counts.got_focus, 2);
  EXPECT_EQ(counts.lost_focus, 2);
}

TEST_F(ListViewTest, HeaderlessListGetsOneColumnOfNames) {
  auto* names = window.Add<ListView>("names", 10, 320, 100, 50);
  // Without a header or any AddColumn call, setting a row's first cell still gives the list one
  // column.
  names->SetHeaderVisible(false);
  names->SetCell(names->AddRow(), 0, "a.txt");
  EXPECT_EQ(names->ColumnCount(), 1);
  EXPECT_EQ(names->CellText(0, 0), "a.txt");
}

TEST_F(ListViewTest, HundredThousandRowsFillQuickly) {
  list->Clear();
  // Four more columns make six in all. Every cell of every row is set before one pass of events
  // ends the timing.
  for (int column = 2; column < 6; ++column) list->AddColumn("c", 50);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 100000; ++i) {
    const int row = list->AddRow();
    for (int column = 0; column < 6; ++column) list->SetCell(row, column, "cell text");
  }
  drive::RunEventsFor(0);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(list->RowCount(), 100000);
  // Generous for the sanitizer build; an update per row takes many seconds.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 5000);
  // Clicking the last row checks that the view, not just the model, knows all 100000 rows.
  drive::ClickRow(*list, 99999);
  EXPECT_EQ(list->CurrentRow(), 99999);
}

// Rows added one at a time with events run after each, as a folder is listed:
// the view learns of them in batches, and soon, not once per row.
TEST_F(ListViewTest, RowsAddedBetweenEventsReachTheViewInBatches) {
  auto* view = static_cast<QAbstractItemView*>(list->Widget());
  list->Clear();
  int announcements = 0;
  // rowsInserted counts how often the model announces new rows. With events run after each AddRow,
  // the 2000 rows must arrive in fewer than 200 announcements.
  QObject::connect(view->model(), &QAbstractItemModel::rowsInserted, [&] { ++announcements; });
  for (int i = 0; i < 2000; ++i) {
    list->SetCell(list->AddRow(), 0, std::to_string(i));
    ProcessPendingEvents();
  }
  EXPECT_EQ(list->RowCount(), 2000);
  EXPECT_EQ(list->CellText(1999, 0), "1999");
  EXPECT_LT(announcements, 200);
  // After another event pass, the view's model reports every row, so no batch is left pending.
  drive::RunEventsFor(100);
  EXPECT_EQ(view->model()->rowCount(), 2000);
}

}  // namespace
}  // namespace vostrel::gui
