// Runs the fake upload services on 127.0.0.1 until stdin closes, printing the base address.
#include <cstdio>
#include <iostream>
#include <string>

#include "snsfake/SNSFake.h"

int main() {
    SNSFake fake;
    if (!fake.running()) {
        std::fprintf(stderr, "snsfake: could not listen on 127.0.0.1\n");
        return 1;
    }
    std::printf("%s\n", fake.baseURL().c_str());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
