# Compiler settings shared by every target, and the helpers that add libraries, tests,
# fuzz targets and benchmarks in one line each.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

add_compile_options(-Wall -Wextra)
# Source paths in __FILE__ and debug info are relative to the tree, so that a clone in another
# folder produces the same objects (and ccache hits).
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=")

set(LF_IS_CLANG OFF)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(LF_IS_CLANG ON)
endif()

# LF_SANITIZE=ON is the tests' build (ASan + UBSan). Two lighter values exist for long fuzz runs,
# where speed buys coverage: "address" (ASan only) and "fuzzer" (no sanitizer, coverage only; crashes
# and the watchdog still stop the run).
if(LF_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address)
elseif(LF_SANITIZE STREQUAL "fuzzer")
    add_compile_options(-fno-omit-frame-pointer)
elseif(LF_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer -fno-sanitize=vptr)
    add_link_options(-fsanitize=address,undefined)
endif()
if(LF_SANITIZE)
    if(LF_IS_CLANG)
        # Coverage instrumentation for the fuzz targets, which link the same libraries.
        add_compile_options(-fsanitize=fuzzer-no-link)
        # The test programs' own sources are no fuzzer's code: without the instrumentation they
        # build faster and come out smaller (lf_test).
        set(LF_TEST_NO_COVERAGE -fno-sanitize=fuzzer-no-link)
        # lld links the sanitizer build's large test programs about four times faster than the
        # default linker (3.3 s against 13.9 s for one session test program), which counts on a
        # two-core machine with over a hundred of them to link.
        find_program(LF_LLD ld.lld)
        if(LF_LLD)
            add_link_options(-fuse-ld=lld)
        endif()
    endif()
endif()

# ThreadSanitizer build, for the tests of code that two threads share (the session connection's
# delivery tests above all). Not part of the regular run; see docs/design.md for the command.
option(LF_TSAN "Build with ThreadSanitizer (cannot be combined with LF_SANITIZE)" OFF)
if(LF_TSAN)
    if(LF_SANITIZE)
        message(FATAL_ERROR "LF_TSAN and LF_SANITIZE cannot be combined")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# Unity builds: a target's sources are compiled a few at a time, each batch as one file that
# includes them, so the headers they share are read once per batch instead of once per source. The
# batch files live in the build folder and include the sources by their path in the tree (the tree
# is an include folder of every target), so a clone in another folder writes the same files and the
# compiler cache hits. A source joins no batch when it cannot: one with its own compile options or
# definitions, a generated one, one that moc reads (Q_OBJECT in the .cpp), one with a main() or its
# own leak checker suppressions (a file the program needs exactly as it is). LF_UNITY=OFF builds
# every source on its own, the way to find out whether two sources clash.
option(LF_UNITY "Compile each target's sources in small batches" ON)
set(LF_UNITY_BATCH 6 CACHE STRING "Sources per batch of a unity build")

function(lf_unity target)
    if(NOT LF_UNITY)
        return()
    endif()
    # A deferred call reads its arguments' variables when it runs: the name goes in as text.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _lf_unity_apply [[${target}]])")
endfunction()

