#pragma once

namespace vostrel::core {
class Program;
}
namespace vostrel::gui {
class ListView;
}

namespace vostrel::browser {

// Lists the mails of the folder selected in the tree, in store order. While
// it lists, window events run every few milliseconds (and once the first
// rows are in, so they show at once); a listing begun meanwhile ends this one.
void ListFolderMails(core::Program& program);

// Appends the row of the mail store's current record to the mail list.
void AppendMailRow(core::Program& program);
// The same row, made from the current record of the current store, appended
// to another list of the same six columns.
void AppendMailRow(core::Program& program, gui::ListView& list);

// Makes the record of the list's current row current in the mail store,
// searching from the first record (a keyboard move may have put the row
// before the record a click left current). False without a row or record.
bool FindSelectedMail(core::Program& program);

// Puts the six columns into the mail list.
void AddMailListColumns(core::Program& program);

}  // namespace vostrel::browser
