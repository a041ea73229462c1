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

# ostreline_automoc(TARGET)
# Runs moc over the target's files that declare meta-objects. With the compiler cache, moc runs through
# cmake/cached-moc, which keeps its output beside the compiler cache: a new build folder (a clone's, CI's) then
# takes moc's output, as it takes the compiles, instead of running moc again on every header.
if(CCACHE_PROGRAM AND TARGET Qt6::moc)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  # The interpreter itself, without the site packages: a launcher in front of it (pyenv's shim) or the packages'
  # start-up would take longer than a cache hit.
  execute_process(COMMAND ${Python3_EXECUTABLE} -c "import sys; print(sys.executable)" OUTPUT_VARIABLE python
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CCACHE_PROGRAM} --get-config cache_dir OUTPUT_VARIABLE ccache_dir
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(OSTRELINE_CACHED_MOC ${CMAKE_BINARY_DIR}/cached-moc)
  file(GENERATE OUTPUT ${OSTRELINE_CACHED_MOC}
       CONTENT "#!/bin/sh\nexec '${python}' -S '${PROJECT_SOURCE_DIR}/cmake/cached-moc' '$<TARGET_FILE:Qt6::moc>' \
'${PROJECT_SOURCE_DIR}' '${ccache_dir}' \"$@\"\n"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
function(ostreline_automoc target)
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  if(OSTRELINE_CACHED_MOC)
    set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${OSTRELINE_CACHED_MOC})
  endif()
endfunction()

# ostreline_unity_build(DIRECTORY)
# Compiles the C++ files of every static library and program defined in DIRECTORY and below it in units of a few
# files each: the standard library's and Qt's headers, most of each compile, are then parsed once per unit instead
# of once per file. Files are taken in path order, so that files of one folder, which include the same headers,
# meet. A file whose file-scope names (say a constant of its anonymous namespace) another file of the unit also
# defines goes to the next unit where none meets, so no file needs a name of its own for the units' sake; after
# such a name is added to a file, a new configure (cmake .) regroups the units. A unit includes its files by their
# path relative to the unit, so that it reads the same in every clone of the same layout and the compiler cache
# serves it to another clone. A file stays out of the units when it includes its own meta-object code or has the
# source property SKIP_UNITY_BUILD_INCLUSION. OSTRELINE_UNITY_BATCH is the most files in a unit.
set(OSTRELINE_UNITY_BATCH 8 CACHE STRING "Most source files compiled together in one unit (0 or 1: each file alone)")
function(ostreline_unity_build directory)
  if(OSTRELINE_UNITY_BATCH GREATER 1)
    _ostreline_each_compiled_target(${directory} _ostreline_unity_target)
  endif()
endfunction()

# Calls FUNCTION with each static library and program defined in DIRECTORY and below it.
function(_ostreline_each_compiled_target directory function)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    _ostreline_each_compiled_target(${subdirectory} ${function})
  endforeach()
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$")
      cmake_language(CALL ${function} ${target})
    endif()
  endforeach()
endfunction()

