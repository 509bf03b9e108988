# Every tests/<subsystem>/tst_<unit>.cpp becomes the QtTest executable and CTest test
# "<subsystem>.<unit>", linked with its subsystem's library and the shared test support.
# A unit that needs more (extra sources, data, properties) may set them after the call
# on the target "<subsystem>.<unit>".
function(sorvelle_add_tests subsystem)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  if(tests)
    sorvelle_test_pch_target(${subsystem} pch_target)
  endif()
  foreach(test_source ${tests})
    get_filename_component(unit ${test_source} NAME_WE)
    string(REGEX REPLACE "^tst_" "" unit ${unit})
    set(target ${subsystem}.${unit})
    add_executable(${target} ${test_source})
    target_link_libraries(${target} PRIVATE sorvelle_${subsystem} sorvelle_testsupport Qt6::Test)
    # From the store up, a test starts with the store's ports answered as by a program with
    # nothing above the store (tests/store/storeportsabsent.cpp); the program's own tests
    # install the real answers and check that none is left empty.
    if(NOT subsystem MATCHES "^(toolkit|message|program)$")
      target_link_libraries(${target} PRIVATE sorvelle_test_storeabsent)
    endif()
    # Likewise the toolkit's ports, answered as with nothing above the toolkit
    # (tests/toolkit/toolkitportsabsent.cpp).
    if(NOT subsystem STREQUAL "program")
      target_link_libraries(${target} PRIVATE sorvelle_test_toolkitabsent)
    endif()
    sorvelle_test_definitions(${target})
    if(pch_target)
      target_precompile_headers(${target} REUSE_FROM ${pch_target})
    endif()
    # The usual test declares its classes in its source and includes their moc output.
    file(STRINGS ${test_source} includes_moc LIMIT_COUNT 1 REGEX "#include \"tst_${unit}\\.moc\"")
    if(includes_moc)
      sorvelle_moc_included(${target} ${test_source})
    endif()
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES
      LABELS ${subsystem}
      TIMEOUT ${SORVELLE_TEST_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endforeach()
endfunction()
