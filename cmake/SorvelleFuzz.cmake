# Every fuzz/<subsystem>/fuzz_<unit>.cpp is a libFuzzer target. In the normal build it is
# linked with a replay driver and run by CTest as "<subsystem>.fuzz_<unit>": its inputs in
# fuzz/<subsystem>/inputs/<unit>/ (seeds and the crashes found so far) are replayed, then a
# fixed set of made inputs. With SORVELLE_FUZZ (clang only) it is built for libFuzzer instead.
option(SORVELLE_FUZZ "Build the fuzz targets for libFuzzer (clang)" OFF)

function(sorvelle_add_fuzz_targets subsystem)
  file(GLOB targets CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/${subsystem}/fuzz_*.cpp)
  foreach(target_source ${targets})
    get_filename_component(unit ${target_source} NAME_WE)
    string(REGEX REPLACE "^fuzz_" "" unit ${unit})
    set(target ${subsystem}.fuzz_${unit})
    if(SORVELLE_FUZZ)
      add_executable(${target} ${target_source})
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
      target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    else()
      add_executable(${target} ${target_source} ${PROJECT_SOURCE_DIR}/fuzz/replaymain.cpp)
      set(inputs ${PROJECT_SOURCE_DIR}/fuzz/${subsystem}/inputs/${unit})
      add_test(NAME ${target} COMMAND ${target} ${inputs})
      set_tests_properties(${target} PROPERTIES
        LABELS ${subsystem}
        TIMEOUT 300
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    endif()
    target_link_libraries(${target} PRIVATE sorvelle_${subsystem})
  endforeach()
endfunction()
