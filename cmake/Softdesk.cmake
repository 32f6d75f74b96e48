# Shared helpers for the project's targets.

# A common precompiled header: Qt and the standard library headers most
# translation units include. Every library and test reuses one PCH build.
set(SOFTDESK_PCH_HEADERS
  <QObject> <QString> <QByteArray> <QList> <QHash> <QMap> <QVariant> <QPointer>
  <QTimer> <QDateTime> <QCoroTask>
  <nlohmann/json.hpp> <functional> <memory> <optional> <string> <variant> <vector>)

add_library(softdesk_pch STATIC "${CMAKE_CURRENT_LIST_DIR}/pch.cpp")
target_link_libraries(softdesk_pch PUBLIC Qt6::Core QCoro6::Core nlohmann_json::nlohmann_json)
target_precompile_headers(softdesk_pch PRIVATE ${SOFTDESK_PCH_HEADERS})

# Unity builds (cmake/Unity.cmake): a library's .cpp files are compiled a
# batch at a time, one translation unit including several of them, so the
# Qt and project headers are parsed once a batch instead of once a file.
# A file-local name (anonymous namespace, static) must therefore be unique
# in its library (CONTRIBUTING.md); SOFTDESK_UNITY_BATCH=0 puts each library
# in one unit, which shows every clash at once.
include("${CMAKE_CURRENT_LIST_DIR}/Unity.cmake")
option(SOFTDESK_UNITY_BUILD "Compile the libraries' sources in batches" ON)
set(SOFTDESK_UNITY_BATCH 16 CACHE STRING "The .cpp files a unity unit includes (0: the whole library)")

# softdesk_library(NAME SOURCES ... LIBS ...): a static library of one layer.
function(softdesk_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  if(SOFTDESK_UNITY_BUILD)
    softdesk_unity(${name} ROOT "${PROJECT_SOURCE_DIR}/src" BATCH ${SOFTDESK_UNITY_BATCH})
  endif()
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} Qt6::Core QCoro6::Core nlohmann_json::nlohmann_json)
  target_precompile_headers(${name} REUSE_FROM softdesk_pch)
endfunction()

# softdesk_test(NAME SOURCES ... LIBS ... [LABELS ...] [FIXTURES ...] [TIMEOUT s] [NETNS])
# A Qt Test executable registered with CTest. NETNS runs it in a private
# network namespace with only loopback up (needs root; used by tests that bind
# the system's fixed ports or start servers).
function(softdesk_test name)
  cmake_parse_arguments(ARG "NETNS" "TIMEOUT" "SOURCES;LIBS;LABELS;FIXTURES;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test Qt6::Core QCoro6::Core nlohmann_json::nlohmann_json)
  target_precompile_headers(${name} REUSE_FROM softdesk_pch)
  # A test that lists no header has nothing for moc beyond its own .cpp
  # (which includes its .moc), so its moc unit is empty: loading the
  # precompiled header would be all of its cost.
  list(FILTER ARG_SOURCES INCLUDE REGEX "\\.h$")
  if(NOT ARG_SOURCES)
    set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp"
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  if(ARG_NETNS)
    add_test(NAME ${name} COMMAND "${PROJECT_SOURCE_DIR}/testing/netns-run" $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set(env "QT_QPA_PLATFORM=offscreen" "SOFTDESK_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
          "SOFTDESK_BINARY_DIR=${PROJECT_BINARY_DIR}" ${ARG_ENV})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
  if(ARG_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  else()
    set_tests_properties(${name} PROPERTIES TIMEOUT 120)
  endif()
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  if(ARG_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
  endif()
  # The long tests' costs (tests/CMakeLists.txt), so ctest starts them first.
  foreach(cost IN LISTS SOFTDESK_TEST_COSTS)
    if(cost MATCHES "^${name}=([0-9]+)$")
      set_tests_properties(${name} PROPERTIES COST ${CMAKE_MATCH_1})
    endif()
  endforeach()
endfunction()
