/*
 * Builds the one-line text shown when a store fails to open or to write: a reason picked for each
 * error code, after the file's bare name and a full-width colon.
 */
#include "core/store_failure.h"

#include <filesystem>

namespace vostrel::core {
namespace {

// kNone and kUnreadable break out of the switch to the generic unreadable reason, as any unlisted
// value would.
const char* ReasonOf(store::OpenError error) {
  switch (error) {
    case store::OpenError::kMissing: return "文件不存在";
    case store::OpenError::kNotAStore: return "不是本程序的数据库文件或已损坏";
    case store::OpenError::kHeldElsewhere: return "正被另一个运行中的程序使用";
    case store::OpenError::kHeldHere: return "已经打开";
    case store::OpenError::kReadOnlyFile: return "文件只读，无法写入";
    case store::OpenError::kReadOnlyFolder: return "所在文件夹只读，无法写入";
    case store::OpenError::kNone:
    case store::OpenError::kUnreadable: break;
  }
  return "无法读取";
}

// kOther and any unlisted value get the generic write-failed reason.
const char* ReasonOf(store::WriteError error) {
  switch (error) {
    case store::WriteError::kDiskFull: return "磁盘空间不足";
    case store::WriteError::kReadOnly: return "文件只读，无法写入";
    case store::WriteError::kDamaged: return "文件已损坏";
    case store::WriteError::kBusy: return "正被另一个程序使用";
    case store::WriteError::kIo: return "读写文件出错";
    case store::WriteError::kOther: break;
  }
  return "写入失败";
}

std::string Named(const std::string& path, const char* reason) {
  // filename() drops the folders, so "/home/me/data.edb" gives "data.edb：" and then the reason.
  return std::filesystem::path(path).filename().string() + "：" + reason;
}

}  // namespace

std::string StoreFailureText(const std::string& path, store::OpenError error) { return Named(path, ReasonOf(error)); }

std::string StoreWriteFailureText(const std::string& path, store::WriteError error) {
  return Named(path, ReasonOf(error));
}

}  // namespace vostrel::core
