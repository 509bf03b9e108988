# What keeps moc's share of a cold build small. Measured on the test build, moc and automoc
# took a third of the compile time:
#  - moc reads every header a file includes that it finds on its include path, and automoc
#    hands it the compiler's own C++ library and built-in directories as well; their headers
#    were four fifths of each moc run and bear on nothing moc writes;
#  - automoc's step per program runs the compiler once for its predefinitions and adds an
#    object of its own, compiled against the precompiled header, even where the only moc
#    output is included by the source. A test includes its "tst_<unit>.moc", so its moc
#    runs as one plain command instead, and a program with nothing to moc has no automoc.

list(FILTER CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES EXCLUDE REGEX "/c\\+\\+/|/lib/gcc/|/lib/clang/")

# The compiler's own definitions, for the #if lines moc evaluates: what automoc writes into
# each program's moc_predefs.h, written once for the tree.
set(SORVELLE_MOC_PREDEFS ${PROJECT_BINARY_DIR}/moc_predefs.h)
execute_process(COMMAND ${CMAKE_CXX_COMPILER_PREDEFINES_COMMAND}
                OUTPUT_FILE ${SORVELLE_MOC_PREDEFS}.new RESULT_VARIABLE predefs_status)
if(NOT predefs_status EQUAL 0)
  message(FATAL_ERROR "The compiler did not list its predefined macros for moc: ${predefs_status}")
endif()
file(COPY_FILE ${SORVELLE_MOC_PREDEFS}.new ${SORVELLE_MOC_PREDEFS} ONLY_IF_DIFFERENT)
file(REMOVE ${SORVELLE_MOC_PREDEFS}.new)

# moc for a source that includes "<name>.moc" (its classes are declared in the source): the
# target's own include path and definitions, and a dependency file, as automoc gives.
function(sorvelle_moc_included target source)
  get_filename_component(name ${source} NAME_WE)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_moc)
  set(out ${dir}/${name}.moc)
  file(MAKE_DIRECTORY ${dir})
  set(includes "$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>")
  set(defines "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
  add_custom_command(OUTPUT ${out}
    COMMAND Qt6::moc "$<$<BOOL:${defines}>:-D$<JOIN:$<REMOVE_DUPLICATES:${defines}>,;-D>>"
            "$<$<BOOL:${includes}>:-I$<JOIN:$<REMOVE_DUPLICATES:${includes}>,;-I>>"
            --include ${SORVELLE_MOC_PREDEFS} --output-dep-file --dep-file-path ${out}.d
            -o ${out} ${source}
    DEPENDS ${source} ${SORVELLE_MOC_PREDEFS} Qt6::moc
    DEPFILE ${out}.d
    COMMENT "moc ${name}"
    COMMAND_EXPAND_LISTS VERBATIM)
  target_sources(${target} PRIVATE ${out})
  # On the compile line only: moc must not find its own output, which the source includes.
  target_compile_options(${target} PRIVATE -I${dir})
  # Automoc leaves the source alone; with nothing else to moc it is off for the target.
  set_source_files_properties(${source} PROPERTIES SKIP_AUTOMOC ON)
endfunction()

# Whether automoc would find anything in the target: a moc macro in one of the sources it
# reads or in the header of the same base name beside one.
function(sorvelle_target_needs_moc target out_needed)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(candidates "")
  foreach(source ${sources})
    if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.(cpp|cxx|cc|h|hpp)$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${source})
      set(source ${source_dir}/${source})
    endif()
    get_property(skipped SOURCE ${source} TARGET_DIRECTORY ${target} PROPERTY SKIP_AUTOMOC)
    if(skipped)
      continue()
    endif()
    string(REGEX REPLACE "\\.[^./]*$" "" base ${source})
    list(APPEND candidates ${source} ${base}.h ${base}_p.h)
  endforeach()
  list(REMOVE_DUPLICATES candidates)
  foreach(candidate ${candidates})
    if(EXISTS ${candidate})
      file(STRINGS ${candidate} found LIMIT_COUNT 1
           REGEX "(Q_OBJECT|Q_GADGET|Q_GADGET_EXPORT|Q_NAMESPACE|Q_NAMESPACE_EXPORT)([^A-Za-z0-9_]|$)")
      if(found)
        set(${out_needed} ON PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  set(${out_needed} OFF PARENT_SCOPE)
endfunction()

# Called once at the end of the top-level list file, when every target has its sources:
# turns automoc off on each target under dir where it would find nothing.
function(sorvelle_drop_idle_automoc dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      sorvelle_target_needs_moc(${target} needed)
      if(NOT needed)
        set_target_properties(${target} PROPERTIES AUTOMOC OFF)
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    sorvelle_drop_idle_automoc(${subdir})
  endforeach()
endfunction()
