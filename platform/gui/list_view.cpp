/*
 * Backs a report-style list with a table model that stores rows of UTF-8 cells and a tree view set
 * up as a flat, read-only table that selects whole rows. ListView passes row and cell calls to
 * ListModel and selection calls to the view's selection model. The model may store more rows than
 * it has announced to the view; a single-shot timer, started by an AddRow while it is idle,
 * inserts all pending rows in one batch. Calls that select announce pending rows first, so the
 * rows they pick exist in the view. The view reports paints and selection changes to ListView's
 * callbacks, and shows a tool tip only for a cell whose text is cut.
 */
#include "platform/gui/list_view.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <algorithm>

#include "platform/gui/detail/qt_text.h"

namespace vostrel::gui {

// Rows of UTF-8 cells. New rows reach the view in batches, at most
// kAnnounceDelayMs after they were added, and cell changes repaint once: a
// folder of 100 000 mails is listed row by row, with window events let run
// after every row, and the view must not relayout and repaint for each one.
class ListModel : public QAbstractTableModel {
 public:
  // The timer is not restarted by later rows, so rows added at 0, 10 and 30 ms all reach the view
  // together at 40 ms.
  static constexpr int kAnnounceDelayMs = 40;

  // The viewport is what ScheduleRepaint updates; being single-shot, the timer needs a fresh start
  // from AddRow for each batch.
  explicit ListModel(QWidget* viewport) : viewport_(viewport) {
    announce_timer_.setSingleShot(true);
    announce_timer_.setInterval(kAnnounceDelayMs);
    QObject::connect(&announce_timer_, &QTimer::timeout, [this] { AnnouncePendingRows(); });
  }

  // The rows the view knows of; StoredRows() may hold more not yet announced.
  int rowCount(const QModelIndex& parent = {}) const override {
    // Cells have no children, which keeps the tree view flat.
    return parent.isValid() ? 0 : announced_;
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(titles_.size());
  }
  int StoredRows() const { return static_cast<int>(rows_.size()); }

  QVariant data(const QModelIndex& index, int role) const override {
    // Only display text is given; cells a short row never stored read as empty through Cell and
    // show blank.
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return detail::ToQt(Cell(index.row(), index.column()));
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= columnCount()) {
      return {};
    }
    return detail::ToQt(titles_[section]);
  }

  // Existing rows are not widened; their cell in the new column reads as empty.
  void AddColumn(const std::string& title) {
    beginInsertColumns({}, columnCount(), columnCount());
    titles_.push_back(title);
    endInsertColumns();
  }

  int AddRow(std::vector<std::string> cells = {}) {
    // Extra cells are dropped, but a shorter row is kept short. For example, 5 cells with 3
    // columns keeps the first 3.
    if (static_cast<int>(cells.size()) > columnCount()) cells.resize(columnCount());
    rows_.push_back(std::move(cells));
    // Starting only when idle keeps a steady stream of rows from postponing the batch forever.
    if (!announce_timer_.isActive()) announce_timer_.start();
    // The index counts stored rows, so it works with SetCell and CellText before the view shows
    // the row.
    return StoredRows() - 1;
  }

  bool SetCell(int row, int column, const std::string& text) {
    // A pending row may still be written; only out-of-range rows or columns return false.
    if (row < 0 || row >= StoredRows() || column < 0 || column >= columnCount()) return false;
    auto& cells = rows_[row];
    // A short row grows to column + 1 cells: a 1-cell row set at column 3 becomes 4 cells, and
    // cells 1 and 2 are empty.
    if (static_cast<int>(cells.size()) <= column) cells.resize(column + 1);
    cells[column] = text;
    // The view has no rows past announced_, so those get no repaint.
    if (row < announced_) ScheduleRepaint();
    return true;
  }

  std::string Cell(int row, int column) const {
    // Negative indices, and cells beyond what the row stores, read as empty.
    if (row < 0 || row >= StoredRows() || column < 0) return {};
    const auto& cells = rows_[row];
    return column < static_cast<int>(cells.size()) ? cells[column] : std::string();
  }

  void Clear() {
    // The reset tells the view there are zero rows, so no batch is owed.
    announce_timer_.stop();
    beginResetModel();
    rows_.clear();
    announced_ = 0;
    endResetModel();
  }

  void AnnouncePendingRows() {
    announce_timer_.stop();
    // With nothing pending, no empty insert is sent.
    if (announced_ == StoredRows()) return;
    // The pending rows are one contiguous range. With 100 announced and 250 stored, rows 100 to
    // 249 are inserted.
    beginInsertRows({}, announced_, StoredRows() - 1);
    announced_ = StoredRows();
    endInsertRows();
  }

 private:
  // Coalesces repaints. Any number of SetCell calls before events run queue one zero-delay
  // viewport update. The flag clears when it runs, so a later change schedules again.
  void ScheduleRepaint() {
    if (repaint_pending_) return;
    repaint_pending_ = true;
    QTimer::singleShot(0, viewport_, [this] {
      repaint_pending_ = false;
      viewport_->update();
    });
  }

  QWidget* viewport_;
  std::vector<std::string> titles_;
  // A row may hold fewer cells than there are columns.
  std::vector<std::vector<std::string>> rows_;
  // Rows the view has been told of, from 0 up to rows_.size(); the rows past it are pending.
  int announced_ = 0;
  QTimer announce_timer_;
  bool repaint_pending_ = false;
};

