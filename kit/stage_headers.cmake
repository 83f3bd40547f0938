# Copies the public headers into the tree that is installed under include/tolven/, made
# afresh each time: each include of a project header becomes <tolven/...>, so a door needs
# only the one include directory. A public header that includes a header outside the public
# set, or that names the internals, stops the build: what a door sees never depends on
# private code.
#
#   cmake -DSOURCE_DIR=... -DOUTPUT_DIR=... -DHEADERS="a.h|b.h" -P stage_headers.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" headers "${HEADERS}")
# A header that left the public set leaves the staged tree too.
file(REMOVE_RECURSE "${OUTPUT_DIR}/tolven")
foreach(header IN LISTS headers)
  file(READ "${SOURCE_DIR}/${header}" text)
  string(REGEX MATCHALL "#include \"[^\"]+\"" includes "${text}")
  foreach(include IN LISTS includes)
    string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" included "${include}")
    if(NOT included IN_LIST headers)
      message(FATAL_ERROR "The public header ${header} includes ${included}, which is not public")
    endif()
  endforeach()
  if(text MATCHES "(namespace |::)internal[^a-zA-Z0-9_]|[^a-zA-Z0-9_:]internal::")
    message(FATAL_ERROR "The public header ${header} names the internals")
  endif()
  string(REGEX REPLACE "#include \"([^\"]+)\"" "#include <tolven/\\1>" text "${text}")
  file(WRITE "${OUTPUT_DIR}/tolven/${header}" "${text}")
endforeach()
