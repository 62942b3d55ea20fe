// The process's address space held to what it maps now and a little more, for
// as long as the object lives or until lift(): the next large allocation
// fails as it would on a machine out of memory.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

namespace velmora::test {

class AddressSpaceLimit {
 public:
  explicit AddressSpaceLimit(unsigned long headroomBytes) {
    if (getrlimit(RLIMIT_AS, &saved_) != 0) return;
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    if (pages == 0) return;
    rlimit limit = saved_;
    limit.rlim_cur = pages * static_cast<unsigned long>(sysconf(_SC_PAGESIZE)) + headroomBytes;
    set_ = setrlimit(RLIMIT_AS, &limit) == 0;
  }
  ~AddressSpaceLimit() { lift(); }
  AddressSpaceLimit(const AddressSpaceLimit&) = delete;
  AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

  bool set() const { return set_; }
  void lift() {
    if (set_) setrlimit(RLIMIT_AS, &saved_);
    set_ = false;
  }

 private:
  rlimit saved_{};
  bool set_ = false;
};

}  // namespace velmora::test
