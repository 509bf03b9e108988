# Every fuzz/<subsystem>/fuzz_<unit>.cpp is a libFuzzer target, compiled once. Linked with a
# replay driver it is run by CTest as "<subsystem>.fuzz_<unit>": its inputs in
# fuzz/<subsystem>/inputs/<unit>/ (seeds) and tests/fuzz/regressions/<subsystem>/<unit>/
# (the crashes found so far) are replayed, then a fixed set of made inputs.
#
# With SORVELLE_FUZZ (clang, on the sanitizer build) the same objects are linked once more
# with libFuzzer, into fuzz/libfuzzer/<subsystem>.fuzz_<unit>, as part of the whole build,
# so that a target that no longer links fails it. The subsystem libraries then carry the
# coverage hooks libFuzzer steers by; in the tests and the program, which link no libFuzzer,
# the hooks land in the sanitizer runtime's empty defaults.
#
# Included before the subsystems, so that their libraries get the hooks.
option(SORVELLE_FUZZ "Also link every fuzz target with libFuzzer (clang, with SORVELLE_SANITIZE)" OFF)

set(SORVELLE_FUZZ_COVERAGE "")
if(SORVELLE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "SORVELLE_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  if(NOT SORVELLE_SANITIZE)
    message(FATAL_ERROR "SORVELLE_FUZZ builds on the sanitizer build: add -DSORVELLE_SANITIZE=ON")
  endif()
  set(SORVELLE_FUZZ_COVERAGE -fsanitize=fuzzer-no-link)
endif()

# The code libFuzzer should see: the subsystem libraries and the fuzz targets themselves.
function(sorvelle_fuzz_coverage target)
  if(SORVELLE_FUZZ_COVERAGE)
    target_compile_options(${target} PRIVATE ${SORVELLE_FUZZ_COVERAGE})
  endif()
endfunction()

# "sorvelle_fuzz_all" builds every libFuzzer program; the default build does too.
if(SORVELLE_FUZZ AND NOT TARGET sorvelle_fuzz_all)
  add_custom_target(sorvelle_fuzz_all)
endif()

function(sorvelle_add_fuzz_targets subsystem)
  file(GLOB targets CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/${subsystem}/fuzz_*.cpp)
  foreach(target_source ${targets})
    get_filename_component(unit ${target_source} NAME_WE)
    string(REGEX REPLACE "^fuzz_" "" unit ${unit})
    set(target ${subsystem}.fuzz_${unit})

    add_library(${target}.objects OBJECT ${target_source})
    target_link_libraries(${target}.objects PRIVATE sorvelle_${subsystem})
    sorvelle_fuzz_coverage(${target}.objects)
    if(SORVELLE_FUZZ)
      # Optimised like the libraries it spends its inputs in (fuzz/CMakeLists.txt): the linker
      # keeps the first copy of each of Qt's inline functions it meets, and that is the
      # target's own, so an unoptimised target would have the optimised libraries call its
      # slow copies.
      target_compile_options(${target}.objects PRIVATE -O2)
    endif()

    add_executable(${target} $<TARGET_OBJECTS:${target}.objects>)
    target_link_libraries(${target} PRIVATE sorvelle_fuzz_replay sorvelle_${subsystem})
    # From the store up a target runs as a program with nothing above the store, as the
    # tests do (tests/store/storeportsabsent.cpp; the replay makes the application object).
    if(NOT subsystem MATCHES "^(toolkit|message)$")
      target_link_libraries(${target} PRIVATE sorvelle_test_storeabsent)
    endif()
    set(inputs ${PROJECT_SOURCE_DIR}/fuzz/${subsystem}/inputs/${unit})
    set(regressions ${PROJECT_SOURCE_DIR}/tests/fuzz/regressions/${subsystem}/${unit})
    add_test(NAME ${target} COMMAND ${target} ${inputs} ${regressions})
    set_tests_properties(${target} PROPERTIES
      LABELS ${subsystem}
      TIMEOUT ${SORVELLE_TEST_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

    if(SORVELLE_FUZZ)
      set(fuzzer libfuzzer.${target})
      add_executable(${fuzzer} $<TARGET_OBJECTS:${target}.objects>)
      target_link_libraries(${fuzzer} PRIVATE sorvelle_fuzz_quietprompts sorvelle_${subsystem})
      if(NOT subsystem MATCHES "^(toolkit|message)$")
        target_link_libraries(${fuzzer} PRIVATE sorvelle_fuzz_quietstoreports)
      endif()
      target_link_options(${fuzzer} PRIVATE -fsanitize=fuzzer)
      set_target_properties(${fuzzer} PROPERTIES
        OUTPUT_NAME ${target}
        RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz/libfuzzer)
      add_dependencies(sorvelle_fuzz_all ${fuzzer})
    endif()
  endforeach()
endfunction()
