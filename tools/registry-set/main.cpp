// Sets a text value in a registry file, for the scripts that prepare a user's settings.
// Usage: registry-set [--if-missing] <file> <key path> <value name> <text>

#include <cstdio>
#include <cstring>

#include "platform/Exception.h"
#include "platform/RegistryFile.h"

int main(int argc, char** argv)
{
    int first = 1;
    const bool ifMissing = argc > 1 && std::strcmp(argv[1], "--if-missing") == 0;
    if (ifMissing) ++first;
    if (argc - first != 4) {
        std::fprintf(stderr, "usage: registry-set [--if-missing] <file> <key path> <value name> <text>\n");
        return 2;
    }
    RegistryFile registry(argv[first]);
    try {
        if (ifMissing && registry.readValue(argv[first + 1], argv[first + 2])) return 0;
        registry.writeString(argv[first + 1], argv[first + 2], argv[first + 3]);
    } catch (const Exception& error) {
        std::fprintf(stderr, "registry-set: %s\n", error.what());
        return 1;
    }
    return 0;
}
