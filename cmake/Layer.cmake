include(${CMAKE_CURRENT_LIST_DIR}/EmbedLayout.cmake)

# One test program per layer: every tests/*.cpp beside the layer, registered test by test with CTest.
function(tavrin_layer_tests layer)
  if(NOT TAVRIN_TESTS)
    return()
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT test_sources)
    return()
  endif()
  add_executable(${layer}_tests ${test_sources})
  target_link_libraries(${layer}_tests PRIVATE ${ARGN} testsupport GTest::gtest GTest::gtest_main)
  target_compile_definitions(${layer}_tests PRIVATE
    TAVRIN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TAVRIN_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
    TAVRIN_LIB_DIR="${CMAKE_LIBRARY_OUTPUT_DIRECTORY}"
    TAVRIN_BUILD_DIR="${CMAKE_BINARY_DIR}"
    TAVRIN_CMAKE="${CMAKE_COMMAND}"
    TAVRIN_VERSION="${PROJECT_VERSION}")
  # Each case is named by its test, so the names stay the same from build to build.
  # What the programs keep between runs goes to the build folder, not the user's cache.
  gtest_discover_tests(${layer}_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 300
                       ENVIRONMENT "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-cache")
endfunction()
