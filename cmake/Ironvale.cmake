# Build helpers. Every directory's sources are globbed, so adding a module
# never means editing the build: a new .cpp joins its directory's library.

function(_ironvale_sources out)
  set(files "")
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND files ${found})
  endforeach()
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

# ironvale_library(name DIRS d... [EXCLUDE f...] [FILES f...] [PUBLIC_INCLUDE d...]
#                  [LINK l...] [DEFINES d...])
# EXCLUDE drops the named sources (paths from the top) of the globbed
# directories; FILES adds single sources.
function(ironvale_library name)
  cmake_parse_arguments(A "" "" "DIRS;EXCLUDE;FILES;PUBLIC_INCLUDE;LINK;DEFINES" ${ARGN})
  _ironvale_sources(srcs ${A_DIRS})
  foreach(file IN LISTS A_EXCLUDE)
    list(REMOVE_ITEM srcs "${PROJECT_SOURCE_DIR}/${file}")
  endforeach()
  foreach(file IN LISTS A_FILES)
    list(APPEND srcs "${PROJECT_SOURCE_DIR}/${file}")
    get_filename_component(file_dir "${file}" DIRECTORY)
    list(APPEND A_DIRS "${file_dir}")
  endforeach()
  if(NOT srcs)
    set(stub "${CMAKE_BINARY_DIR}/stubs/${name}_empty.cpp")
    file(WRITE "${stub}" "// ${name} has no sources yet\n")
    set(srcs "${stub}")
  endif()
  add_library(${name} STATIC ${srcs})
  foreach(inc IN LISTS A_PUBLIC_INCLUDE)
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/${inc}")
  endforeach()
  target_include_directories(${name} PRIVATE ${A_DIRS})
  target_link_libraries(${name} PUBLIC ${A_LINK})
  if(A_DEFINES)
    target_compile_definitions(${name} PUBLIC ${A_DEFINES})
  endif()
endfunction()

# ironvale_program(name DIR d LINK l...)
function(ironvale_program name)
  cmake_parse_arguments(A "" "DIR" "LINK" ${ARGN})
  _ironvale_sources(srcs ${A_DIR})
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_LINK})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
endfunction()

# Each sub-directory of tools/ other than lib/ is one program.
function(ironvale_tool_programs root)
  cmake_parse_arguments(A "" "" "LINK" ${ARGN})
  file(GLOB dirs LIST_DIRECTORIES true "${PROJECT_SOURCE_DIR}/${root}/*")
  foreach(dir IN LISTS dirs)
    get_filename_component(tool "${dir}" NAME)
    if(IS_DIRECTORY "${dir}" AND NOT tool STREQUAL "lib")
      ironvale_program(${tool} DIR ${root}/${tool} LINK ${A_LINK})
      # A tool keeps only the shared libraries it calls: one that opens no
      # window does not load SDL.
      if(TARGET ${tool})
        target_link_options(${tool} PRIVATE "LINKER:--as-needed")
      endif()
    endif()
  endforeach()
endfunction()

