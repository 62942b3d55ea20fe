#include "memory/memory_budget.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "memory/platform.h"

namespace velmora::engine {
namespace {

// The first number in `text`; kNoLimit for "max", an unreadable or a missing text.
std::uint64_t firstNumber(std::string_view text) {
  const auto at = text.find_first_of("0123456789");
  if (at == std::string_view::npos) return kNoLimit;
  std::uint64_t value = kNoLimit;
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  return error == std::errc{} ? value : kNoLimit;
}

// The least of limit - usage over `folder` and the folders above it, up to
// and including `root`.
std::uint64_t roomOnPath(const std::string& root, std::string path, const char* limitFile,
                         const char* usageFile) {
  std::uint64_t room = kNoLimit;
  for (;;) {
    const std::string folder = root + path;
    const std::uint64_t limit = firstNumber(fileText(folder + "/" + limitFile));
    // v1 writes "no limit" as a huge number rounded to pages.
    if (limit != kNoLimit && limit < (std::uint64_t{1} << 62)) {
      const std::uint64_t usage = firstNumber(fileText(folder + "/" + usageFile));
      const std::uint64_t used = usage == kNoLimit ? 0 : usage;
      room = std::min(room, limit > used ? limit - used : 0);
    }
    if (path.empty() || path == "/") return room;
    path.erase(path.find_last_of('/'));
  }
}

// The group's own folder where the file system shows it, else the root.
std::string visiblePath(const std::string& root, const std::string& path) {
  std::ifstream probe(root + path + "/cgroup.procs");
  return probe ? path : std::string();
}

}  // namespace

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}


std::uint64_t cgroupRoom(std::string_view selfCgroup, const std::string& mount) {
  std::uint64_t room = kNoLimit;
  std::istringstream lines{std::string(selfCgroup)};
  std::string line;
  while (std::getline(lines, line)) {
    // hierarchy-id:controllers:path
    const auto first = line.find(':');
    const auto second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    std::string path = line.substr(second + 1);
    if (!path.empty() && path.back() == '/') path.pop_back();
    if (line.compare(0, first, "0") == 0 && controllers.empty()) {
      // v2, unified: mounted at the root, or beside v1 at unified/.
      for (const std::string& root : {mount, mount + "/unified"}) {
        std::ifstream controllersFile(root + "/cgroup.controllers");
        if (!controllersFile) continue;
        room = std::min(room, roomOnPath(root, visiblePath(root, path), "memory.max", "memory.current"));
        break;
      }
    } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
      const std::string root = mount + "/memory";
      room = std::min(room, roomOnPath(root, visiblePath(root, path), "memory.limit_in_bytes",
                                       "memory.usage_in_bytes"));
    }
  }
  return room;
}

std::string longText(std::size_t length) {
  std::string text = platform::textWithRoom(length);
  text.resize(length);
  return text;
}

bool memoryAvailable(std::uint64_t bytes) {
  const std::uint64_t room = platform::processRoom();
  return room == kNoLimit || bytes <= room;
}

}  // namespace velmora::engine
