# The licence list of the application: the files its link line really
# names (the libraries of every imported target it reaches, pkg-config's
# full paths, plain library paths) are written at generate time to
# licenses/linked_files.txt; a build step (src/bloc) turns them into the
# packages and licence texts the licences page shows. Include this file
# after every target of the project is defined.

set(SOFTDESK_LICENSES_FILES "${PROJECT_BINARY_DIR}/licenses/linked_files.txt")

# The GStreamer elements the media engine makes are loaded at run time from
# these plugins; they ship with the application as much as the libraries.
set(SOFTDESK_GST_PLUGINS coreelements playback webrtc dtls srtp nice opus rtp rtpmanager
    pulseaudio audioconvert audioresample)

# The walk keeps what it found in two global properties, so the recursion
# shares them without passing lists up and down.
function(_softdesk_licence_walk item consumer_dir)
  if(TARGET "${item}")
    get_target_property(aliased "${item}" ALIASED_TARGET)
    if(aliased)
      set(item "${aliased}")
    endif()
    get_property(visited GLOBAL PROPERTY SOFTDESK_LICENCE_VISITED)
    if("${item}" IN_LIST visited)
      return()
    endif()
    set_property(GLOBAL APPEND PROPERTY SOFTDESK_LICENCE_VISITED "${item}")
    get_target_property(type "${item}" TYPE)
    get_target_property(imported "${item}" IMPORTED)
    set(links "")
    set(dir "${consumer_dir}")
    if(NOT imported)
      get_target_property(dir "${item}" SOURCE_DIR)
    endif()
    if(imported)
      if(type MATCHES "^(SHARED_LIBRARY|STATIC_LIBRARY|UNKNOWN_LIBRARY)$")
        set_property(GLOBAL APPEND PROPERTY SOFTDESK_LICENCE_FILES "$<TARGET_FILE:${item}>")
      endif()
      get_target_property(links "${item}" INTERFACE_LINK_LIBRARIES)
      if(type STREQUAL "INTERFACE_LIBRARY" AND NOT links)
        # A header-only library: its CMake package folder names its owner.
        string(REGEX REPLACE "::.*$" "" package "${item}")
        if(DEFINED ${package}_DIR)
          set_property(GLOBAL APPEND PROPERTY SOFTDESK_LICENCE_FILES "${${package}_DIR}")
        endif()
      endif()
    elseif(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links "${item}" LINK_LIBRARIES)
    else()
      get_target_property(links "${item}" INTERFACE_LINK_LIBRARIES)
    endif()
    if(links)
      foreach(link IN LISTS links)
        # Generator expressions of a link line ($<LINK_ONLY:x>) keep their target.
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
        if(link MATCHES "^\\$<" OR link MATCHES "^-")
          continue()
        endif()
        _softdesk_licence_walk("${link}" "${dir}")
      endforeach()
    endif()
  elseif(IS_ABSOLUTE "${item}")
    set_property(GLOBAL APPEND PROPERTY SOFTDESK_LICENCE_FILES "${item}")
  elseif(item MATCHES "^PkgConfig::(.+)$")
    # An imported target of another folder is not visible here; pkg-config
    # left its full library paths in that folder's variables.
    get_directory_property(libs DIRECTORY "${consumer_dir}" DEFINITION "${CMAKE_MATCH_1}_LINK_LIBRARIES")
    set_property(GLOBAL APPEND PROPERTY SOFTDESK_LICENCE_FILES ${libs})
  elseif(item MATCHES "^[A-Za-z0-9_+-]+$")
    # Likewise a package's target named like its library (qt6keychain).
    find_library(SOFTDESK_LICENCE_LIB_${item} NAMES ${item} NO_CACHE)
    if(SOFTDESK_LICENCE_LIB_${item})
      set_property(GLOBAL APPEND PROPERTY SOFTDESK_LICENCE_FILES "${SOFTDESK_LICENCE_LIB_${item}}")
    endif()
  endif()
endfunction()

function(softdesk_licence_files target)
  set_property(GLOBAL PROPERTY SOFTDESK_LICENCE_VISITED "")
  set_property(GLOBAL PROPERTY SOFTDESK_LICENCE_FILES "")
  _softdesk_licence_walk(${target} "${PROJECT_SOURCE_DIR}")
  get_property(files GLOBAL PROPERTY SOFTDESK_LICENCE_FILES)
  pkg_get_variable(plugins_dir gstreamer-1.0 pluginsdir)
  foreach(plugin IN LISTS SOFTDESK_GST_PLUGINS)
    if(EXISTS "${plugins_dir}/libgst${plugin}.so")
      list(APPEND files "${plugins_dir}/libgst${plugin}.so")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES files)
  list(JOIN files "\n" content)
  file(GENERATE OUTPUT "${SOFTDESK_LICENSES_FILES}" CONTENT "${content}\n")
endfunction()

softdesk_licence_files(vexmoor-softdesk)
