# One library per subsystem folder (static; shared in the test build, see
# SORVELLE_SHARED_SUBSYSTEMS). Sources are picked up from the folder and its
# sub-folders so that adding a file needs no edit here; the link line states the layering.
function(sorvelle_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  list(FILTER sources INCLUDE REGEX "\\.cpp$|\\.h$|\\.qrc$")
  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(compiled)
    if(SORVELLE_SHARED_SUBSYSTEMS)
      add_library(sorvelle_${name} SHARED ${sources})
    else()
      add_library(sorvelle_${name} STATIC ${sources})
    endif()
    target_include_directories(sorvelle_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(sorvelle_${name} PUBLIC ${ARG_LINKS})
    sorvelle_unity_library(sorvelle_${name})
    sorvelle_fuzz_coverage(sorvelle_${name})
  else()
    # A subsystem whose first file has not landed yet still takes part in the link graph.
    add_library(sorvelle_${name} INTERFACE)
    target_include_directories(sorvelle_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(sorvelle_${name} INTERFACE ${ARG_LINKS})
  endif()
endfunction()