class ListWidget : public QTreeView {
 public:
  explicit ListWidget(QWidget* parent) : QTreeView(parent) {
    // No root decoration or expanding: every item is top-level.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Uniform heights let the view skip measuring each row, which matters for long lists.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Widths come from AddColumn; SetHeaderVisible turns stretching back on when the header is
    // hidden.
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
  }

  // The cell's text does not fit its column and is shown shortened.
  bool IsCut(const QModelIndex& index) const {
    const QString text = index.data().toString();
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // Room is the cell width less the focus-frame margin plus one pixel on each side. A 100 px
    // cell with a metric of 2 leaves 94 px.
    const int room = visualRect(index).width() - 2 * margin;
    return fontMetrics().horizontalAdvance(text) > room;
  }

  // Runs after each viewport paint; ListView uses it to report paints that show rows.
  std::function<void()> on_painted;

 protected:
  // A cut cell shows its whole text in a tool tip.
  bool viewportEvent(QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      // The base class paints first, so on_painted follows a finished paint.
      const bool handled = QTreeView::viewportEvent(event);
      if (on_painted) on_painted();
      return handled;
    }
    if (event->type() != QEvent::ToolTip) return QTreeView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (index.isValid() && IsCut(index))
      QToolTip::showText(help->globalPos(), index.data().toString(), viewport(), visualRect(index));
    else
      QToolTip::hideText();
    // The tool tip event counts as handled either way, so the base class shows no tip of its own.
    return true;
  }

  void mousePressEvent(QMouseEvent* event) override {
    // A press below the rows leaves nothing selected, as a report list does.
    if (!indexAt(event->position().toPoint()).isValid()) {
      clearSelection();
      // The current index is cleared too, not only the selected rows.
      selectionModel()->clearCurrentIndex();
    }
    QTreeView::mousePressEvent(event);
  }
};

// The widget is made first, so the private constructor can hand it and its viewport to Control.
ListView::ListView(QWidget* parent, std::string name)
    : ListView(new ListWidget(parent), std::move(name)) {}

ListView::ListView(ListWidget* view, std::string name)
    : Control(std::move(name), view, view->viewport()),
      view_(view),
      model_(std::make_unique<ListModel>(view->viewport())) {
  // The model is attached here; the selection model used below exists only once a model is set.
  view_->setModel(model_.get());
  view_->on_painted = [this] {
    // The view's rowCount counts announced rows, so paints of an empty-looking list are not
    // reported.
    if (on_rows_painted && model_->rowCount() > 0) on_rows_painted();
  };
  QObject::connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, [this] {
    if (on_selection_changed) on_selection_changed();
  });
}

// Detaches the model before model_ is destroyed, so the view stops referring to it.
ListView::~ListView() { view_->setModel(nullptr); }

void ListView::AddColumn(const std::string& title, int width) {
  model_->AddColumn(title);
  // The new column is the last section, hence the count minus one.
  view_->header()->resizeSection(model_->columnCount() - 1, width);
}

int ListView::ColumnCount() const { return model_->columnCount(); }

void ListView::SetHeaderVisible(bool visible) {
  view_->setHeaderHidden(!visible);
  // With no header, the last column stretches to fill the width, as a one-column list of names
  // needs.
  view_->header()->setStretchLastSection(!visible);
}

int ListView::AddRow() { return AddRow(std::vector<std::string>()); }

int ListView::AddRow(std::vector<std::string> cells) {
  // A list without columns gets one untitled column as wide as the control, so the row's cells are
  // kept.
  if (model_->columnCount() == 0) AddColumn("", Width());
  return model_->AddRow(std::move(cells));
}

void ListView::SetCell(int row, int column, const std::string& text) {
  model_->SetCell(row, column, text);
}

std::string ListView::CellText(int row, int column) const { return model_->Cell(row, column); }

// Counts stored rows, including ones not yet shown.
int ListView::RowCount() const { return model_->StoredRows(); }

void ListView::ShowPendingRows() { model_->AnnouncePendingRows(); }

void ListView::Clear() { model_->Clear(); }

int ListView::CurrentRow() const {
  // Takes the smallest top over all selection ranges; with nothing selected it stays -1. The
  // view's current index is not consulted.
  int lowest = -1;
  for (const QItemSelectionRange& range : view_->selectionModel()->selection()) {
    if (lowest < 0 || range.top() < lowest) lowest = range.top();
  }
  return lowest;
}

std::vector<int> ListView::SelectedRows() const {
  std::vector<int> rows;
  for (const QItemSelectionRange& range : view_->selectionModel()->selection()) {
    // Rows from every range are gathered, then sorted and deduplicated, so each appears once in
    // ascending order.
    for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

void ListView::SelectRow(int row) {
  // Checked against stored rows; pending rows are announced next, so the index exists in the view.
  if (row < 0 || row >= RowCount()) return;
  ShowPendingRows();
  view_->selectionModel()->select(model_->index(row, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void ListView::SelectAll() {
  if (RowCount() == 0 || ColumnCount() == 0) return;
  ShowPendingRows();
  // One range covering every announced cell, so no Rows flag is needed.
  const QItemSelection all(model_->index(0, 0), model_->index(RowCount() - 1, ColumnCount() - 1));
  view_->selectionModel()->select(all, QItemSelectionModel::Select);
}

void ListView::ClearSelection() { view_->selectionModel()->clearSelection(); }

}  // namespace vostrel::gui
