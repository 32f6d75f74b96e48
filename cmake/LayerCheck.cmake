# The layer check: a target may include its own project headers and those of
# the targets it links (directly or through others), nothing else, so a lower
# layer cannot reach up and no library uses one it never linked. The targets,
# their sources and their links are read from the build system, so a new
# target is covered with no change here. Include this file after every target
# of the project is defined.
#
#   SOFTDESK_LAYER_CHECK       ON (default): the check is part of the build
#   SOFTDESK_LAYER_CHECK_ROOT  the root of the `#include "dir/..."` paths
#                              (default: <project>/src)

option(SOFTDESK_LAYER_CHECK "Fail the build when a target includes a header of a target it does not link" ON)
set(SOFTDESK_LAYER_CHECK_ROOT "${PROJECT_SOURCE_DIR}/src" CACHE PATH
    "The root of the project headers the layer check looks at")

# The distribution's python3 before the PATH's: a version manager's shim
# found first on the PATH costs seconds a run where the check takes a
# fraction of one.
find_program(SOFTDESK_LAYER_CHECK_PYTHON NAMES python3 HINTS /usr/bin REQUIRED
  DOC "The python3 that runs the layer check")

function(_softdesk_layer_targets dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _softdesk_layer_targets("${subdir}" sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(_softdesk_layer_check)
  _softdesk_layer_targets("${PROJECT_SOURCE_DIR}" all_targets)
  set(description "")
  foreach(target IN LISTS all_targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      set(links "$<TARGET_PROPERTY:${target},INTERFACE_LINK_LIBRARIES>")
    elseif(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      set(links "$<TARGET_PROPERTY:${target},LINK_LIBRARIES>")
    else()
      continue()  # custom targets compile nothing
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    # Evaluated at generate time: the final sources and links, generator
    # expressions resolved.
    string(APPEND description "target\t${target}\ntype\t${type}\ndir\t${dir}\n"
      "sources\t$<TARGET_PROPERTY:${target},SOURCES>\nlinks\t${links}\n")
  endforeach()

  set(work "${PROJECT_BINARY_DIR}/layer_check")
  set(targets_file "${work}/targets.txt")
  set(stamp "${work}/layer_check.stamp")
  set(checker "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tools/layer_check/layer_check.py")
  cmake_path(NORMAL_PATH checker)
  # file(GENERATE) rewrites the file only when it changes, so a reconfigure
  # alone does not re-run the check.
  file(GENERATE OUTPUT "${targets_file}" CONTENT "${description}")

  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND "${SOFTDESK_LAYER_CHECK_PYTHON}" "${checker}" --targets "${targets_file}"
            --root "${SOFTDESK_LAYER_CHECK_ROOT}" --source-dir "${PROJECT_SOURCE_DIR}"
            --binary-dir "${PROJECT_BINARY_DIR}" --stamp "${stamp}" --depfile "${work}/layer_check.d"
    DEPENDS "${checker}" "${targets_file}"
    DEPFILE "${work}/layer_check.d"
    COMMENT "Checking the includes against the layers"
    VERBATIM)
  if(SOFTDESK_LAYER_CHECK)
    add_custom_target(softdesk_layer_check ALL DEPENDS "${stamp}")
  else()
    add_custom_target(softdesk_layer_check DEPENDS "${stamp}")
  endif()
endfunction()

# The one-way rule on the links themselves: a layer library links only
# layers below it (src/CMakeLists.txt lists them bottom up; bloc's views sit
# just above bloc). sip knows no other layer and media only sip. Checked when
# the build is configured.
function(_softdesk_layer_order)
  get_property(layers GLOBAL PROPERTY SOFTDESK_LAYERS)
  if(NOT layers)
    return()  # a tree without the layer list (the check's own test fixture)
  endif()
  set(ranked "")
  foreach(layer IN LISTS layers)
    list(APPEND ranked softdesk_${layer})
    if(layer STREQUAL "bloc")
      list(APPEND ranked softdesk_views)
    endif()
  endforeach()
  foreach(target IN LISTS ranked)
    if(NOT TARGET ${target})
      continue()
    endif()
    list(FIND ranked ${target} rank)
    get_target_property(links ${target} LINK_LIBRARIES)
    foreach(link IN LISTS links)
      list(FIND ranked "${link}" link_rank)
      if(link_rank EQUAL -1)
        continue()  # Qt and the other outside libraries
      endif()
      set(allowed TRUE)
      if(link_rank GREATER_EQUAL rank)
        set(allowed FALSE)
      elseif(target STREQUAL "softdesk_sip" OR (target STREQUAL "softdesk_media" AND NOT link STREQUAL "softdesk_sip"))
        set(allowed FALSE)
      endif()
      if(NOT allowed)
        message(FATAL_ERROR "layer check: ${target} links ${link}, which is not a layer below it "
          "(src/CMakeLists.txt lists the layers bottom up; sip stands alone, media on sip only)")
      endif()
    endforeach()
  endforeach()
endfunction()

_softdesk_layer_order()
_softdesk_layer_check()
