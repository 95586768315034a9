// Reads a password from stdin and prints its Argon2id hash (used by the
// set-up scripts to seed accounts).
#include <iostream>
#include <iterator>
#include <string>

#include "platform/Password.h"

int main() {
    std::string pw((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    if (!pw.empty() && pw.back() == '\n') pw.pop_back();
    if (!pw.empty() && pw.back() == '\r') pw.pop_back();
    if (pw.empty()) {
        std::cerr << "solvane-hashpw: empty password on stdin\n";
        return 2;
    }
    try {
        std::cout << platform::HashPassword(pw) << '\n';
    } catch (const std::exception& e) {
        std::cerr << "solvane-hashpw: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
