// krr: the program entry.
#include <iostream>
#include <string>
#include <vector>

#include "tools/krr/krrCommands.h"

int main(int argc, char** argv) {
    // Drops the program name, since RunKrr takes only the words after it.
    const std::vector<std::string> Args(argv + 1, argv + argc);
    return RunKrr(Args, std::cout, std::cerr);
}
