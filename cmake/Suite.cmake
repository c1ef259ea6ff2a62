# Build rules shared by every component of the suite.

# Warnings for our own code: every target of the suite links this.
add_library(suite_warnings INTERFACE)
target_compile_options(suite_warnings INTERFACE -Wall -Wextra -Wpedantic)

if(SUITE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(SUITE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "SUITE_FUZZ needs clang (configure with CXX=clang++)")
  endif()
  # Coverage feedback for libFuzzer in every library a fuzz target links.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# suite_add_program(NAME name SOURCES files... [LIBS targets...])
# One of the suite's programs; every program lands in <build>/bin.
function(suite_add_program)
  cmake_parse_arguments(P "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${P_NAME} ${P_SOURCES})
  target_link_libraries(${P_NAME} PRIVATE ${P_LIBS} suite_warnings)
  set_target_properties(${P_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endfunction()

# suite_add_test(NAME name SOURCES files... [LIBS targets...] [ENV VAR=value...])
# One GoogleTest executable; each of its tests becomes a ctest test.
function(suite_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT SUITE_TESTS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock suite_warnings)
  # The environment goes through `cmake -E env` as the test's launcher, so
  # that it holds for test discovery too and a list of several settings
  # stays whole (test properties would split it).
  if(T_ENV)
    set_property(TARGET ${T_NAME} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${T_ENV})
  endif()
  gtest_discover_tests(${T_NAME}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60)
endfunction()

# suite_add_fuzzer(NAME name SOURCES files... [LIBS targets...] [CORPUS dir] [SECONDS n])
# A libFuzzer target, built only with SUITE_FUZZ; ctest runs it briefly on its corpus.
function(suite_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;CORPUS;SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT SUITE_FUZZ)
    return()
  endif()
  if(NOT F_SECONDS)
    set(F_SECONDS 20)
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS} suite_warnings)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}.corpus)
  set(seeds "")
  if(F_CORPUS)
    set(seeds ${F_CORPUS})
  endif()
  add_test(NAME ${F_NAME}
    COMMAND ${CMAKE_COMMAND} -E env
      sh -c "mkdir -p '${work}' && exec '$<TARGET_FILE:${F_NAME}>' -max_total_time=${F_SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 '${work}' ${seeds}")
endfunction()

# suite_add_benchmark(NAME name SOURCES files... [LIBS targets...])
function(suite_add_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main suite_warnings)
endfunction()

if(SUITE_TESTS)
  include(GoogleTest)
endif()
