# Helpers shared by every folder of the project.

# The libraries that must run without windows: a whole exercise test runs on them alone.
set(OSTRELINE_CORE_TARGETS "" CACHE INTERNAL "")

# ostreline_core_library(NAME SOURCES... [DEPENDS targets...])
# A library of the windowless core; it may never link or include Qt.
function(ostreline_core_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  set(OSTRELINE_CORE_TARGETS ${OSTRELINE_CORE_TARGETS} ${name} CACHE INTERNAL "")
endfunction()

# How a test's own code is compiled, and its precompiled header with it. The code under test keeps the tree's
# optimisation; the tests' own code is mostly GoogleTest's templates, whose optimisation and full debug
# information cost most of the build and win little: line tables are enough for a failure's backtrace.
function(ostreline_test_code_options target)
  target_compile_options(${target} PRIVATE -O0 -g1)
endfunction()

# ostreline_test(NAME SOURCE [LIBS targets...] [GUI])
# One executable per test file; GUI tests run on Qt's offscreen platform. A test whose source starts threads
# itself (it includes <thread> or <future>) is labelled "threads": CI runs that label under ThreadSanitizer.
# A test that skips (GTEST_SKIP) shows as skipped, not passed.
function(ostreline_test name source)
  cmake_parse_arguments(ARG "GUI" "" "LIBS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  ostreline_test_code_options(${name})
  # A header the test cannot reuse is a warning: the build still works, only slower.
  target_compile_options(${name} PRIVATE -Winvalid-pch)
  set(precompiled test_precompiled)
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE qt_test)
    set(precompiled test_precompiled_qt)
  endif()
  # Only some compilers get the tests' precompiled header (tests/CMakeLists.txt says why).
  if(TARGET ${precompiled})
    target_precompile_headers(${name} REUSE_FROM ${precompiled})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  # The real-data tests read OSTRELINE_TEST_DATA when the caller sets it, else the shared folder beside the project.
  set(env "OSTRELINE_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
          "OSTRELINE_BINARY_DIR=${CMAKE_BINARY_DIR}")
  if(ARG_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  file(STRINGS ${source} starts_threads REGEX "^[ \t]*#[ \t]*include[ \t]*<(thread|future)>")
  set(labels "")
  if(starts_threads)
    set(labels threads)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300 LABELS "${labels}"
                                          SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endfunction()

# Walks the link closure of a target and fails the configure when Qt is in it.
function(_ostreline_assert_no_qt target origin)
  get_target_property(libs ${target} LINK_LIBRARIES)
  get_target_property(ilibs ${target} INTERFACE_LINK_LIBRARIES)
  foreach(lib IN LISTS libs ilibs)
    if(lib MATCHES "^Qt[0-9]*::" OR lib MATCHES "Qt[0-9]+(Core|Gui|Widgets)")
      message(FATAL_ERROR "Core target ${origin} links Qt through ${target}: ${lib}")
    endif()
    if(TARGET ${lib})
      _ostreline_assert_no_qt(${lib} ${origin})
    endif()
  endforeach()
endfunction()

function(ostreline_check_core_targets_have_no_qt)
  set(dirs "")
  foreach(t IN LISTS OSTRELINE_CORE_TARGETS)
    _ostreline_assert_no_qt(${t} ${t})
    get_target_property(dir ${t} SOURCE_DIR)
    list(APPEND dirs ${dir})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  list(JOIN dirs "|" dirs_arg)
  # Checked on every build, so a Qt include added to a core file fails the build at once.
  add_custom_target(check_core_has_no_qt ALL
    COMMAND ${CMAKE_COMMAND} "-DDIRS=${dirs_arg}" -P ${PROJECT_SOURCE_DIR}/cmake/CheckNoQtIncludes.cmake
    COMMENT "Checking that the core libraries include no Qt header"
    VERBATIM)
endfunction()