# Runs at the end of the target's folder, once its sources and their properties are all set.
function(_lf_unity_apply target)
    get_target_property(_sources ${target} SOURCES)
    get_target_property(_dir ${target} SOURCE_DIR)
    set(_kept "")
    set(_joined "")
    set(_headers "")
    foreach(s IN LISTS _sources)
        set(_abs "${s}")
        if(NOT s MATCHES "\\.cpp$")
            list(APPEND _kept "${s}")
            continue()
        endif()
        if(NOT IS_ABSOLUTE "${s}")
            set(_abs "${_dir}/${s}")
        endif()
        cmake_path(NORMAL_PATH _abs)
        cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${_abs}" NORMALIZE _in_tree)
        cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${_abs}" NORMALIZE _in_build)
        set(_alone OFF)
        if(NOT _in_tree OR _in_build OR NOT EXISTS "${_abs}")
            set(_alone ON)
        else()
            foreach(p COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES GENERATED
                      HEADER_FILE_ONLY SKIP_UNITY_BUILD_INCLUSION)
                get_source_file_property(_v "${_abs}" ${p})
                if(_v)
                    set(_alone ON)
                endif()
            endforeach()
            if(NOT _alone)
                file(STRINGS "${_abs}" _special REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|\\.moc\"|moc_|__lsan_default_suppressions|^int main\\(")
                if(_special)
                    set(_alone ON)
                endif()
            endif()
        endif()
        if(_alone)
            list(APPEND _kept "${s}")
        else()
            file(RELATIVE_PATH _rel "${CMAKE_SOURCE_DIR}" "${_abs}")
            list(APPEND _joined "${_rel}")
            # moc looks for a header beside each source it is given; the header stays in the target
            # for it when its source goes into a batch.
            string(REGEX REPLACE "\\.cpp$" ".h" _h "${_abs}")
            if(EXISTS "${_h}")
                list(APPEND _headers "${_h}")
            endif()
        endif()
    endforeach()
    list(REMOVE_DUPLICATES _joined)
    list(LENGTH _joined _count)
    if(_count LESS 2)
        return()
    endif()
    # Batches of nearly the same size, in the order the sources were given.
    math(EXPR _batches "(${_count} + ${LF_UNITY_BATCH} - 1) / ${LF_UNITY_BATCH}")
    set(_out "${CMAKE_CURRENT_BINARY_DIR}/${target}_unity")
    set(_files "")
    set(_i 0)
    foreach(b RANGE 1 ${_batches})
        math(EXPR _end "${_count} * ${b} / ${_batches}")
        set(_text "// Generated by CMake: sources of ${target} compiled together.\n")
        while(_i LESS _end)
            list(GET _joined ${_i} _rel)
            string(APPEND _text "#include \"${_rel}\"\n")
            math(EXPR _i "${_i} + 1")
        endwhile()
        file(CONFIGURE OUTPUT "${_out}/unity_${b}.cpp" CONTENT "${_text}" @ONLY)
        list(APPEND _files "${_out}/unity_${b}.cpp")
    endforeach()
    # A clean folder: batch files of an earlier, larger split would otherwise stay behind (unused).
    file(GLOB _old "${_out}/unity_*.cpp")
    foreach(f IN LISTS _old)
        if(NOT f IN_LIST _files)
            file(REMOVE "${f}")
        endif()
    endforeach()
    # The batches include the sources by their path in the tree (every target made by the functions
    # below has the tree as an include folder); a change to a source rebuilds its batch through the
    # compiler's dependency file, like a header.
    set_property(TARGET ${target} PROPERTY SOURCES ${_kept} ${_headers} ${_files})
endfunction()

# Header check of the test build: every header of a production folder compiled on its own, included
# twice (the second inclusion finds its guard), so that a header that leans on what its includer
# happened to include first fails the build. The unity batches would hide that. One object library
# per production target, <target>_headers, built by the default target; its sources live in the
# build folder. They are compiled with the library's include folders and definitions but without
# the sanitizers, debug information or moc (nothing is linked): cheap, and the compiler cache keeps
# them.
function(lf_header_check target)
    if(NOT LF_TESTS)
        return()
    endif()
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}" _in_tree)
    file(RELATIVE_PATH _folder "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT _in_tree OR _folder MATCHES "^(tests|bench|tools)(/|$)")
        return()
    endif()
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _lf_header_check_apply [[${target}]])")
endfunction()