function(_ironvale_add_test target file)
  add_executable(${target} "${file}")
  target_link_libraries(${target} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    IRONVALE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    IRONVALE_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  add_test(NAME ${target} COMMAND ${target}
           WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  # Each test gets a temporary folder of its own, so tests running side by side
  # (the two library builds of one test among them) never share scratch files.
  set(scratch "${CMAKE_BINARY_DIR}/tmp/${target}")
  file(MAKE_DIRECTORY "${scratch}")
  # Whole runs draw every frame; unoptimised under the sanitizers a demo
  # campaign's flights take minutes.
  if(target MATCHES "^e2e_")
    set(limit 1500)
  else()
    set(limit 300)
  endif()
  set_tests_properties(${target} PROPERTIES
    ENVIRONMENT "IRONVALE_BACKEND=headless;SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;TMPDIR=${scratch}"
    TIMEOUT ${limit})
endfunction()

# The test's name below its area: "core/time_test.cpp" gives "core_time_test".
function(_ironvale_test_stem out root file)
  file(RELATIVE_PATH rel "${root}" "${file}")
  string(REGEX REPLACE "\\.cpp$" "" rel "${rel}")
  string(REPLACE "/" "_" rel "${rel}")
  set(${out} "${rel}" PARENT_SCOPE)
endfunction()

# ironvale_tests(area [VARIANTS] LINK l...): tests/<area>/*_test.cpp.
# With VARIANTS each test is built against both library builds (_shell, _sim).
function(ironvale_tests area)
  cmake_parse_arguments(A "VARIANTS" "" "LINK" ${ARGN})
  # Tests mirror the source tree: tests/<area>/<group>/<module>_test.cpp
  # becomes <area>_<group>_<module>_test.
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${area}/*_test.cpp")
  foreach(file IN LISTS files)
    _ironvale_test_stem(stem "${PROJECT_SOURCE_DIR}/tests/${area}" "${file}")
    if(A_VARIANTS)
      foreach(variant shell sim)
        set(libs "")
        foreach(l IN LISTS A_LINK)
          list(APPEND libs ${l}_${variant})
        endforeach()
        _ironvale_add_test(${area}_${stem}_${variant} "${file}" ${libs})
      endforeach()
    else()
      _ironvale_add_test(${area}_${stem} "${file}" ${A_LINK})
    endif()
  endforeach()
  # End-to-end tests run the real programs: build them first.
  if(area MATCHES "^(e2e|tools|shell|sim)$")
    foreach(file IN LISTS files)
      _ironvale_test_stem(stem "${PROJECT_SOURCE_DIR}/tests/${area}" "${file}")
      foreach(prog q17sim q17shell mkdemo voltool gfxtool fakesim)
        if(TARGET ${prog})
          add_dependencies(${area}_${stem} ${prog})
        endif()
      endforeach()
    endforeach()
  endif()
endfunction()

function(ironvale_benchmarks dir)
  cmake_parse_arguments(A "" "" "LINK" ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*_benchmark.cpp")
  foreach(file IN LISTS files)
    get_filename_component(stem "${file}" NAME_WE)
    add_executable(${stem} "${file}")
    target_link_libraries(${stem} PRIVATE ${A_LINK} benchmark::benchmark benchmark::benchmark_main)
    target_compile_definitions(${stem} PRIVATE IRONVALE_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
    set_target_properties(${stem} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
  endforeach()
endfunction()

# ironvale_fuzz_targets(dir LINK l...): dir/<reader>_fuzz.cpp becomes the
# program <reader>_fuzz in <build>/fuzz. With IRONVALE_FUZZ it is a libFuzzer
# target; otherwise it links the replay main and CTest runs it over its seeds
# and dir/regressions/<reader>/. The target `fuzzers` builds them all.
function(ironvale_fuzz_targets dir)
  cmake_parse_arguments(A "" "" "LINK" ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*_fuzz.cpp")
  # Shared sources: every other .cpp of dir but the replay main.
  file(GLOB support CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp")
  list(FILTER support EXCLUDE REGEX "(_fuzz|/replay_main)\\.cpp$")
  # The demo generator's parts and registry (not its main), so seeds come
  # from the demo data.
  file(GLOB demo_parts CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tools/mkdemo/*.cpp")
  list(FILTER demo_parts EXCLUDE REGEX "/(main|demo_programs)\\.cpp$")
  add_library(fuzz_support OBJECT ${support} ${demo_parts})
  target_include_directories(fuzz_support PUBLIC "${PROJECT_SOURCE_DIR}/${dir}" "${PROJECT_SOURCE_DIR}/tools/mkdemo")
  target_link_libraries(fuzz_support PUBLIC ${A_LINK})
  add_custom_target(fuzzers)
  foreach(file IN LISTS files)
    get_filename_component(stem "${file}" NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" reader "${stem}")
    set(srcs "${file}" $<TARGET_OBJECTS:fuzz_support>)
    if(NOT IRONVALE_FUZZ)
      list(APPEND srcs "${PROJECT_SOURCE_DIR}/${dir}/replay_main.cpp")
    endif()
    add_executable(${stem} ${srcs})
    target_link_libraries(${stem} PRIVATE fuzz_support ${A_LINK})
    if(IRONVALE_FUZZ)
      target_link_options(${stem} PRIVATE -fsanitize=fuzzer)
    endif()
    set_target_properties(${stem} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
    add_dependencies(fuzzers ${stem})
    if(NOT IRONVALE_FUZZ)
      set(scratch "${CMAKE_BINARY_DIR}/tmp/fuzz_${reader}")
      file(MAKE_DIRECTORY "${scratch}")
      add_test(NAME fuzz_${reader} COMMAND ${stem} "${PROJECT_SOURCE_DIR}/${dir}/regressions/${reader}"
               WORKING_DIRECTORY "${scratch}")
      set_tests_properties(fuzz_${reader} PROPERTIES
        ENVIRONMENT "IRONVALE_BACKEND=headless;SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;IRONVALE_START=record;TMPDIR=${scratch}"
        TIMEOUT 300)
    endif()
  endforeach()
endfunction()
