# What keeps a cold build short on a small machine. Nearly all of the sanitizer build's time
# is the compiler reading Qt's headers again for every file and the linker copying debug
# information into every test program, so:
#  - the libraries compile as unity batches: one compiler run reads the headers, and
#    generates the inline and template code they share, once for several files. Sixteen
#    files a batch cost three quarters of the compiler time of eight (an edit then costs its
#    batch 10-20 s of compiler time); SORVELLE_UNITY_BATCH_SIZE sets how many,
#    0 turns unity builds off. Files of one batch share one translation unit, so their
#    file-local names must differ;
#  - every test folder shares one precompiled header of Qt, built once;
#  - the sanitizer and fuzz builds keep line tables only (-g1): enough for file and line in
#    every sanitizer report and backtrace, a fraction of the bytes to write and link;
#  - mold (else lld) links, where installed: a quarter of the linker time of lld here;
#  - the test build may make the subsystem libraries shared: each test program then links
#    only its own objects, and a change to one library's source relinks that library alone,
#    not the hundred programs that use it.
set(SORVELLE_UNITY_BATCH_SIZE 16 CACHE STRING "Source files per unity batch of a subsystem library (0: no unity build)")
# A test that runs past this has hung: the slowest take well under a minute on two cores
# with sanitizers. A unit with longer real work raises its own after sorvelle_add_tests.
set(SORVELLE_TEST_TIMEOUT 120 CACHE STRING "Seconds before a test counts as hung")
option(SORVELLE_TEST_PCH "Precompile Qt's headers once per test folder" ON)
option(SORVELLE_SHARED_SUBSYSTEMS "Build the subsystem libraries as shared libraries (test build)" OFF)
if(SORVELLE_SHARED_SUBSYSTEMS)
  # A program links a shared library by name: a rebuilt library needs no relink of it.
  set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
endif()

if(SORVELLE_SANITIZE OR SORVELLE_FUZZ)
  set(CMAKE_CXX_FLAGS_DEBUG "-g1")
endif()

find_program(SORVELLE_MOLD ld.mold)
find_program(SORVELLE_LLD ld.lld)
if(SORVELLE_MOLD)
  add_link_options(-fuse-ld=mold)
elseif(SORVELLE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# The compiler cache can serve files that use a precompiled header only when the header
# carries no time stamp of its own.
if(CMAKE_CXX_COMPILER_LAUNCHER AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()

function(sorvelle_unity_library target)
  if(SORVELLE_UNITY_BATCH_SIZE GREATER 0)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON
      UNITY_BUILD_MODE BATCH
      UNITY_BUILD_BATCH_SIZE ${SORVELLE_UNITY_BATCH_SIZE})
  endif()
endfunction()

# The headers nearly every test reads. Built once per test folder in a target of its own
# (the folder's test programs share its compile definitions), then reused by each test.
set(SORVELLE_TEST_PCH_HEADERS <QtTest> <QtWidgets> <QtNetwork>)

function(sorvelle_test_pch_target subsystem out_target)
  set(pch_target sorvelle_testpch_${subsystem})
  if(NOT SORVELLE_TEST_PCH)
    set(${out_target} "" PARENT_SCOPE)
    return()
  endif()
  if(NOT TARGET ${pch_target})
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${pch_target}.cpp)
    file(CONFIGURE OUTPUT ${stub} CONTENT "// Only here to carry the precompiled header.\n")
    add_library(${pch_target} OBJECT ${stub})
    set_target_properties(${pch_target} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
    target_link_libraries(${pch_target} PRIVATE sorvelle_${subsystem} sorvelle_testsupport Qt6::Test)
    sorvelle_test_definitions(${pch_target})
    target_precompile_headers(${pch_target} PRIVATE ${SORVELLE_TEST_PCH_HEADERS})
  endif()
  set(${out_target} ${pch_target} PARENT_SCOPE)
endfunction()

function(sorvelle_test_definitions target)
  target_compile_definitions(${target} PRIVATE
    SORVELLE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    SORVELLE_BINARY_DIR="${PROJECT_BINARY_DIR}")
endfunction()
