// Program entry. Until the client opens windows it prints its build text and exits.
#include <cstdio>

int main() {
    std::printf("7.00.131227A\nRevision: 13348\n");
    return 0;
}