function(_lf_header_check_apply target)
    file(GLOB_RECURSE _headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    if(NOT _headers)
        return()
    endif()
    set(_out "${CMAKE_CURRENT_BINARY_DIR}/${target}_headers")
    set(_files "")
    foreach(h IN LISTS _headers)
        file(RELATIVE_PATH _rel "${CMAKE_SOURCE_DIR}" "${h}")
        string(REPLACE "/" "__" _name "${_rel}")
        string(REGEX REPLACE "\\.h$" ".cpp" _name "${_name}")
        file(CONFIGURE OUTPUT "${_out}/${_name}"
             CONTENT "// Generated by CMake: the header on its own, twice.\n#include \"${_rel}\"\n#include \"${_rel}\"\n" @ONLY)
        list(APPEND _files "${_out}/${_name}")
    endforeach()
    file(GLOB _old "${_out}/*.cpp")
    foreach(f IN LISTS _old)
        if(NOT f IN_LIST _files)
            file(REMOVE "${f}")
        endif()
    endforeach()
    set(_check ${target}_headers)
    add_library(${_check} OBJECT ${_files})
    set_target_properties(${_check} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF UNITY_BUILD OFF
                          COMPILE_OPTIONS "")
    target_compile_options(${_check} PRIVATE -Wall -Wextra -g0 "-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=")
    target_include_directories(${_check} PRIVATE "${CMAKE_SOURCE_DIR}" $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${_check} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    # The library first: its generated headers (the message classes) must exist.
    add_dependencies(${_check} ${target})
endfunction()

# lf_library(<target> [SOURCES ...] [DEPS ...]) - one library per folder. Without SOURCES it takes
# every .cpp of the folder (sub-folders included), so parallel work adds files without touching lists.
function(lf_library name)
    cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
    if(NOT A_SOURCES)
        file(GLOB_RECURSE A_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    endif()
    add_library(${name} STATIC ${A_SOURCES})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${A_DEPS})
    lf_unity(${name})
    lf_header_check(${name})
endfunction()

# lf_test_shards(<program> <prefix> <count> [ENV <var=value>...] [PROPERTIES <property> <value>...]) -
# the program's test cases as <count> CTest tests <prefix>shard<i>of<count>, each running its share of
# the cases in one process (GoogleTest's sharding). For programs of many quick cases: starting a
# sanitizer-built program once per case cost far more than the cases (the base library's 643 cases:
# about 0.4 s each, 6 s in one process). A failing shard's output names the failing case.
function(lf_test_shards program prefix count)
    cmake_parse_arguments(A "" "" "ENV;PROPERTIES" ${ARGN})
    math(EXPR _last "${count} - 1")
    foreach(i RANGE ${_last})
        set(_test "${prefix}shard${i}of${count}")
        add_test(NAME ${_test} COMMAND ${program})
        set_tests_properties(${_test} PROPERTIES ${A_PROPERTIES}
            ENVIRONMENT "GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=${i};${A_ENV}")
    endforeach()
endfunction()

# lf_test(<name> [RUN_SERIAL] [TIMEOUT <s>] [SHARDS <n>] SOURCES ... DEPS ...) - one GoogleTest
# executable; each test case its own CTest test, or with SHARDS the cases in <n> CTest tests
# <name>.shard<i>of<n> (programs of many quick cases whose cases share a process safely).
# RUN_SERIAL: its tests run alone. PLAIN_NAMES: each CTest test is named by its GoogleTest name alone,
# without the printed parameter (stable names, which a list of names can hold: see lf_pending). The time-out is also the test's cost: a fresh build folder has no
# times of an earlier run, and CTest starts the costliest tests first, so the long ones do not start
# last and make the run wait for them alone.
function(lf_test name)
    cmake_parse_arguments(A "RUN_SERIAL;PLAIN_NAMES" "TIMEOUT;SHARDS" "SOURCES;DEPS;LABELS" ${ARGN})
    if(NOT A_TIMEOUT AND A_SHARDS)
        # A shard runs many cases: the limit is for all of them on a busy machine.
        set(A_TIMEOUT 300)
    elseif(NOT A_TIMEOUT)
        set(A_TIMEOUT 120)
    endif()
    add_executable(${name} ${A_SOURCES})
    target_compile_options(${name} PRIVATE ${LF_TEST_NO_COVERAGE})
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}")
    if(TARGET lf_testenv)
        target_sources(${name} PRIVATE $<TARGET_OBJECTS:lf_testenv>)
    endif()
    if(TARGET lf_testwarnings)
        target_sources(${name} PRIVATE $<TARGET_OBJECTS:lf_testwarnings>)
        target_link_libraries(${name} PRIVATE Qt6::Core)
    endif()
    set(_props TIMEOUT ${A_TIMEOUT} COST ${A_TIMEOUT})
    if(A_LABELS)
        list(APPEND _props LABELS "${A_LABELS}")
    endif()
    if(A_RUN_SERIAL)
        list(APPEND _props RUN_SERIAL TRUE)
    endif()
    if(A_SHARDS)
        lf_test_shards(${name} "${name}." ${A_SHARDS} PROPERTIES ${_props})
    else()
        set(_plain)
        if(A_PLAIN_NAMES)
            set(_plain NO_PRETTY_VALUES)
        endif()
        gtest_discover_tests(${name} ${_plain} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${_props})
    endif()
    lf_unity(${name})
endfunction()

# lf_fuzzer(<name> SOURCES ... DEPS ... [CORPUS <folder>]) - a libFuzzer target; CTest runs it for
# about ten seconds (over the corpus folder when one is given).
# A longer run: build/test/tests/fuzz/<name> -max_total_time=600
function(lf_fuzzer name)
    cmake_parse_arguments(A "" "CORPUS" "SOURCES;DEPS" ${ARGN})
    if(NOT (LF_IS_CLANG AND LF_SANITIZE))
        return()
    endif()
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_DEPS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}")
    add_test(NAME fuzz.${name} COMMAND ${name} -max_total_time=10 -rss_limit_mb=2048 -print_final_stats=0 ${A_CORPUS})
    set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 60 LABELS fuzz)
