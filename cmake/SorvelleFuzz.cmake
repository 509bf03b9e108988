# Every fuzz/<subsystem>/fuzz_<unit>.cpp is a libFuzzer target. In the normal build it is
# linked with a replay driver and run by CTest as "<subsystem>.fuzz_<unit>": its inputs in
# fuzz/<subsystem>/inputs/<unit>/ (seeds) and tests/fuzz/regressions/<subsystem>/<unit>/
# (the crashes found so far) are replayed, then a fixed set of made inputs. With
# SORVELLE_FUZZ (clang only, in a build directory of its own) it is built for libFuzzer.
#
# Included before the subsystems, so that in a fuzz build their libraries carry the
# coverage hooks libFuzzer steers by.
option(SORVELLE_FUZZ "Build the fuzz targets for libFuzzer (clang)" OFF)

if(SORVELLE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "SORVELLE_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# In a fuzz build, "sorvelle_fuzz_all" builds every target, so a target that no longer
# links fails the run even where only some of them are fuzzed.
if(SORVELLE_FUZZ AND NOT TARGET sorvelle_fuzz_all)
  add_custom_target(sorvelle_fuzz_all)
endif()

function(sorvelle_add_fuzz_targets subsystem)
  file(GLOB targets CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/${subsystem}/fuzz_*.cpp)
  foreach(target_source ${targets})
    get_filename_component(unit ${target_source} NAME_WE)
    string(REGEX REPLACE "^fuzz_" "" unit ${unit})
    set(target ${subsystem}.fuzz_${unit})
    if(SORVELLE_FUZZ)
      add_executable(${target} ${target_source})
      # Optimised like the libraries it spends its inputs in: the linker keeps the first
      # copy of each of Qt's inline functions it meets, and that is the target's own, so an
      # unoptimised target would have the optimised libraries call its slow copies.
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer -O2)
      target_link_options(${target} PRIVATE -fsanitize=fuzzer)
      add_dependencies(sorvelle_fuzz_all ${target})
    else()
      add_executable(${target} ${target_source} ${PROJECT_SOURCE_DIR}/fuzz/replaymain.cpp)
      set(inputs ${PROJECT_SOURCE_DIR}/fuzz/${subsystem}/inputs/${unit})
      set(regressions ${PROJECT_SOURCE_DIR}/tests/fuzz/regressions/${subsystem}/${unit})
      add_test(NAME ${target} COMMAND ${target} ${inputs} ${regressions})
      set_tests_properties(${target} PROPERTIES
        LABELS ${subsystem}
        TIMEOUT ${SORVELLE_TEST_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    endif()
    # A fuzz build links the slim copy of the library where there is one (fuzz/CMakeLists.txt).
    if(SORVELLE_FUZZ AND TARGET sorvelle_fuzz_${subsystem})
      target_link_libraries(${target} PRIVATE sorvelle_fuzz_${subsystem})
    else()
      target_link_libraries(${target} PRIVATE sorvelle_${subsystem})
    endif()
  endforeach()
endfunction()