function(_ostreline_unity_target target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(members "")
  foreach(source IN LISTS sources)
    if(source MATCHES "\\$<" OR NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
    get_source_file_property(skip ${path} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(header_only ${path} TARGET_DIRECTORY ${target} HEADER_FILE_ONLY)
    # Files the build makes stay alone.
    string(FIND ${path} ${PROJECT_SOURCE_DIR}/ in_project)
    string(FIND ${path} ${CMAKE_BINARY_DIR}/ in_build)
    if(skip OR header_only OR NOT in_project EQUAL 0 OR in_build EQUAL 0 OR NOT EXISTS ${path})
      continue()
    endif()
    file(STRINGS ${path} includes_moc REGEX "^#include \"[^\"]*\\.moc\"")
    if(NOT includes_moc)
      list(APPEND members ${path})
    endif()
  endforeach()
  list(SORT members)
  # First fit: each file joins the first unit with room whose files define none of its names.
  set(units 0)
  foreach(path IN LISTS members)
    _ostreline_file_scope_names(names ${path})
    set(unit 1)
    while(unit LESS_EQUAL units)
      list(LENGTH unit_${unit}_files size)
      if(size LESS OSTRELINE_UNITY_BATCH)
        set(shared ${unit_${unit}_names})
        list(REMOVE_ITEM shared ${names})
        list(LENGTH shared left)
        list(LENGTH unit_${unit}_names before)
        if(left EQUAL before)
          break()
        endif()
      endif()
      math(EXPR unit "${unit} + 1")
    endwhile()
    if(unit GREATER units)
      set(units ${unit})
    endif()
    list(APPEND unit_${unit}_files ${path})
    list(APPEND unit_${unit}_names ${names})
  endforeach()
  set(unit_dir ${CMAKE_BINARY_DIR}/unity/${target})
  foreach(unit RANGE 1 ${units})
    list(LENGTH unit_${unit}_files size)
    if(size LESS 2)
      continue()
    endif()
    set(text "// Files of ${target} compiled as one unit.\n")
    foreach(path IN LISTS unit_${unit}_files)
      file(RELATIVE_PATH relative ${unit_dir} ${path})
      string(APPEND text "#include \"${relative}\"\n")
    endforeach()
    set(unit_source ${unit_dir}/${target}_${unit}.cpp)
    file(CONFIGURE OUTPUT ${unit_source} CONTENT "${text}")
    target_sources(${target} PRIVATE ${unit_source})
    set_source_files_properties(${unit_${unit}_files} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    # GCC takes the included files for headers and warns of every type of theirs that uses their anonymous
    # namespace: in the unit each is in fact a main file.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      set_source_files_properties(${unit_source} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS
                                  -Wno-subobject-linkage)
    endif()
  endforeach()
endfunction()

# The names a source file declares at file scope (at the start of a line, as the project's format puts them):
# types, aliases, variables and functions, but not members defined outside their class. It may name more than
# the compiler would, which only keeps two files apart.
function(_ostreline_file_scope_names out path)
  file(STRINGS ${path} lines REGEX "^[A-Za-z_]")
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^(namespace|template|extern|public|private|protected)[^A-Za-z_0-9]")
      continue()
    elseif(line MATCHES "^(struct|class|union|enum|enum class|enum struct|using) ([A-Za-z_][A-Za-z_0-9]*)")
      list(APPEND names ${CMAKE_MATCH_2})
    elseif(line MATCHES "^([^(={[]*[^A-Za-z_0-9:(={[])?([A-Za-z_][A-Za-z_0-9]*)[ \t]*([(={[]|$)")
      set(name ${CMAKE_MATCH_2})
      set(after "${CMAKE_MATCH_3}")
      # A macro's use (NAME(...)) declares nothing the format shows.
      if(NOT name MATCHES "^[A-Z_0-9]+$" OR NOT after STREQUAL "(")
        list(APPEND names ${name})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# ostreline_qt_precompiled_header(DIRECTORY...)
# Qt Widgets' headers are most of the compile of a window's file. They are parsed once, with the standard
# library's most used ones, into a precompiled header that every static library and program defined in the
# DIRECTORYs and below them that links Qt Widgets reuses. GCC only, as the tests' precompiled header
# (tests/CMakeLists.txt says why). GCC takes the header only in a compile with its optimisation and its
# position-independent code: those of the libraries and programs, which it is built with; the tests, built at
# -O0, have their own. -Winvalid-pch, which CMake adds, warns of a compile that cannot take it.
function(ostreline_qt_precompiled_header)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  add_library(qt_precompiled STATIC ${PROJECT_SOURCE_DIR}/cmake/QtPrecompiled.cpp)
  target_link_libraries(qt_precompiled PRIVATE Qt6::Widgets)
  target_precompile_headers(qt_precompiled PRIVATE
    <QAction> <QApplication> <QButtonGroup> <QCheckBox> <QComboBox> <QDialog> <QGridLayout> <QGroupBox>
    <QHBoxLayout> <QHeaderView> <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QLocale> <QMenu> <QMouseEvent>
    <QPainter> <QPushButton> <QRadioButton> <QScrollBar> <QString> <QTabWidget> <QTimer> <QToolBar>
    <QToolButton> <QTreeWidget> <QVBoxLayout> <QWidget>
    <algorithm> <cmath> <functional> <memory> <optional> <string> <vector>)
  foreach(directory IN LISTS ARGN)
    _ostreline_each_compiled_target(${directory} _ostreline_reuse_qt_precompiled_header)
  endforeach()
endfunction()

function(_ostreline_reuse_qt_precompiled_header target)
  _ostreline_links(links_widgets ${target} Qt6::Widgets)
  if(links_widgets)
    target_precompile_headers(${target} REUSE_FROM qt_precompiled)
  endif()
endfunction()

# Whether TARGET links LIBRARY, itself or through the libraries it links.
function(_ostreline_links out target library)
  get_property(known GLOBAL PROPERTY ostreline_links_${library}_${target} SET)
  if(known)
    get_property(links GLOBAL PROPERTY ostreline_links_${library}_${target})
  else()
    set(links FALSE)
    get_target_property(direct ${target} LINK_LIBRARIES)
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    foreach(linked IN LISTS direct interface)
      # A static library's private libraries are in its interface as $<LINK_ONLY:...>.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" linked "${linked}")
      if(linked STREQUAL library)
        set(links TRUE)
      elseif(TARGET "${linked}")
        _ostreline_links(links ${linked} ${library})
      endif()
      if(links)
        break()
      endif()
    endforeach()
    set_property(GLOBAL PROPERTY ostreline_links_${library}_${target} ${links})
  endif()
  set(${out} ${links} PARENT_SCOPE)
endfunction()

# How a test's own code is compiled, and its precompiled header with it. The code under test keeps the tree's
# optimisation; the tests' own code is mostly GoogleTest's templates, whose optimisation and full debug
# information cost most of the build and win little: line tables are enough for a failure's backtrace.
function(ostreline_test_code_options target)
  target_compile_options(${target} PRIVATE -O0 -g1)
endfunction()

# ostreline_test(NAME SOURCE [LIBS targets...] [GUI])
# One executable for one test file, for a file with a main of its own.
function(ostreline_test name source)
  _ostreline_test_executable(${name} ${source} ${ARGN})
  _ostreline_file_test(${name} ${name} ${source} "" ${ARGN})
endfunction()

# ostreline_test_unit(NAME SOURCES... [LIBS targets...] [GUI])
# The test files of a folder compiled as one unit into one executable NAME: the precompiled header and
# GoogleTest's own templates are then compiled once for the folder instead of once per file, and the folder is
# linked once. Each file is still a test of its own, named after the folder and the file, that runs the file's
# suites only. Each file's body is in a namespace of its own (scripts/wrap-test-namespaces), so that the files'
# file-scope names do not meet, and a suite belongs to one file only.
function(ostreline_test_unit name prefix)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
  set(gui "")
  if(ARG_GUI)
    set(gui GUI)
  endif()
  # The unit includes the files by their path below tests/, so that it reads the same in every clone and the
  # compiler cache serves it to another clone. A file that includes its own meta-object code is compiled alone.
  set(unit_source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  set(unit "// The test files of one folder, compiled as one unit.\n")
  foreach(source IN LISTS ARG_SOURCES)
    _ostreline_check_wrapped(${source})
    file(STRINGS ${source} includes_moc REGEX "^#include \"[^\"]*\\.moc\"")
    if(NOT includes_moc)
      file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR}/tests ${source})
      string(APPEND unit "#include \"${path}\"\n")
      set_source_files_properties(${source} PROPERTIES HEADER_FILE_ONLY ON)
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${unit_source} CONTENT "${unit}")
  _ostreline_test_executable(${name} "${unit_source};${ARG_SOURCES}" LIBS ${ARG_LIBS} ${gui})
  # Included files count as headers to GCC, which then warns of every test class whose fixture sits in the file's
  # anonymous namespace: in a unit of its own the file is in fact the main file.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  set(all_suites "")
  foreach(source IN LISTS ARG_SOURCES)
    _ostreline_test_suites(suites ${source})
    foreach(suite IN LISTS suites)
      if(DEFINED suite_file_${suite})
        message(FATAL_ERROR "Test suite ${suite} is defined in both ${suite_file_${suite}} and ${source}, which are "
                            "compiled into one executable: give one of them another name.")
      endif()
      set(suite_file_${suite} ${source})
    endforeach()
    list(APPEND all_suites ${suites})
    get_filename_component(stem ${source} NAME_WE)
    set(suites_of_${stem} ${suites})
  endforeach()
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(stem ${source} NAME_WE)
    # The file's tests are the executable's tests less the other files' suites: a suite the parse misses runs
    # twice rather than never.
    set(others ${all_suites})
    if(suites_of_${stem})
      list(REMOVE_ITEM others ${suites_of_${stem}})
    endif()
    set(excluded "")
    foreach(suite IN LISTS others)
      # Plain, parameterized (Prefix/Suite) and typed (Suite/N) suites.
      list(APPEND excluded "${suite}.*" "*/${suite}.*" "${suite}/*")
    endforeach()
    _ostreline_file_test(${prefix}_${stem} ${name} ${source} "${excluded}" ${gui})
  endforeach()
endfunction()

# The executable of test files, with the tests' libraries, compile options and precompiled header.
function(_ostreline_test_executable name sources)
  cmake_parse_arguments(ARG "GUI" "" "LIBS" ${ARGN})
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} process_state GTest::gmock GTest::gtest_main)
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
endfunction()

