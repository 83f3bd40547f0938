// The tolven door: the last-callers list for a Remote Access BBS.
#include <string>
#include <vector>

#include "door/driver.h"
#include "platform/halt.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return tolven::platform::RunMain([&arguments] { tolven::door::RunListProgram(std::move(arguments)); });
}
