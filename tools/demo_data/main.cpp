// kx-demo-data DIR: writes a complete data set to play with into DIR.

#include <exception>
#include <iostream>

#include "demo_data/data_set.h"

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::cerr << "usage: kx-demo-data DIR\n";
        return 2;
    }
    try {
        kx::demo::WriteDemoData(argv[1]);
    } catch (const std::exception& e) {
        std::cerr << "kx-demo-data: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
