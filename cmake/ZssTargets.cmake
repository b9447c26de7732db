# Helpers shared by every folder's CMakeLists.txt.

include(ZssBuildCost)

# zss_library(name SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One static library per source folder; headers are included from src/.
function(zss_library name)
    cmake_parse_arguments(L "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(${name} STATIC ${L_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${L_PUBLIC_LIBS} PRIVATE ${L_PRIVATE_LIBS})
endfunction()

# The thread-heavy suites (core threads and queues, the camera link, the playback item's teardown,
# the player, live view, the view's lock between the main and export threads, the cinematic
# path's export-thread hook, the Stitch panes over the real player: the frame strip's worker
# and the preview's export): the ThreadSanitizer tree builds only these
# (target thread_suites) and runs what it built.
set(ZSS_THREAD_SUITES
    platform_core_tests platform_display_link_tests platform_media_shutdown_tests
    camera_protocol_tests camera_protocol_net_tests camera_interface_net_tests
    camera_files_net_tests
    media_player_tests media_player_export_tests
    camera_liveview_tests camera_liveview_net_tests
    viewer_thread_tests viewer_cinema_tests
    workspace_tests workspace_preview_tests)

# Test code (not the libraries it tests, nor the benchmarks) compiles at -Og: the optimiser is
# most of a test source's compile, and a test's speed is not what it checks. The sanitizer trees
# keep their own level.
function(zss_test_code target)
    if(NOT ZSS_SANITIZE)
        target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-Og>)
    endif()
endfunction()

# zss_test(name LABEL unit|gl|gui|gui-gl|net|keyring SOURCES ... LIBS ... [TIMEOUT s])
# One GoogleTest executable; its cases are listed when ctest runs (inside the test namespace).
function(zss_test name)
    cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT T_LABEL)
        set(T_LABEL unit)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    # Instrumented code runs several times slower; the limits stay the same in real terms.
    if(ZSS_SANITIZE STREQUAL "address")
        math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
    elseif(ZSS_SANITIZE STREQUAL "thread")
        math(EXPR T_TIMEOUT "${T_TIMEOUT} * 6")
    endif()
    zss_drop_qt_test_folders()
    add_executable(${name} ${T_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE ZSS_RESOURCE_DIR="${ZSS_RESOURCE_DIR}"
        ZSS_BINARY_DIR="${PROJECT_BINARY_DIR}" ZSS_WAIT_SCALE=${ZSS_WAIT_SCALE})
    zss_test_code(${name})
    # Each process gets settings of its own (see tests/run_case.sh).
    set_target_properties(${name} PROPERTIES
        CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/run_case.sh)
    if(ZSS_UNITY)
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
        # In a batch every source but the first counts as a header, where a fixture in an
        # anonymous namespace would be a real fault; in a test source it is the rule.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
        endif()
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
endfunction()

# zss_test_main(name SOURCE file LIBS ...)
# A main shared by several test programs, compiled once; they name it among their LIBS.
function(zss_test_main name)
    cmake_parse_arguments(M "" "SOURCE" "LIBS" ${ARGN})
    zss_drop_qt_test_folders()
    add_library(${name} OBJECT ${M_SOURCE})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${M_LIBS} GTest::gtest)
    target_compile_definitions(${name} PRIVATE ZSS_RESOURCE_DIR="${ZSS_RESOURCE_DIR}")
    zss_test_code(${name})
endfunction()

# zss_bench(name SOURCES ... LIBS ...)
function(zss_bench name)
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
    target_compile_definitions(${name} PRIVATE ZSS_RESOURCE_DIR="${ZSS_RESOURCE_DIR}")
endfunction()

# zss_fuzz(name SOURCES ... LIBS ...)
function(zss_fuzz name)
    cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
