# Each folder under src/ is one static library made of every source in it, so
# that adding a unit never means editing a shared list.
function(berotrim_module name)
  cmake_parse_arguments(M "" "" "DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/*.ui
    ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(sources)
    file(GLOB_RECURSE all CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
      ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    add_library(${name} STATIC ${all})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${M_DEPENDS} PRIVATE ${M_PRIVATE_DEPENDS})
  else()
    # A folder whose screens are not written yet still takes part in the links.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${M_DEPENDS})
  endif()
endfunction()

# One GoogleTest executable per folder under tests/, linked to the real
# libraries and the shared test support.
function(berotrim_tests name)
  # PLATFORM: the Qt platform the tests run on (offscreen unless given).
  cmake_parse_arguments(T "" "PLATFORM" "DEPENDS" ${ARGN})
  if(NOT T_PLATFORM)
    set(T_PLATFORM offscreen)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE ${T_DEPENDS} testsupport GTest::gtest GTest::gmock)
  target_compile_definitions(${name}_tests PRIVATE
    TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  gtest_discover_tests(${name}_tests
    DISCOVERY_TIMEOUT 120
    DISCOVERY_MODE PRE_TEST
    # One variable only: a list here would split into properties. The test
    # main sets Japan's clock and a UTF-8 locale when the environment has none.
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=${T_PLATFORM}" TIMEOUT 300)
endfunction()

# tests/<folder> tests src/<folder>; a folder without tests yet is skipped.
macro(berotrim_add_test_folder name)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/CMakeLists.txt)
    add_subdirectory(${name})
  endif()
endmacro()

# Registers the named suites of a test program a second time, prefixed
# "Server.", to run against the throw-away PostgreSQL server of the PgServer
# fixture (tests/CMakeLists.txt): the fixtures that open a database folder
# then open a fresh server database instead. filter: a GoogleTest filter.
function(berotrim_server_tests target filter)
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 120
    DISCOVERY_MODE PRE_TEST
    TEST_PREFIX "Server."
    TEST_FILTER "${filter}"
    PROPERTIES
      # One variable only (see berotrim_tests); the test main picks the
      # offscreen platform, the clock and the locale by itself.
      ENVIRONMENT "BEROTRIM_TEST_SERVER=${BEROTRIM_TEST_SERVER_DIR}"
      FIXTURES_REQUIRED PgServer
      TIMEOUT 300)
endfunction()
