// tolven-sample DIR: writes a sample BBS into DIR. Still being built.
#include <cstdio>

int main() {
  std::fputs("tolven-sample: not built yet.\n", stderr);
  return 1;
}
