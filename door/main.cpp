// The tolven door. The list program is still being built; until then the program says so.
#include <cstdio>

int main() {
  std::fputs("tolven: the last-callers list is not built yet.\n", stderr);
  return 1;
}