# A test file's test: GUI tests run on Qt's offscreen platform. A test whose source starts threads itself (it
# includes <thread> or <future>) is labelled "threads": CI runs that label under ThreadSanitizer. A test that skips
# (GTEST_SKIP) shows as skipped, not passed. EXCLUDED are the gtest patterns of the other files' tests in the
# same executable.
function(_ostreline_file_test name executable source excluded)
  cmake_parse_arguments(ARG "GUI" "" "" ${ARGN})
  add_test(NAME ${name} COMMAND ${executable})
  # A test is built by its name, as when each file was an executable of its own (CI builds the thread tests so).
  if(NOT name STREQUAL executable)
    add_custom_target(${name})
    add_dependencies(${name} ${executable})
  endif()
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
  set_property(GLOBAL PROPERTY ostreline_test_executable_${name} ${executable})
  set_property(GLOBAL PROPERTY ostreline_test_excluded_${name} "${excluded}")
  set_property(GLOBAL PROPERTY ostreline_test_environment_${name} "${env}")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${OSTRELINE_TEST_TIMEOUT} LABELS "${labels}" SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  ostreline_test_filter(${name} "")
endfunction()

# ostreline_test_filter(TEST FILTER)
# Runs only those tests of a file's test that match FILTER (GoogleTest's syntax: positive patterns, then
# optionally '-' and negative ones).
function(ostreline_test_filter test filter)
  _ostreline_test_environment(env ${test} "${filter}")
  set_tests_properties(${test} PROPERTIES ENVIRONMENT "${env}")
