# Copies the public headers into the tree that is installed under include/tolven/, made
# afresh each time: each include of a project header becomes <tolven/...>, so a door needs
# only the one include directory. The front door kit/door.h becomes <tolven/door.h>, the
# kit's other headers <tolven/door/...>. A public header that includes a header outside the public
# set, or that names the internals, stops the build: what a door sees never depends on
# private code.
#
#   cmake -DSOURCE_DIR=... -DOUTPUT_DIR=... -DHEADERS="a.h|b.h" -P stage_headers.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" headers "${HEADERS}")

# Where a header of the tree goes under tolven/.
function(staged_name header out)
  if(header STREQUAL "kit/door.h")
    set(${out} "door.h" PARENT_SCOPE)
  elseif(header MATCHES "^kit/(.*)$")
    set(${out} "door/${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "${header}" PARENT_SCOPE)
  endif()
endfunction()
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
  foreach(include IN LISTS includes)
    string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" included "${include}")
    staged_name("${included}" staged)
    string(REPLACE "${include}" "#include <tolven/${staged}>" text "${text}")
  endforeach()
  staged_name("${header}" staged)
  file(WRITE "${OUTPUT_DIR}/tolven/${staged}" "${text}")
endforeach()
