# Fails when a source or header of one of DIRS ("|"-separated) includes a Qt header. Each folder is
# read with all its sub-folders, except a sub-folder with a CMakeLists.txt of its own: that is another
# target (platform/qt). Run with cmake -P.
string(REPLACE "|" ";" dirs "${DIRS}")
foreach(dir IN LISTS dirs)
  file(GLOB_RECURSE files "${dir}/*.h" "${dir}/*.cpp")
  file(GLOB_RECURSE nested_lists "${dir}/*/CMakeLists.txt")
  foreach(list IN LISTS nested_lists)
    get_filename_component(nested "${list}" DIRECTORY)
    list(FILTER files EXCLUDE REGEX "^${nested}/")
  endforeach()
  foreach(f IN LISTS files)
    file(STRINGS "${f}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q[A-Za-z]+|Qt[A-Za-z]+/)")
    if(hits)
      message(FATAL_ERROR "${f} is part of the windowless core and must not include Qt: ${hits}")
    endif()
  endforeach()
endforeach()
