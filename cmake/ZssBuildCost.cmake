# What a cold build costs is mostly parsing the same heavy headers (the standard library, Qt,
# GoogleTest) in every source, then optimising the test programs and linking them with their
# debug information. Targets compiled with the same flags share one precompiled header of them;
# test programs also compile in unity batches, their own code at -Og (zss_test_code), and
# everything links with lld. Together these take a cold build of the whole tree from about 6,900 s
# of CPU to 2,800. ZSS_PCH=OFF and ZSS_UNITY=OFF build every source on its own, which shows a
# source that no longer includes what it uses; ZSS_PCH_REPORT=ON lists the groups that share a
# header. A source where g++ reports a false warning only with the header precompiled goes
# without it (zss_no_precompiled_header).
option(ZSS_PCH "Precompile the heavy headers shared by most targets" ON)
option(ZSS_UNITY "Compile the test programs in unity batches" ON)
option(ZSS_LLD "Link with lld where the compiler can" ON)

# GNU ld spends most of a test program's link copying its debug information; lld does the same
# work several times faster.
if(ZSS_LLD)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -fuse-ld=lld ZSS_HAVE_LLD)
    if(ZSS_HAVE_LLD)
        add_link_options(-fuse-ld=lld)
    endif()
endif()

# Debug information goes to a .dwo file beside each object rather than into every program that
# links the object: a test program then links in a fifth of the time and takes a quarter of the
# disk (the tree's programs 1.3 GB instead of 4.7, plus 0.8 GB of .dwo files). lld turns g++'s
# name tables into a gdb index. The sanitizer and fuzzing trees keep their line tables in the
# programs, where the reports read them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT ZSS_SANITIZE AND NOT ZSS_BUILD_FUZZ)
    add_compile_options($<$<CONFIG:RelWithDebInfo,Debug>:-gsplit-dwarf>)
    if(ZSS_HAVE_LLD)
        add_link_options($<$<CONFIG:RelWithDebInfo,Debug>:-Wl,--gdb-index>)
    endif()
endif()

# Static libraries as thin archives: they name their objects rather than hold a second copy.
foreach(lang C CXX)
    set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()

# Standard headers that most sources of the tree include.
set(ZSS_PCH_STD <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstdint>
    <cstring> <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <string>
    <string_view> <thread> <utility> <vector>)
set(ZSS_PCH_QT_CORE <QObject> <QPointer> <QString> <QStringList> <QTimer> <QHash> <QRect>
    <QRectF>)
set(ZSS_PCH_QT_GUI <QColor> <QImage> <QPainter> <QPixmap> <QFont>)
set(ZSS_PCH_QT_WIDGETS <QApplication> <QWidget> <QLabel> <QComboBox>)
set(ZSS_PCH_QT_TEST <QTest>)
set(ZSS_PCH_GTEST <gtest/gtest.h>)
set(ZSS_PCH_BENCHMARK <benchmark/benchmark.h>)
# The libraries whose headers join a target's precompiled header when it uses them, and the lists.
set(ZSS_PCH_LIBRARIES Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Test GTest::gtest benchmark::benchmark)
set(ZSS_PCH_LIBRARY_HEADERS ZSS_PCH_QT_CORE ZSS_PCH_QT_GUI ZSS_PCH_QT_WIDGETS ZSS_PCH_QT_TEST
    ZSS_PCH_GTEST ZSS_PCH_BENCHMARK)

