#pragma once

#include <string>

namespace vostrel::core {
class Program;
}

namespace vostrel::manage {

inline constexpr const char* kNoMailToSaveText = "请选择要保存的邮件！";
// A description with full-width parentheses and no pattern of its own.
inline constexpr const char* kSaveTextFilter = "文本文件（*.txt）";

// The main window's save dialog for exports; it offers the file chosen last.
struct SaveTextDialog {
  std::string file_name;
};

// Writes the mail of the mail list's current row to a text file the person
// chooses: the header block, then the record's plain text, in GBK (GB18030
// where a character has no GBK form). Without a row or its record the status
// bar asks for a mail; a file that cannot be written is reported by name.
void ExportMailAsText(core::Program& program, SaveTextDialog& dialog);

}  // namespace vostrel::manage