endfunction()

# ostreline_test_variant(TEST NAME FILTER)
# A second test NAME of a file's test, running those of its tests that match FILTER.
function(ostreline_test_variant test name filter)
  get_property(executable GLOBAL PROPERTY ostreline_test_executable_${test})
  add_test(NAME ${name} COMMAND ${executable})
  _ostreline_test_environment(env ${test} "${filter}")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
endfunction()

# The environment of a file's test whose GoogleTest filter runs the file's tests that match FILTER.
function(_ostreline_test_environment out test filter)
  get_property(env GLOBAL PROPERTY ostreline_test_environment_${test})
  get_property(excluded GLOBAL PROPERTY ostreline_test_excluded_${test})
  set(positive "*")
  set(negative "")
  if(filter MATCHES "^([^-]*)-(.*)$")
    set(positive "${CMAKE_MATCH_1}")
    set(negative "${CMAKE_MATCH_2}")
  elseif(NOT filter STREQUAL "")
    set(positive "${filter}")
  endif()
  if(positive STREQUAL "")
    set(positive "*")
  endif()
  list(APPEND negative ${excluded})
  list(JOIN negative ":" negative)
  if(NOT negative STREQUAL "")
    list(APPEND env "GTEST_FILTER=${positive}-${negative}")
  elseif(NOT positive STREQUAL "*")
    list(APPEND env "GTEST_FILTER=${positive}")
  endif()
  set(${out} "${env}" PARENT_SCOPE)
endfunction()

# The GoogleTest suites a test file defines: the first argument of its TEST-like macros.
function(_ostreline_test_suites out source)
  file(STRINGS ${source} lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\([ \t]*[A-Za-z_0-9]+")
  set(suites "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*[A-Z_]+\\([ \t]*([A-Za-z_0-9]+)")
      list(APPEND suites ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  set(${out} "${suites}" PARENT_SCOPE)
endfunction()

# Fails the configure when a test file compiled with others is not wrapped in its own namespace.
function(_ostreline_check_wrapped source)
  get_filename_component(stem ${source} NAME_WE)
  string(REGEX REPLACE "([a-z0-9])([A-Z])" "\\1_\\2" namespace ${stem})
  string(REGEX REPLACE "([A-Z])([A-Z][a-z])" "\\1_\\2" namespace ${namespace})
  string(TOLOWER ${namespace} namespace)
  file(STRINGS ${source} wrapper REGEX "^(namespace ${namespace} {|}  // namespace ${namespace})$")
  list(LENGTH wrapper wrapper_lines)
  if(NOT wrapper_lines EQUAL 2)
    message(FATAL_ERROR "${source} is compiled with the other tests of its folder, so its body must be in a "
                        "namespace of its own (namespace ${namespace}): run scripts/wrap-test-namespaces")
  endif()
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
