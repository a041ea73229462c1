/*
 * Gives the process one scratch folder, built on the first call of emptyScratchFolder together
 * with the environment and trace settings that point into it. Since writeScratchFile empties the
 * folder first, an input needing several files calls emptyScratchFolder once and then writeBytes
 * for each.
 */
#include "FuzzSupport.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "trace/Traza.h"

namespace fuzz {

namespace {

std::string makeScratchRoot()
{
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    // mkdtemp overwrites the six X characters in place, so the string afterwards holds the real
    // folder name.
    std::string pattern = (base / "ostreline-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

struct Scratch {
    Scratch() : root(makeScratchRoot()), data(root + "/data")
    {
        // Whatever a reader looks up besides its file stays in the scratch folder.
        ::setenv("OSTRELINE_COMMON_APPDATA", root.c_str(), 1);
        ::setenv("OSTRELINE_REGISTRY", (root + "/registry.ini").c_str(), 1);
        // A folder below a device can never be made: every trace line is formatted, none written.
        Traza::instancia()->setPathArchivo("/dev/null/trace/");
        std::filesystem::create_directory(data);
    }
    ~Scratch()
    {
        // With an error code remove_all reports failure without a filesystem exception, which
        // would end the process if it left a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // Must stay declared before data, whose initializer reads it.
    std::string root;
    std::string data;
};

}  // namespace

const std::string& emptyScratchFolder()
{
    // Destroyed at normal exit only; an abort leaves the folder behind.
    static Scratch scratch;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.data))
        std::filesystem::remove_all(entry.path());
    return scratch.data;
}

void writeBytes(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    // The temporary stream closes as this statement ends, so a reader can open the file right
    // after.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string writeScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    const std::string path = emptyScratchFolder() + "/" + name;
    writeBytes(path, data, size);
    return path;
}

}  // namespace fuzz
