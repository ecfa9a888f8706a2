#include "core/store_failure.h"

#include <filesystem>

namespace vostrel::core {
namespace {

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

}  // namespace

std::string StoreFailureText(const std::string& path, store::OpenError error) {
  return std::filesystem::path(path).filename().string() + "：" + ReasonOf(error);
}

}  // namespace vostrel::core
