# Tests are GoogleTest programs run through CTest. Each test case runs in its own process
# under tests/support/isolate, which gives it a fresh LUMORA_HOME and LUMORA_NAMESPACE
# before the program (and any library constructor in it) starts, so that `ctest -j`
# runs cases in parallel and none touches the user's own files or shared objects.
#
#   lumora_add_gtest(NAME <target> SOURCES <files...> LABEL <unit|process|gui|browser|e2e>
#                    [LIBS <targets...>] [TIMEOUT <seconds>])

if(LUMORA_TESTS)
    enable_testing()
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()

set(LUMORA_TEST_LABELS unit process gui browser e2e)
set(LUMORA_ISOLATE ${PROJECT_SOURCE_DIR}/tests/support/isolate)

function(lumora_add_gtest)
    if(NOT LUMORA_TESTS)
        return()
    endif()
    cmake_parse_arguments(T "" "NAME;TIMEOUT;LABEL" "SOURCES;LIBS" ${ARGN})
    if(NOT T_LABEL IN_LIST LUMORA_TEST_LABELS)
        message(FATAL_ERROR "lumora_add_gtest(${T_NAME}): LABEL must be one of ${LUMORA_TEST_LABELS}")
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} LumoraTesting GTest::gmock)
    set_target_properties(${T_NAME} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests
        CROSSCOMPILING_EMULATOR ${LUMORA_ISOLATE})
    gtest_discover_tests(${T_NAME}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
                   ENVIRONMENT "LUMORA_BUILD_DIR=${PROJECT_BINARY_DIR}")
endfunction()
