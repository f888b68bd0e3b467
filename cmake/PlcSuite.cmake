# plcsuite_test(<name> LABEL <label> SOURCES ... [LIBS ...])
# A GoogleTest executable; every test case runs as its own CTest entry,
# with a fresh namespace and folder root (see testsupport/).
function(plcsuite_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} testsupport_main GTest::gtest GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# plcsuite_benchmark(<name> SOURCES ... [LIBS ...]): built, never run as a test.
# Its main starts with bench::start (e2e/benchmarks/benchmark_start.h).
function(plcsuite_benchmark name)
  if(NOT PLCSUITE_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/e2e/benchmarks)
  target_link_libraries(${name} PRIVATE ${B_LIBS} platform benchmark::benchmark)
endfunction()

# The suite's folder: every program, shared library and data file the
# programs read lies in one folder, found beside the running program. The
# build puts it together in build/bin, `cmake --install` in
# <prefix>/lib/plcsuite (RUNPATH $ORIGIN), with plcsuite.manifest listing
# its files (one path a line, relative to the folder, "/" between folders)
# and <prefix>/bin holding links to the programs a person starts.
#
#   plcsuite_ship(TARGETS <target>...)   programs and shared libraries
#   plcsuite_ship(STARTED <target>...)   programs a person starts: shipped
#                                        and linked from <prefix>/bin
#   plcsuite_ship(FILES <file>... [FOLDER <subfolder>])
#                                        data files (relative to the calling
#                                        folder): copied into build/bin now,
#                                        installed in the same place
#
# A new program or shared library joins by one call beside its
# add_executable or add_library (STARTED when a person starts it from a
# shell), a new data file by plcsuite_ship(FILES ...) in place of a copy
# of its own. Whatever is not named stays out of the installation: tests,
# stand-ins, benchmarks, fuzz targets and static libraries.
function(plcsuite_ship)
  cmake_parse_arguments(S "" "FOLDER" "TARGETS;STARTED;FILES" ${ARGN})
  set(destination lib/plcsuite)
  set(folder "")
  if(S_FOLDER)
    set(destination lib/plcsuite/${S_FOLDER})
    set(folder "${S_FOLDER}/")
  endif()
  foreach(target IN LISTS S_TARGETS S_STARTED)
    install(TARGETS ${target} RUNTIME DESTINATION lib/plcsuite LIBRARY DESTINATION lib/plcsuite)
    set_property(GLOBAL APPEND PROPERTY PLCSUITE_SHIPPED "$<TARGET_FILE_NAME:${target}>")
    set_property(GLOBAL APPEND PROPERTY PLCSUITE_SHIPPED_TARGETS ${target})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
      # lib<name>.so.<version> with its soname, and lib<name>.so beside it,
      # the name that a program built against the suite links and that the
      # plug-in hosts open.
      set_target_properties(${target} PROPERTIES VERSION ${PLCSUITE_ABI_VERSION} SOVERSION ${PLCSUITE_ABI_VERSION})
      set_property(GLOBAL APPEND PROPERTY PLCSUITE_SHIPPED "$<TARGET_LINKER_FILE_NAME:${target}>")
    endif()
  endforeach()
  foreach(target IN LISTS S_STARTED)
    set_property(GLOBAL APPEND PROPERTY PLCSUITE_STARTED "$<TARGET_FILE_NAME:${target}>")
  endforeach()
  foreach(file IN LISTS S_FILES)
    get_filename_component(name ${file} NAME)
    configure_file(${file} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${folder}${name} COPYONLY)
    install(FILES ${file} DESTINATION ${destination})
    set_property(GLOBAL APPEND PROPERTY PLCSUITE_SHIPPED "${folder}${name}")
  endforeach()
endfunction()

# Called once, after every folder was added: the manifest (in build/bin as
# in the installation) and the links of <prefix>/bin.
function(plcsuite_ship_manifest)
  get_property(shipped GLOBAL PROPERTY PLCSUITE_SHIPPED)
  get_property(started GLOBAL PROPERTY PLCSUITE_STARTED)
  set(manifest ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/plcsuite.manifest)
  file(GENERATE OUTPUT ${manifest} CONTENT "$<JOIN:${shipped},\n>\n")
  install(FILES ${manifest} DESTINATION lib/plcsuite)
  foreach(program IN LISTS started)
    install(CODE "
      file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
      file(CREATE_LINK \"../lib/plcsuite/${program}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${program}\" SYMBOLIC)
      message(STATUS \"Linking: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${program}\")")
  endforeach()
endfunction()