# zss_no_precompiled_header(source ...)
# With <string> from a precompiled header, g++ 12 at -O2 no longer sees that the memcpy inlined
# from std::string's move constructor is the standard library's, and reports a false
# -Warray-bounds where a concatenation temporary moves into a result. These sources parse their
# headers themselves, so the warning stays on for them.
function(zss_no_precompiled_header)
    set_source_files_properties(${ARGN} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Qt's test module hands every target that uses it two definitions naming the target's own
# folders, for test-data macros this tree never uses. They would give each test folder a
# precompiled header of its own (a quarter of a gigabyte each); without them the test programs of
# all folders share one. Called where Qt6::Test is imported: the folder's test functions and the
# grouping below.
function(zss_drop_qt_test_folders)
    if(TARGET Qt6::Test)
        get_target_property(aliased Qt6::Test ALIASED_TARGET)
        if(NOT aliased)
            get_target_property(definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
            list(FILTER definitions EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
            set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${definitions}")
        endif()
    endif()
endfunction()

# Every target defined under dir, recursively.
function(_zss_targets_under dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        _zss_targets_under(${sub} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# What decides how a target's sources compile: its own definitions and options and those its
# link libraries hand on, the kind of target (executables add -fPIE) and, where a definition
# names the target's folder (Qt's test definitions do), the folder. Also the libraries that
# choose the headers. Link-only dependencies hand on nothing.
function(_zss_compile_signature target out_key out_libs)
    set(pending ${target})
    set(seen "")
    set(flags "")
    while(pending)
        list(POP_FRONT pending t)
        get_target_property(aliased ${t} ALIASED_TARGET)
        if(aliased)
            set(t ${aliased})
        endif()
        if(t IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${t})
        if(t STREQUAL target)
            set(prefix "")
        else()
            set(prefix INTERFACE_)
        endif()
        foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS)
            get_target_property(values ${t} ${prefix}${property})
            if(values)
                list(APPEND flags ${values})
            endif()
        endforeach()
        get_target_property(libs ${t} ${prefix}LINK_LIBRARIES)
        if(NOT libs)
            continue()
        endif()
        foreach(lib IN LISTS libs)
            if(lib MATCHES "^(\\$<|::@)")
                continue()
            elseif(TARGET ${lib})
                list(APPEND pending ${lib})
            elseif(lib MATCHES "::")
                # An imported target of another folder, unseen here: its flags are unknown, so
                # only targets that use it too share a header with this one.
                list(APPEND flags "uses:${lib}")
            endif()
        endforeach()
    endwhile()
    list(REMOVE_DUPLICATES flags)
    list(SORT flags)
    set(uses "")
    get_target_property(type ${target} TYPE)
    set(key "${type};${flags}")
    if(key MATCHES "TARGET_PROPERTY:(SOURCE|BINARY)_DIR")
        get_target_property(folder ${target} SOURCE_DIR)
        string(APPEND key ";${folder}")
    endif()
    foreach(lib IN LISTS ZSS_PCH_LIBRARIES)
        if(NOT TARGET ${lib})
            continue()
        endif()
        get_target_property(aliased ${lib} ALIASED_TARGET)
        if(lib IN_LIST seen OR (aliased AND aliased IN_LIST seen))
            list(APPEND uses ${lib})
        endif()
    endforeach()
    string(APPEND key ";uses:${uses}")
    set(${out_key} "${key}" PARENT_SCOPE)
    set(${out_libs} "${uses}" PARENT_SCOPE)
endfunction()

function(_zss_cxx_source_count target out)
    get_target_property(sources ${target} SOURCES)
    set(count 0)
    foreach(source IN LISTS sources)
        if(source MATCHES "\\.(cpp|cc|cxx)$")
            math(EXPR count "${count} + 1")
        endif()
    endforeach()
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
        math(EXPR count "${count} + 1")
    endif()
    set(${out} ${count} PARENT_SCOPE)
endfunction()

# Called once at the end of the top-level CMakeLists.txt: groups the C++ targets by how they
# compile; each group with four or more sources gets one precompiled header, built by its first
# target and reused by the others (a header built with other flags would be refused). A header
# takes about as long to build as three sources take to parse it, and 100 to 250 MB of disk.
function(zss_precompile_headers)
    if(NOT ZSS_PCH)
        return()
    endif()
    # Qt's imported targets exist only in the folders that look Qt up; these copies let the
    # signatures see what Qt hands on.
    find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets DBus)
    if(ZSS_BUILD_TESTS)
        find_package(Qt6 REQUIRED COMPONENTS Test)
        zss_drop_qt_test_folders()
    endif()
    _zss_targets_under(${PROJECT_SOURCE_DIR} targets)
    set(groups "")
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        _zss_cxx_source_count(${target} count)
        if(count EQUAL 0)
            continue()
        endif()
        _zss_compile_signature(${target} key uses)
        string(MD5 group "${key}")
        if(NOT group IN_LIST groups)
            list(APPEND groups ${group})
            set(members_${group} "")
            set(sources_${group} 0)
            set(uses_${group} "${uses}")
            set(key_${group} "${key}")
        endif()
        list(APPEND members_${group} ${target})
        math(EXPR sources_${group} "${sources_${group}} + ${count}")
    endforeach()
    foreach(group IN LISTS groups)
        if(sources_${group} LESS 4)
            continue()
        endif()
        set(headers ${ZSS_PCH_STD})
        foreach(lib list IN ZIP_LISTS ZSS_PCH_LIBRARIES ZSS_PCH_LIBRARY_HEADERS)
            if(lib IN_LIST uses_${group})
                list(APPEND headers ${${list}})
            endif()
        endforeach()
        if(ZSS_PCH_REPORT)
            message(STATUS "PCH ${sources_${group}} sources: ${members_${group}} (${key_${group}})")
        endif()
        list(POP_FRONT members_${group} donor)
        target_precompile_headers(${donor} PRIVATE ${headers})
        foreach(target IN LISTS members_${group})
            target_precompile_headers(${target} REUSE_FROM ${donor})
        endforeach()
    endforeach()
endfunction()
