// tolven-sample DIR: writes a complete sample Remote Access BBS into DIR, ready for the door.
#include <cstdio>
#include <exception>
#include <string_view>

#include "tools/lib/sample_bbs.h"

int main(int argc, char** argv) {
  // The argument is looked at only when there is exactly one. A leading "-" is refused so that
  // "--help" does not become a directory; "./-x" still works.
  if (argc != 2 || std::string_view(argv[1]).empty() || std::string_view(argv[1]).starts_with("-")) {
    std::fputs("usage: tolven-sample DIR\n"
               "Writes a sample BBS (configuration, drop files, call log, user file, language file and\n"
               "the door's TOLVEN.CTL) into DIR.\n",
               stderr);
    // Exit code 2 means wrong usage, 1 that writing failed.
    return 2;
  }
  try {
    tolven::tools::WriteSampleBbs(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tolven-sample: %s\n", e.what());
    return 1;
  }
  // A string_view need not end in a zero byte, so the length is passed as the precision, which
  // printf takes as an int.
  std::printf("Sample BBS \"%.*s\" written to %s:\n", static_cast<int>(tolven::tools::kSampleSystemName.size()),
              tolven::tools::kSampleSystemName.data(), argv[1]);
  for (std::string_view file : tolven::tools::kSampleFiles)
    std::printf("  %.*s\n", static_cast<int>(file.size()), file.data());
  return 0;
}
