// The IBus address file on arbitrary bytes: the address read is the one of
// the first line that begins with the key, as a plain line split gives it.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "HUX_internal.h"
#include "core/linux/HUX_ime.h"
#include "fuzz_check.h"

namespace {

const std::string key = "IBUS_ADDRESS=";

// What the file holds: whether there is an address and which.
bool Expected(const std::string &text, std::string *address)
{
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.compare(0, key.size(), key) != 0) continue;
        if (line.size() > 1023) return false;
        line.resize(strnlen(line.c_str(), line.size()));
        if (line.back() == '\r') line.pop_back();
        *address = line.substr(key.size());
        return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const int fd = memfd_create("ibus-address", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    check(fd >= 0);
    check(ftruncate(fd, 0) == 0);
    check(pwrite(fd, data, size, 0) == (ssize_t)size);

    char *address = HUX_IBus_ReadAddressFile(path.c_str());
    std::string expected;
    if (Expected(std::string((const char *)data, size), &expected)) {
        check(address && expected == address);
    } else {
        check(!address);
    }
    HUX_free(address);
    return 0;
}
