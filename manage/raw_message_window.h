#pragma once

namespace vostrel::core {
class Program;
}

namespace vostrel::manage {

inline constexpr const char* kRawMessageTitle = "原始信息";
inline constexpr const char* kRawMessageLabelSuffix = "  的原始信息为：";
// A description with ASCII parentheses naming its own pattern.
inline constexpr const char* kRawMessageFilter = "文本文件(*.txt)";
inline constexpr const char* kRawSavedMessage = "保存原始信息成功！";
inline constexpr const char* kRawSaveFailedMessage = "保存原始信息失败！";

// Shows the program state's raw message subject and source in the modal
// window "原始信息" and returns when it is closed. Its save button writes the
// box's text to a file the person chooses and says whether that worked.
void ShowRawMessageWindow(core::Program& program);

}  // namespace vostrel::manage
