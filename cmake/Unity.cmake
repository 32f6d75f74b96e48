# Unity batches written by hand rather than by CMake's own UNITY_BUILD,
# whose files include the sources by absolute path: every clone's objects
# would differ for ccache. These include them relative to a root directory
# that is on the target's include path, and a batch file is rewritten only
# when its list of sources changes.
#
#   softdesk_unity(TARGET ROOT dir BATCH n)
#
# compiles the target's .cpp files below ROOT (generated ones and the
# others are left as they are) n at a time (n <= 0: all in one unit), in
# the order the target lists them. A name a source keeps to itself
# (anonymous namespace, static, a file-level using) is then seen by the
# other sources of its batch, so it must be unique among the target's
# batched sources (CONTRIBUTING.md).
function(softdesk_unity target)
  cmake_parse_arguments(ARG "" "ROOT;BATCH" "" ${ARGN})
  get_target_property(sources ${target} SOURCES)
  set(cpps "")
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX ARG_ROOT "${path}" NORMALIZE below_root)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${path}" NORMALIZE generated)
    if(path MATCHES "\\.cpp$" AND below_root AND NOT generated)
      list(APPEND cpps "${path}")
    endif()
  endforeach()
  list(LENGTH cpps count)
  if(count LESS 2)
    return()
  endif()
  set(batch ${ARG_BATCH})
  if(batch LESS_EQUAL 0)
    set(batch ${count})
  endif()
  set(index 0)
  set(unit 0)
  set(content "")
  set(units "")
  foreach(path IN LISTS cpps)
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${ARG_ROOT}" OUTPUT_VARIABLE relative)
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR index "${index} + 1")
    math(EXPR left "${index} % ${batch}")
    if(left EQUAL 0 OR index EQUAL count)
      set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_unity/unity_${unit}.cpp")
      file(CONFIGURE OUTPUT "${file}" CONTENT "// Generated: one unity batch of ${target}.\n${content}" @ONLY)
      list(APPEND units "${file}")
      set(content "")
      math(EXPR unit "${unit} + 1")
    endif()
  endforeach()
  # The sources stay listed (AUTOMOC scans them, the layer check reads
  # them) but are compiled only through their batch.
  set_source_files_properties(${cpps} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${units})
  # GCC takes the included .cpp files for headers and warns of every
  # coroutine frame holding a type of their anonymous namespaces.
  set_source_files_properties(${units} PROPERTIES
    COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>")
endfunction()
