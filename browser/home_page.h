#pragma once

#include <string>

namespace vostrel::core {
class Program;
}

namespace vostrel::browser {

inline constexpr const char* kHomePageAddress = "https://vostrel.example.org/";
inline constexpr const char* kNoBrowserMessage = "无法打开网页浏览器，请手动访问：";

// Opens the maker's home page in the default web browser, without waiting;
// says so, with the address, when there is no browser to open it.
void OpenHomePage(core::Program& program);
// Opens an address (a link clicked in a mail) the same way.
void OpenInWebBrowser(core::Program& program, const std::string& address);

}  // namespace vostrel::browser
