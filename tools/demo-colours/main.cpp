// demo-colours FOLDER: writes the colour dialog's demonstration recording into FOLDER (made when missing).

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "DemoColours.h"
#include "platform/Exception.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo-colours FOLDER\n");
        return 2;
    }
    try {
        std::error_code error;
        std::filesystem::create_directories(argv[1], error);
        democolours::write(argv[1]);
    } catch (const Exception& e) {
        std::fprintf(stderr, "demo-colours: %s\n", e.what());
        return 1;
    }
    return 0;
}
