#pragma once

#include <ostream>
#include <string>

namespace vostrel::tools {

// Prints the fields and every record of a store file: readable text, or one
// JSON object per record. In JSON a text that is valid UTF-8 is a string;
// bytes, and a text that is not valid UTF-8, are {"base64": "..."}, so the
// output is valid JSON and loses nothing. False when it is not a store.
bool DumpStore(const std::string& path, bool json, std::ostream& out);

}  // namespace vostrel::tools