endfunction()

# lf_benchmark(<name> [QT] [SMOKE_FILTER <filter>] SOURCES ... DEPS ...) - a Google Benchmark
# program; CTest runs it once, briefly, so that it keeps building and running. Real measurements: run
# the program itself. QT: the program draws or builds widgets and takes the shared main with an
# offscreen application. SMOKE_FILTER: the benchmarks CTest's run leaves out (a --benchmark_filter,
# e.g. "-children:64000"), always quoted (CMake splits a bare argument at its parentheses): the
# largest rows of a growth table, which take a sanitizer build minutes on a busy machine and check
# nothing the smaller rows do not. The run fails when its filter leaves no benchmark to run (Google
# Benchmark then says so and ends with success), or when a filter arrives in pieces.
function(lf_benchmark name)
    cmake_parse_arguments(A "QT" "SMOKE_FILTER" "SOURCES;DEPS" ${ARGN})
    if(A_QT)
        find_package(Qt6 REQUIRED COMPONENTS Widgets)
        list(APPEND A_SOURCES "${CMAKE_SOURCE_DIR}/bench/qtmain.cpp")
        list(APPEND A_DEPS Qt6::Widgets)
    endif()
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
    if(TARGET lf_testenv)
        target_sources(${name} PRIVATE $<TARGET_OBJECTS:lf_testenv>)
    endif()
    target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}")
    # One pass of each benchmark, as a check that it runs: a sanitizer build on a loaded machine
    # takes minutes for the heavier ones, which is no fault.
    set(_filter)
    if(A_SMOKE_FILTER)
        set(_filter "--benchmark_filter=${A_SMOKE_FILTER}")
    endif()
    if(A_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "lf_benchmark(${name}): unexpected arguments ${A_UNPARSED_ARGUMENTS} (a SMOKE_FILTER not quoted?)")
    endif()
    add_test(NAME bench.${name} COMMAND ${name} --benchmark_min_time=0.001 ${_filter})
    set_tests_properties(bench.${name} PROPERTIES TIMEOUT 600 LABELS bench
                         FAIL_REGULAR_EXPRESSION "Failed to match any benchmarks")
    lf_unity(${name})
endfunction()

# The controls that need Qt WebEngine, Qt Multimedia or Qt Charts are plugins (shared libraries)
# loaded when a session first creates one. A plugin links only the Qt modules it needs and is
# resolved against the program that loads it, so every program exports its symbols.
set(CMAKE_ENABLE_EXPORTS ON)

# The programs' relative relocations packed (DT_RELR, glibc 2.36 and later): at every start the
# loader reads about 6 KB of them instead of about 660 KB, and those pages never become resident.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" LF_HAVE_PACKED_RELOCS)
function(lf_program_link_options name)
    # The check links with the default linker; the test build's lld (14) does not know the option.
    if(LF_HAVE_PACKED_RELOCS AND NOT LF_LLD)
        target_link_options(${name} PRIVATE "-Wl,-z,pack-relative-relocs")
    endif()
endfunction()
set(LF_PLUGIN_DIR "${CMAKE_BINARY_DIR}/plugins")

# lf_plugin(<target> OUTPUT <file base> QT <Qt targets ...>) - the folder's sources as a control
# plugin "lib<file base>.so" in the build's plugin folder, installed in lib/lumenfront.
function(lf_plugin name)
    cmake_parse_arguments(A "" "OUTPUT" "QT" ${ARGN})
    file(GLOB A_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    add_library(${name} SHARED ${A_SOURCES})
    set_target_properties(${name} PROPERTIES OUTPUT_NAME "${A_OUTPUT}" LIBRARY_OUTPUT_DIRECTORY "${LF_PLUGIN_DIR}" AUTOMOC ON)
    # The project's headers (the generated messages' too) without its libraries: their code is
    # the program's.
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:lf_remote_messages,INTERFACE_INCLUDE_DIRECTORIES>)
    target_link_libraries(${name} PUBLIC ${A_QT})
    add_dependencies(${name} lf_remote_controls)
    install(TARGETS ${name} LIBRARY DESTINATION lib/lumenfront)
    lf_unity(${name})
    lf_header_check(${name})
endfunction()
