# Options every target of the product links: language level, warnings, Qt strictness.
add_library(zelbor_options INTERFACE)
target_compile_features(zelbor_options INTERFACE cxx_std_20)
target_compile_definitions(zelbor_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CONTEXTLESS_CONNECT)
target_compile_options(zelbor_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
    -Woverloaded-virtual -Wimplicit-fallthrough)
if(ZELBOR_WARNINGS_AS_ERRORS)
    target_compile_options(zelbor_options INTERFACE -Werror)
endif()

# zelbor_library(NAME SOURCES ... DEPENDS ...): a static library of the product.
function(zelbor_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC zelbor_options ${ARG_DEPENDS})
endfunction()

# zelbor_test(NAME LABEL unit|gui [BOTH_SERVERS] SOURCES ... DEPENDS ...): one GoogleTest
# executable under CTest. BOTH_SERVERS runs its tests a second time, prefixed "pg.", on a
# PostgreSQL server (the cluster ./run test starts).
function(zelbor_test name)
    cmake_parse_arguments(ARG "BOTH_SERVERS" "LABEL" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_LABEL STREQUAL "gui")
        target_link_libraries(${name} PRIVATE zelbor_test_main_gui)
    else()
        target_link_libraries(${name} PRIVATE zelbor_test_main)
    endif()
    target_link_libraries(${name} PRIVATE zelbor_options ${ARG_DEPENDS})
    gtest_discover_tests(${name}
        PROPERTIES LABELS ${ARG_LABEL}
                   ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        DISCOVERY_TIMEOUT 60)
    if(ARG_BOTH_SERVERS)
        gtest_discover_tests(${name}
            TEST_PREFIX "pg."
            EXTRA_ARGS --server=postgres
            PROPERTIES LABELS "${ARG_LABEL};postgres"
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
            DISCOVERY_TIMEOUT 60)
    endif()
endfunction()
